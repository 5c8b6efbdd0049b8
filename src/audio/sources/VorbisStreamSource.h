// VorbisStreamSource.h: Ogg Vorbis files decoded with vorbisfile, read through the engine's
// file layer and converted to the engine's output rate with libsamplerate.
#pragma once
#include <audio/sources/BufferedAudioSource.h>
#include <audio/sources/RateConverter.h>
#include <audio/sources/VfsCallbacks.h>
#include <string>

namespace ORVO {

class VorbisStreamSource : public BufferedAudioSource {
	std::string mPath;
	OggVorbis_File mDecoder;
	bool mOpen = false;             ///< mDecoder holds an open file
	bool mAtEnd = false;            ///< a seek failed (past the end): reads give nothing until the next
	uint32_t mChannels = 0;
	double mFileRate = 0.0;         ///< the first link's rate
	double mRate = 0.0;             ///< the rate of the frames handed out: the engine's (the file's without an engine)
	double mDuration = 0.0;
	RateConverter mConverter;       ///< file rate to mRate; passes frames through when equal

	/// The converter's input: file frames from vorbisfile, mapped onto mChannels.
	static int64_t ReadFileFrames(void* self, float* out, uint32_t frames);

protected:
	int64_t decodeMore(float* out, uint32_t frames) override;
	void seekDecoder(uint64_t frame) override;
	/// Closes the decoder and its file.
	void closeDecoder() override;

public:
	VorbisStreamSource() = default;
	~VorbisStreamSource() override;

	/// Messages: "Cannot open <path> for reading...", "Error opening <path> for decoding..." and,
	/// when the file's rate cannot be converted, "ExtAudioFileSetProperty: <code>".
	bool openBuffers(const char* path, bool inMemory) override;

	uint32_t sampleBits() override { return 16; }
	double frameRate() override { return mRate; }
	uint32_t channelCount() override { return mChannels; }
	/// The whole stream's length.
	double durationSeconds() override { return mDuration; }
};

} // namespace ORVO
