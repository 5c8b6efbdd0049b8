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

/// Host plugin functions (see KOVAParticleCallbackPlugin). particle points at the particle's
/// registers from 0, plugin at its registers from 7 (the plugin's own). They are plain
/// function pointers without a context argument and must stay valid as long as the engine
/// context that holds them.
typedef void (*AKUParticleInitFunc)(float* particle, float* plugin);
/// Fills sprite for one step; t0 and t1 are the normalised ages at the step's start and end,
/// term the particle's term in seconds. The result is ignored.
typedef int (*AKUParticleRenderFunc)(float* particle, float* plugin, AKUParticleSprite* sprite, float t0,
                                     float t1, float term);
