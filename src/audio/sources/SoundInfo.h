// SoundInfo.h: what a decoded sound is: sample size, channels, frames, rate and length. Sample
// buffers store the same record.
#pragma once
#include <cstdint>

namespace ORVO {

struct SoundInfo {
	uint32_t mBitsPerSample = 0;
	uint32_t mChannels = 0;
	uint32_t mFrames = 0;
	double mSampleRate = 0.0;  ///< frames per second
	double mLength = 0.0;      ///< seconds
};

} // namespace ORVO
