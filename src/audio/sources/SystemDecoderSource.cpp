// SystemDecoderSource.cpp: libsndfile reads file frames; when the file's rate differs from the
// engine's, libsamplerate pulls them through its callback and hands out output-rate frames.
#include <audio/sources/SystemDecoderSource.h>
#include <audio/engine/AudioEngine.h>
#include <core/files/vfs.h>
#include <cstdio>

namespace ORVO {

namespace {

/// File frames decoded per converter input call.
constexpr sf_count_t INPUT_CHUNK = 4096;
/// libsamplerate's error number for a ratio outside [1/256, 256] (its header keeps the list
/// private); also reported when there is no engine rate to convert to.
constexpr int BAD_RATIO_ERROR = 6;

} // namespace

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
	detachStream();
}

double SystemDecoderSource::durationSeconds() {
	if (mFileInfo.samplerate <= 0) return 0.0;
	return (double)mFileInfo.frames / mFileInfo.samplerate;
}

bool SystemDecoderSource::openBuffers(const char* path, bool inMemory) {
	if (mInMemory && inMemory) return true;
	detachStream();
	mPath = path;
	AudioEngine* engine = AudioEngine::get();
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

	// The output format: float frames at the engine's rate.
	SRC_STATE* converter = nullptr;
	double ratio = outputRate / info.samplerate;
	if (outputRate != (double)info.samplerate) {
		int error = BAD_RATIO_ERROR;
		if (outputRate >= 1.0 && src_is_valid_ratio(ratio)) {
			converter = src_callback_new(ConverterInput, SRC_SINC_FASTEST, info.channels, &error, this);
		}
		if (!converter) {
			sf_close(decoder);
			vfs_fclose(file);
			fprintf(stderr, "ExtAudioFileSetProperty: %s\n", FormatCode(error).c_str());
			return false;
		}
	}

	{
		RLockGuard guard(mDecoderLock);
		mFile = file;
		mDecoder = decoder;
		mFileInfo = info;
		mConverter = converter;
		mRatio = ratio;
		mOutputRate = outputRate;
		mAtEnd = false;
	}
	return openBuffersBase(path, inMemory);
}

void SystemDecoderSource::closeDecoder() {
	if (mConverter) mConverter = src_delete(mConverter);
	if (mDecoder) {
		sf_close(mDecoder);
		mDecoder = nullptr;
	}
	if (mFile) {
		vfs_fclose(mFile);
		mFile = nullptr;
	}
	std::vector<float>().swap(mInput);
}

long SystemDecoderSource::ConverterInput(void* data, float** frames) {
	// Runs inside src_callback_read, with the decoder lock held by decodeMore.
	SystemDecoderSource* self = (SystemDecoderSource*)data;
	size_t need = (size_t)INPUT_CHUNK * self->mFileInfo.channels;
	if (self->mInput.size() < need) self->mInput.resize(need);
	*frames = self->mInput.data();
	sf_count_t n = sf_readf_float(self->mDecoder, self->mInput.data(), INPUT_CHUNK);
	return n > 0 ? (long)n : 0;
}

int64_t SystemDecoderSource::decodeMore(float* out, uint32_t frames) {
	RLockGuard guard(mDecoderLock);
	if (!mDecoder || mAtEnd || frames == 0) return 0;
	if (!mConverter) return (int64_t)sf_readf_float(mDecoder, out, frames);
	return (int64_t)src_callback_read(mConverter, mRatio, (long)frames, out);
}

void SystemDecoderSource::seekDecoder(uint64_t frame) {
	RLockGuard guard(mDecoderLock);
	if (!mDecoder) return;
	sf_count_t fileFrame = (sf_count_t)((double)frame / mRatio);
	mAtEnd = sf_seek(mDecoder, fileFrame, SEEK_SET) < 0;
	if (mConverter) src_reset(mConverter);
}

} // namespace ORVO
