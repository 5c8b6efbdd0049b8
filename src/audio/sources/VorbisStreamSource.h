// VorbisStreamSource.h: Ogg Vorbis files decoded with vorbisfile, read through the engine's
// file layer. Frames come at the stream's own rate: no resampling.
#pragma once
#include <audio/sources/BufferedAudioSource.h>
#include <audio/sources/VfsCallbacks.h>
#include <string>

namespace ORVO {

class VorbisStreamSource : public BufferedAudioSource {
	std::string mPath;
	OggVorbis_File mDecoder;
	bool mOpen = false;             ///< mDecoder holds an open file
	bool mAtEnd = false;            ///< a seek failed (past the end): reads give nothing until the next
	uint32_t mChannels = 0;
	double mRate = 0.0;
	double mDuration = 0.0;


protected:
	int64_t decodeMore(float* out, uint32_t frames) override;
	void seekDecoder(uint64_t frame) override;
	/// Closes the decoder and its file.
	void closeDecoder() override;

public:
	VorbisStreamSource() = default;
	~VorbisStreamSource() override;

	/// Messages: "Cannot open <path> for reading..." and "Error opening <path> for decoding...".
	bool openBuffers(const char* path, bool inMemory) override;

	uint32_t sampleBits() override { return 16; }
	double frameRate() override { return mRate; }
	uint32_t channelCount() override { return mChannels; }
	/// The whole stream's length.
	double durationSeconds() override { return mDuration; }
};

} // namespace ORVO
