// KOVAParticleCallbackPlugin.cpp: the host's plugin functions called from a particle state.
#include <particles-physics/particles/KOVAParticleCallbackPlugin.h>

/// Lua class: KOVAParticleCallbackPlugin : KOVAParticlePlugin
/// Area: Particles
/// A plugin whose seeding and drawing are functions of the host application, made by the host
/// as a preset; one made with new has no functions and does nothing.
/// Made by: the host application's presets, or KOVAParticleCallbackPlugin.new()

KOVAParticleCallbackPlugin::KOVAParticleCallbackPlugin() {
	RTTI_BEGIN(KOVAParticleCallbackPlugin)
		RTTI_EXTEND(KOVAParticlePlugin)
	RTTI_END
}

KOVAParticleCallbackPlugin::~KOVAParticleCallbackPlugin() {}

void KOVAParticleCallbackPlugin::Init(AKUParticleInitFunc initFunc, AKUParticleRenderFunc renderFunc,
                                      int32_t size) {
	mInitFunc = initFunc;
	mRenderFunc = renderFunc;
	mSize = size;
}

void KOVAParticleCallbackPlugin::SeedParticle(float* particle, float* plugin) {
	if (mInitFunc) mInitFunc(particle, plugin);
}

int KOVAParticleCallbackPlugin::WriteSprite(float* particle, float* plugin, AKUParticleSprite& sprite, float t0,
                                            float t1, float term) {
	return mRenderFunc ? mRenderFunc(particle, plugin, &sprite, t0, t1, term) : 0;
}

