// AKUParticleSprite.h: the sprite record that particle scripts, particle plugins and the host's
// plugin functions fill, and that particle systems keep in their sprite ring and draw.
#pragma once
#include <cstdint>

struct AKUParticleSprite {
	float mX;          ///< location in the system's model space
	float mY;
	float mRotation;   ///< degrees about z
	float mScaleX;     ///< scale of the deck item
	float mScaleY;
	float mRed;        ///< pen colour of the item
	float mGreen;
	float mBlue;
	float mAlpha;
	int32_t mDeckIndex;  ///< deck item, added to the system's own index word when drawn
	float mBaseScaleX;   ///< multiplies mScaleX at drawing time
	float mBaseScaleY;   ///< multiplies mScaleY at drawing time
};
