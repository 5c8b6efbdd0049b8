// KOVAParticleCallbackPlugin.h: a particle plugin whose two steps are plain functions the
// host application supplies (seeding and writing the sprite). Made by the host through
// AKUSetParticlePreset; a plugin made with new has no functions and does nothing.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <particles-physics/particles/KOVAParticlePlugin.h>

class KOVAParticleCallbackPlugin : public KOVAParticlePlugin {
	AKUParticleInitFunc mInitFunc = nullptr;
	AKUParticleRenderFunc mRenderFunc = nullptr;

public:
	KOVA_DECL_LUA_FACTORY(KOVAParticleCallbackPlugin)

	KOVAParticleCallbackPlugin();
	~KOVAParticleCallbackPlugin() override;

	/// Sets both functions (either may be null) and the plugin's register count.
	void Init(AKUParticleInitFunc initFunc, AKUParticleRenderFunc renderFunc, int32_t size);

	/// The init function, when set.
	void SeedParticle(float* particle, float* plugin) override;
	/// The render function's result, when set; 0 otherwise.
	int WriteSprite(float* particle, float* plugin, AKUParticleSprite& sprite, float t0, float t1,
	                float term) override;

};
