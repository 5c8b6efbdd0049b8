// SystemDecoderSource.cpp: libsndfile reads file frames; when the file's rate differs from the
// engine's, libsamplerate pulls them through its callback and hands out output-rate frames.
#include <audio/sources/SystemDecoderSource.h>
#include <audio/engine/AudioEngine.h>
#include <core/files/vfs.h>
#include <cstdio>

namespace ORVO {

// Reads the code as four bytes, highest first: 0x666D743F gives 'fmt?' in quotes, while 6 has
// unprintable bytes and comes out as the decimal "6".
std::string SystemDecoderSource::FormatCode(int32_t code) {
	uint32_t bits = (uint32_t)code;
	char text[7] = {'\'', 0, 0, 0, 0, '\'', 0};
	bool printable = true;
	for (int i = 0; i < 4; ++i) {
		char c = (char)((bits >> (24 - 8 * i)) & 0xFF);
		if (c < 0x20 || c > 0x7E) printable = false;
		text[1 + i] = c;
	}
	return printable ? std::string(text) : std::to_string(code);
}

SystemDecoderSource::~SystemDecoderSource() {
	// Has to run here: once this destructor ends, closeDecoder would no longer dispatch to this
	// class.
	detachStream();
}

// Seconds come from the file's own frames and rate, so resampling leaves them unchanged; mFileInfo
// outlives closeDecoder, so they stay valid after an in-memory load.
double SystemDecoderSource::durationSeconds() {
	if (mFileInfo.samplerate <= 0) return 0.0;
	return (double)mFileInfo.frames / mFileInfo.samplerate;
}

bool SystemDecoderSource::openBuffers(const char* path, bool inMemory) {
	if (mInMemory && inMemory) return true;
	detachStream();
	mPath = path;
	AudioEngine* engine = AudioEngine::get();
	// With no engine the rate is 0, which no accepted file rate equals, so mConverter.open fails
	// below.
	double outputRate = engine ? (double)engine->sampleRate() : 0.0;

	VfsFile* file = vfs_fopen(path, "rb");
	if (!file) {
		fprintf(stderr, "ExtAudioFileOpenURL: %s\n", FormatCode(SF_ERR_SYSTEM).c_str());
		return false;
	}
	SF_INFO info = {};
	SNDFILE* decoder = sf_open_virtual(&kSndfileVfsCallbacks, SFM_READ, &info, file);
	if (!decoder) {
		int code = sf_error(nullptr);
		vfs_fclose(file);
		fprintf(stderr, "ExtAudioFileOpenURL: %s\n", FormatCode(code).c_str());
		return false;
	}
	if (info.channels <= 0 || info.channels > (int)MAX_CHANNELS || info.samplerate <= 0 ||
	    info.samplerate > MAX_FRAME_RATE || info.frames < 0) {
		sf_close(decoder);
		vfs_fclose(file);
		fprintf(stderr, "ExtAudioFileOpenURL: %s\n", FormatCode(SF_ERR_UNRECOGNISED_FORMAT).c_str());
		return false;
	}

	{
		RLockGuard guard(mDecoderLock);
		// The output format: float frames at the engine's rate.
		int error = 0;
		// On failure the members are still unset, so the local handles must be closed here.
		if (!mConverter.open(info.samplerate, outputRate, (uint32_t)info.channels, ReadFileFrames, this, error)) {
			sf_close(decoder);
			vfs_fclose(file);
			fprintf(stderr, "ExtAudioFileSetProperty: %s\n", FormatCode(error).c_str());
			return false;
		}
		mFile = file;
		mDecoder = decoder;
		mFileInfo = info;
		mOutputRate = outputRate;
		mAtEnd = false;
	}
	// Called with the decoder lock released, because openBuffersBase takes mLock, which comes
	// first in the lock order.
	return openBuffersBase(path, inMemory);
}

void SystemDecoderSource::closeDecoder() {
	mConverter.close();
	if (mDecoder) {
		// The decoder reads through mFile, so it closes first; nulling both lets a later
		// detachStream repeat this harmlessly.
		sf_close(mDecoder);
		mDecoder = nullptr;
	}
	if (mFile) {
		vfs_fclose(mFile);
		mFile = nullptr;
	}
}

int64_t SystemDecoderSource::ReadFileFrames(void* data, float* out, uint32_t frames) {
	// Runs inside decodeMore, with the decoder lock held.
	SystemDecoderSource* self = (SystemDecoderSource*)data;
	sf_count_t n = sf_readf_float(self->mDecoder, out, frames);
	return n > 0 ? (int64_t)n : 0;
}

int64_t SystemDecoderSource::decodeMore(float* out, uint32_t frames) {
	RLockGuard guard(mDecoderLock);
	if (!mDecoder || mAtEnd || frames == 0) return 0;
	return mConverter.read(out, frames);
}

void SystemDecoderSource::seekDecoder(uint64_t frame) {
	RLockGuard guard(mDecoderLock);
	if (!mDecoder) return;
	// From output frames to file frames: at ratio 2 (24000 to 48000), frame 48000 becomes 24000.
	sf_count_t fileFrame = (sf_count_t)((double)frame / mConverter.ratio());
	// A failed seek makes decodeMore return 0 until a later seek succeeds.
	mAtEnd = sf_seek(mDecoder, fileFrame, SEEK_SET) < 0;
	// Otherwise input buffered before the seek would be heard after it.
	mConverter.reset();
}

} // namespace ORVO
