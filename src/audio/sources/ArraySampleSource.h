// ArraySampleSource.h: a source over float samples already in memory (a script's sample
// buffer), either copied or read in place.
#pragma once
#include <audio/sources/BufferedAudioSource.h>
#include <audio/sources/SoundInfo.h>
#include <memory>

namespace ORVO {

class ArraySampleSource : public BufferedAudioSource {
	SoundInfo mInfo;
	/// What keeps borrowed samples alive while this source reads them (may be empty).
	std::shared_ptr<const void> mKeepAlive;

public:
	/// Over info.mChannels × info.mFrames interleaved samples: a copy when copy is set, else the
	/// samples themselves, which keepAlive (or the caller) keeps alive.
	ArraySampleSource(const SoundInfo& info, float* samples, bool copy, std::shared_ptr<const void> keepAlive);

	bool openBuffers(const char* path, bool inMemory) override { return true; }
	uint32_t sampleBits() override { return mInfo.mBitsPerSample; }
	double frameRate() override { return mInfo.mSampleRate; }
	uint32_t channelCount() override { return mInfo.mChannels; }
	double durationSeconds() override { return mInfo.mLength; }
};

} // namespace ORVO
