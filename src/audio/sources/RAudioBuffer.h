// RAudioBuffer.h: interleaved float samples (channel c of frame f at f × channels + c), either
// owned in a vector or borrowed from a caller's array. Owned buffers also serve as the FIFO of
// a streamed source: frames are appended at the back and consumed from the front.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ORVO {

class RAudioBuffer {
	uint32_t mChannels = 0;
	uint32_t mFrames = 0;        ///< capacity in frames (owned) or the borrowed array's frames
	std::vector<float> mSamples; ///< owned samples; the live ones are [mHead, size)
	size_t mHead = 0;            ///< consumed samples at the front of mSamples
	float* mData = nullptr;      ///< the borrowed array (not owned)
	bool mOwns = true;

public:
	/// An empty owning buffer of channels × frames, with room for that many samples reserved
	/// so appends up to it never allocate.
	void makeOwned(uint32_t channels, uint32_t frames);
	/// An owning buffer of channels × frames zeros.
	void makeZeroed(uint32_t channels, uint32_t frames);
	/// A buffer over channels × frames samples at data, which the caller keeps alive.
	void makeBorrowed(uint32_t channels, uint32_t frames, float* data);

	uint32_t channels() const { return mChannels; }
	uint32_t frames() const { return mFrames; }
	bool owns() const { return mOwns; }
	/// The live samples: the vector's size less the consumed ones when owning, else channels × frames.
	size_t sampleCount() const { return mOwns ? mSamples.size() - mHead : (size_t)mChannels * mFrames; }
	/// The first live sample.
	float* data() { return mOwns ? mSamples.data() + mHead : mData; }
	const float* data() const { return mOwns ? mSamples.data() + mHead : mData; }

	/// Owning buffers only: appends count samples. Consumed space at the front is reused
	/// before the vector grows.
	void putData(const float* samples, size_t count);
	/// Owning buffers only: drops frames from the front (all of them at most).
	void erase(size_t frames);
	/// Owning buffers only: drops every sample, keeping the reserved room.
	void clear();
};

} // namespace ORVO
