// KovaParticlePreset.cpp: the preset's render step.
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
