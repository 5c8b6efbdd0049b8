// VorbisStreamSource.cpp: opening, decoding and seeking an Ogg Vorbis file. A chained file may
// change its channel count from one link to the next: each read maps the link's channels onto
// the channel count the stream started with. The first link's rate is converted to the engine's.
#include <audio/sources/VorbisStreamSource.h>
#include <audio/sources/SystemDecoderSource.h>
#include <audio/engine/AudioEngine.h>
#include <core/files/vfs.h>
#include <algorithm>
#include <climits>
#include <cstdio>

namespace ORVO {

namespace {

/// Consecutive holes (lost or corrupt pages) a read skips before it gives up.
constexpr int MAX_HOLES = 64;

} // namespace

VorbisStreamSource::~VorbisStreamSource() {
	detachStream();
}

bool VorbisStreamSource::openBuffers(const char* path, bool inMemory) {
	if (mInMemory && inMemory) return true;
	detachStream();
	mPath = path;

	VfsFile* file = vfs_fopen(path, "rb");
	if (!file) {
		fprintf(stderr, "Cannot open %s for reading...\n", path);
		return false;
	}
	{
		RLockGuard guard(mDecoderLock);
		if (ov_open_callbacks(file, &mDecoder, nullptr, 0, kVorbisVfsCallbacks) != 0) {
			// On failure the file is still the caller's to close.
			vfs_fclose(file);
			fprintf(stderr, "Error opening %s for decoding...\n", path);
			return false;
		}
		mOpen = true;
		vorbis_info* info = ov_info(&mDecoder, -1);
		mChannels = info && info->channels > 0 ? (uint32_t)info->channels : 0;
		mFileRate = info ? (double)info->rate : 0.0;
		double total = ov_time_total(&mDecoder, -1);
		mDuration = total > 0.0 ? total : 0.0;
		// Without an engine (a plain decode) frames keep the file's rate.
		AudioEngine* engine = AudioEngine::get();
		mRate = engine ? (double)engine->sampleRate() : mFileRate;
		int error = 0;
		bool usable = mChannels > 0 && mChannels <= MAX_CHANNELS && mFileRate >= 1.0 && mFileRate <= MAX_FRAME_RATE;
		if (usable && !mConverter.open(mFileRate, mRate, mChannels, ReadFileFrames, this, error)) {
			closeDecoder();
			fprintf(stderr, "ExtAudioFileSetProperty: %s\n", SystemDecoderSource::FormatCode(error).c_str());
			return false;
		}
	}
	return openBuffersBase(path, inMemory);
}

void VorbisStreamSource::closeDecoder() {
	mConverter.close();
	if (!mOpen) return;
	ov_clear(&mDecoder);  // closes the file too
	mOpen = false;
}

int64_t VorbisStreamSource::decodeMore(float* out, uint32_t frames) {
	RLockGuard guard(mDecoderLock);
	if (!mOpen || mAtEnd || frames == 0) return 0;
	return mConverter.read(out, frames);
}

int64_t VorbisStreamSource::ReadFileFrames(void* data, float* out, uint32_t frames) {
	// Runs inside decodeMore, with the decoder lock held.
	VorbisStreamSource* self = (VorbisStreamSource*)data;
	OggVorbis_File& decoder = self->mDecoder;
	int ask = (int)std::min<uint32_t>(frames, INT_MAX);
	float** pcm = nullptr;
	int link = 0;
	long n = OV_HOLE;
	for (int holes = 0; n == OV_HOLE && holes < MAX_HOLES; ++holes) {
		n = ov_read_float(&decoder, &pcm, ask, &link);
	}
	if (n < 1) return 0;
	vorbis_info* info = ov_info(&decoder, link);
	uint32_t linkChannels = info && info->channels > 0 ? (uint32_t)info->channels : 1;
	uint32_t channels = self->mChannels;
	for (long f = 0; f < n; ++f) {
		for (uint32_t c = 0; c < channels; ++c) {
			out[f * channels + c] = pcm[std::min(c, linkChannels - 1)][f];
		}
	}
	return n;
}

void VorbisStreamSource::seekDecoder(uint64_t frame) {
	RLockGuard guard(mDecoderLock);
	if (!mOpen) return;
	// frame counts at the output rate. A failed seek must not go on decoding from wherever the
	// stream was.
	mAtEnd = ov_pcm_seek(&mDecoder, (ogg_int64_t)((double)frame / mConverter.ratio())) != 0;
	mConverter.reset();
}

} // namespace ORVO
