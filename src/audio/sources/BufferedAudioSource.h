// BufferedAudioSource.h: the source behind every sound. It keeps decoded frames in a buffer:
// the whole file (in memory) or a window of one to two seconds that the streaming thread keeps
// topped up. Pulling, seeking and refilling live here; subclasses only open, decode and seek
// their decoder.
#pragma once
#include <audio/sources/AudioSource.h>
#include <audio/sources/RAudioBuffer.h>
#include <audio/threads/RCriticalSection.h>
#include <atomic>
#include <vector>

namespace ORVO {

class BufferedAudioSource : public AudioSource {
	/// A place in a stream's buffer where the refill looped back to the loop start.
	struct StreamWrap {
		uint64_t mOffset = 0;  ///< frames stored ahead of the wrap
		uint64_t mFrame = 0;   ///< the frame the stream goes on from (the loop start)
	};

	/// Seek then copy: the seek runs with the source lock held.
	void seekLocked(double seconds);
	/// Streams: drops the buffer and has the streaming thread decode from frame.
	void seekFrameLocked(uint64_t frame);

protected:
	std::atomic<bool> mEndOfData{false};  ///< the decoder has nothing more (or the data is all in memory)
	std::atomic<bool> mInMemory{false};   ///< the whole file is decoded into the buffer
	std::atomic<bool> mStreaming{false};  ///< registered with the streaming thread
	RCriticalSection mLock;               ///< guards the buffer and the seek state below
	RCriticalSection mDecoderLock;        ///< guards a subclass's decoder (taken after mLock)
	RAudioBuffer mBuffer;
	/// Streams: counts seeks, so a refill decoded before a seek is never appended after it.
	uint64_t mGeneration = 0;
	/// Streams: the decoder frame the streaming thread seeks to before its next decode; -1: none.
	int64_t mPendingSeek = -1;
	/// Streams: the frame the decoder gives next, as of the last refill.
	uint64_t mDecodeFrame = 0;
	/// Streams: the loop the refill decodes (a copy of the sound's), so it wraps sample-exact.
	PlayPosition mStreamLoop;
	/// Streams: the wraps in the buffer, oldest first.
	std::vector<StreamWrap> mWraps;

	/// Called by a subclass's openBuffers once its decoder is open: decodes the whole file
	/// (inMemory) or registers with the streaming thread. On failure the decoder is closed.
	bool openBuffersBase(const char* path, bool inMemory);
	/// Closes the decoder and frees what decoding needed; the decoder lock is held.
	virtual void closeDecoder() {}
	/// Decodes up to frames interleaved frames into out; the frames decoded, or 0 (or less)
	/// when the decoder has ended.
	virtual int64_t decodeMore(float* out, uint32_t frames) { return 0; }
	/// Moves the decoder to a frame at frameRate().
	virtual void seekDecoder(uint64_t frame) {}
	/// After an in-memory load: a file decoded whole needs its decoder no longer.
	void finishDecoder();

public:
	/// The most samples (all channels) a source decodes into memory: 1 GiB of floats.
	static constexpr uint64_t MAX_MEMORY_SAMPLES = (uint64_t)1 << 28;
	/// Rates and channel counts a decoder may report.
	static constexpr double MAX_FRAME_RATE = 768000.0;
	static constexpr uint32_t MAX_CHANNELS = 64;

	~BufferedAudioSource() override = default;

	/// Opens the file at path (through the engine's file layer) and fills the buffer; false
	/// with a message on the standard error stream when it cannot. A source already in memory
	/// answers true at once when asked for memory again (a shared source).
	virtual bool openBuffers(const char* path, bool inMemory) = 0;
	/// Unregisters from the streaming thread and closes the decoder. Subclass destructors call
	/// it, while their decoder still exists.
	void detachStream();

	int64_t pullFrames(float* out, uint32_t channels, uint32_t frames, PlayPosition& position) override;
	void seekFrame(double seconds) override;
	/// Streams: the loop the refill follows (looping, loop start and end in seconds; end 0 is
	/// the end of the data). When it changes, what is decoded is dropped and decoding goes on
	/// from frame (the sound's position). Sources held in memory ignore it.
	void setStreamLoop(const PlayPosition& loop, uint64_t frame);
	bool isInMemory() const override { return mInMemory.load(); }

	/// Streaming thread: tops the buffer up to two seconds when it holds less than one, after
	/// serving a pending seek. A looping stream goes on from its loop start at the loop's end
	/// within the same pass. scratch is the thread's own decode space.
	void refill(std::vector<float>& scratch);
	/// Frames decoded and not yet played (streams) or the whole file (in memory).
	uint64_t storedFrames();
	/// The stored samples (interleaved), copied into out.
	void copyStored(std::vector<float>& out);
};

} // namespace ORVO
