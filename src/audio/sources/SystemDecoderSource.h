// SystemDecoderSource.h: every sound file that is not Ogg Vorbis by name (WAV, AIFF, FLAC,
// upper-case .OGG...), decoded with libsndfile through the engine's file layer and converted
// to the engine's output rate with libsamplerate.
#pragma once
#include <audio/sources/BufferedAudioSource.h>
#include <audio/sources/VfsCallbacks.h>
#include <audio/sources/RateConverter.h>
#include <string>

struct VfsFile;

namespace ORVO {

class SystemDecoderSource : public BufferedAudioSource {
	std::string mPath;
	VfsFile* mFile = nullptr;
	SNDFILE* mDecoder = nullptr;
	SF_INFO mFileInfo = {};
	RateConverter mConverter;           ///< file rate to the engine's; passes frames through when equal
	double mOutputRate = 0.0;           ///< the engine's rate when the file was opened
	bool mAtEnd = false;                ///< a seek failed: reads give nothing until the next

	/// The converter's input: file frames from libsndfile.
	static int64_t ReadFileFrames(void* self, float* out, uint32_t frames);

protected:
	int64_t decodeMore(float* out, uint32_t frames) override;
	/// frame counts at the output rate.
	void seekDecoder(uint64_t frame) override;
	/// Closes the decoder and its file, and frees the converter and its scratch.
	void closeDecoder() override;

public:
	SystemDecoderSource() = default;
	~SystemDecoderSource() override;

	/// Needs the engine (its output rate). Messages: "ExtAudioFileOpenURL: <code>" when the file
	/// cannot be opened or decoded, "ExtAudioFileSetProperty: <code>" when it cannot be
	/// converted to the output rate (the code is libsndfile's or libsamplerate's error number).
	bool openBuffers(const char* path, bool inMemory) override;

	uint32_t sampleBits() override { return 0; }
	double frameRate() override { return mOutputRate; }
	uint32_t channelCount() override { return (uint32_t)mFileInfo.channels; }
	/// File frames ÷ file rate.
	double durationSeconds() override;

	/// A status code as the messages show it: its four bytes, most significant first, in single
	/// quotes when all are printable, else the decimal number.
	static std::string FormatCode(int32_t code);
};

} // namespace ORVO
