// RAudioBuffer.cpp: the front of an owned buffer is consumed by moving a head index, so the
// render thread's erase never moves memory; the refill's append compacts when it must.
#include <audio/sources/RAudioBuffer.h>
#include <cstring>

namespace ORVO {

void RAudioBuffer::makeOwned(uint32_t channels, uint32_t frames) {
	mOwns = true;
	mData = nullptr;
	mChannels = channels;
	mFrames = frames;
	mSamples.clear();
	mSamples.reserve((size_t)channels * frames);
	mHead = 0;
}

void RAudioBuffer::makeZeroed(uint32_t channels, uint32_t frames) {
	mOwns = true;
	mData = nullptr;
	mChannels = channels;
	mFrames = frames;
	mSamples.assign((size_t)channels * frames, 0.0f);
	mHead = 0;
}

void RAudioBuffer::makeBorrowed(uint32_t channels, uint32_t frames, float* data) {
	mOwns = false;
	mData = data;
	mChannels = channels;
	mFrames = frames;
	mSamples.clear();
	mSamples.shrink_to_fit();
	mHead = 0;
}

void RAudioBuffer::putData(const float* samples, size_t count) {
	if (!mOwns || count == 0) return;
	if (mHead > 0 && mSamples.size() + count > mSamples.capacity()) {
		size_t live = mSamples.size() - mHead;
		memmove(mSamples.data(), mSamples.data() + mHead, live * sizeof(float));
		mSamples.resize(live);
		mHead = 0;
	}
	mSamples.insert(mSamples.end(), samples, samples + count);
}

void RAudioBuffer::erase(size_t frames) {
	if (!mOwns) return;
	size_t count = frames * mChannels;
	size_t live = mSamples.size() - mHead;
	if (count >= live) {
		clear();
		return;
	}
	mHead += count;
}

void RAudioBuffer::clear() {
	if (!mOwns) return;
	mSamples.clear();  // keeps the capacity
	mHead = 0;
}

} // namespace ORVO
