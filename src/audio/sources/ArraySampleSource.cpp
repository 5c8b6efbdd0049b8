// ArraySampleSource.cpp: samples given by the caller are complete at construction.
#include <audio/sources/ArraySampleSource.h>

namespace ORVO {

ArraySampleSource::ArraySampleSource(const SoundInfo& info, float* samples, bool copy,
                                     std::shared_ptr<const void> keepAlive)
	: mInfo(info), mKeepAlive(std::move(keepAlive)) {
	uint32_t frames = samples ? info.mFrames : 0;
	if (copy) {
		mBuffer.makeOwned(info.mChannels, frames);
		mBuffer.putData(samples, (size_t)info.mChannels * frames);
	} else {
		mBuffer.makeBorrowed(info.mChannels, frames, samples);
	}
	mEndOfData = true;
	mInMemory = true;
}

} // namespace ORVO
