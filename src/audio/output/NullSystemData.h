// NullSystemData.h: an output with no device. Nothing calls the render step but its owner,
// which makes mixing deterministic for tests and usable for offline rendering.
#pragma once
#include <audio/engine/SystemData.h>

namespace ORVO {

class NullSystemData : public SystemData {
	uint32_t mFramesPerBuffer;

public:
	NullSystemData(uint32_t sampleRate, uint32_t framesPerBuffer)
		: SystemData(sampleRate, 0), mFramesPerBuffer(framesPerBuffer) {}

	uint32_t framesPerBuffer() override { return mFramesPerBuffer; }
};

} // namespace ORVO
