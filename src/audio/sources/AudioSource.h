// AudioSource.h: what the mixer pulls from: a decoder that turns a file, or float samples in
// memory, into 32-bit float frames.
#pragma once
#include <audio/sources/PlayPosition.h>
#include <cstdint>

namespace ORVO {

class AudioSource {
public:
	virtual ~AudioSource() = default;

	/// Render thread, under the mixer lock: writes up to frames frames into out, planar (channel
	/// c's frames together at c × result), for channels output channels, and advances position.
	/// Returns the frames written; 0 when the sound has finished; -1 when nothing is available
	/// now but the sound goes on (a stream waiting for its refill).
	virtual int64_t pullFrames(float* out, uint32_t channels, uint32_t frames, PlayPosition& position) = 0;
	/// Moves a streamed source's decoding to seconds; sources held in memory ignore it.
	virtual void seekFrame(double seconds) {}
	virtual uint32_t sampleBits() { return 0; }
	/// Frames per second of the frames the source delivers.
	virtual double frameRate() { return 0.0; }
	virtual uint32_t channelCount() { return 0; }
	virtual double durationSeconds() { return 0.0; }
	/// True once the whole file is decoded into memory.
	virtual bool isInMemory() const = 0;
};

} // namespace ORVO
