// SDLSystemData.h: the output on an SDL audio device: signed 16-bit stereo at the engine's
// rate, filled by SDL's audio thread through the render step. The device runs until the
// process ends.
#pragma once
#include <audio/engine/SystemData.h>
#include <SDL.h>

namespace ORVO {

class SDLSystemData : public SystemData {
	SDL_AudioDeviceID mDevice = 0;  ///< 0: no device (a silent engine)
	uint32_t mFramesPerBuffer;

	/// SDL's audio callback: len bytes of interleaved S16 stereo.
	static void RenderCallback(void* self, Uint8* stream, int len);

public:
	/// Opens the device paused. framesPerBuffer is rounded up to a power of two, as SDL asks.
	SDLSystemData(uint32_t sampleRate, uint32_t framesPerBuffer, uint32_t options);

	/// The frames per callback the device granted (the request when there is no device).
	uint32_t framesPerBuffer() override { return mFramesPerBuffer; }
	/// Unpauses the device.
	void start() override;
	bool hasDevice() const { return mDevice != 0; }
};

} // namespace ORVO
