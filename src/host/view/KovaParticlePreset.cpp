// KovaParticlePreset.cpp: the preset's render step.

/// Lua module: ParticlePresets
/// Area: Particles
/// Particle plugins the host publishes (AKUSetParticlePreset), by name, for a particle
/// state's setPlugin.
/// Field: test: KOVAParticleCallbackPlugin: the host's sample plugin: over its life a particle moves from the origin by (r0, r1), turns from r2 to r3 degrees, scales from r4 to r5 and fades out
/// Example:
///     state:setPlugin(ParticlePresets.test)
#include <host/view/KovaParticlePreset.h>

namespace KovaParticlePreset {

int TestParticleRender(float* particle, float* registers, AKUParticleSprite* sprite, float t0, float t1, float term) {
	if (!registers || !sprite) return 0;
	float t = t1;
	sprite->mX = t * registers[0];
	sprite->mY = t * registers[1];
	sprite->mRotation = registers[2] + t * (registers[3] - registers[2]);
	float scale = registers[4] + t * (registers[5] - registers[4]);
	sprite->mScaleX = scale;
	sprite->mScaleY = scale;
	float fade = 1.0f - t;
	sprite->mRed = fade;
	sprite->mGreen = fade;
	sprite->mBlue = fade;
	sprite->mAlpha = fade;
	sprite->mDeckIndex = 1;
	return 0;
}

} // namespace KovaParticlePreset
