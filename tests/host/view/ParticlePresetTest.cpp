// ParticlePresetTest.cpp: the host's particle preset writes the sprite from its six registers.
#include <host/view/KovaParticlePreset.h>
#include <gtest/gtest.h>

TEST(ParticlePresetTest, HalfwayThroughItsLifeAParticleIsHalfwayEverywhere) {
	float particle[16] = {};
	float registers[6] = {100, 50, 0, 90, 1, 3};
	AKUParticleSprite sprite = {};
	EXPECT_EQ(KovaParticlePreset::TestParticleRender(particle, registers, &sprite, 0.25f, 0.5f, 2.0f), 0);
	EXPECT_FLOAT_EQ(sprite.mX, 50);
	EXPECT_FLOAT_EQ(sprite.mY, 25);
	EXPECT_FLOAT_EQ(sprite.mRotation, 45);
	EXPECT_FLOAT_EQ(sprite.mScaleX, 2);
	EXPECT_FLOAT_EQ(sprite.mScaleY, 2);
	for (float channel : {sprite.mRed, sprite.mGreen, sprite.mBlue, sprite.mAlpha}) EXPECT_FLOAT_EQ(channel, 0.5f);
	EXPECT_EQ(sprite.mDeckIndex, 1);
	// At the start it sits at the origin, unfaded, at its first rotation and scale.
	KovaParticlePreset::TestParticleRender(particle, registers, &sprite, 0.0f, 0.0f, 2.0f);
	EXPECT_FLOAT_EQ(sprite.mX + sprite.mY + sprite.mRotation, 0);
	EXPECT_FLOAT_EQ(sprite.mScaleX, 1);
	EXPECT_FLOAT_EQ(sprite.mAlpha, 1);
}
