// KovaMovieDecoder.cpp: libavformat over the file layer through a custom I/O context, the
// first picture and sound streams decoded with libavcodec, pictures converted by libswscale
// and sound by libswresample; every call through the table of the libraries loaded when the
// first movie opens.
#include <host/movie/KovaMovieDecoder.h>
#include <host/movie/KovaMovieLibraries.h>
#include <core/files/vfs.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int kIOBufferSize = 32 * 1024;
// Probing reads no more than this, so a file that is not a movie fails fast.
constexpr int64_t kProbeBytes = 1 << 20;
constexpr uint32_t kSoundChannels = 2;

std::string AVErrorText(const KovaMovieLibraries* av, int code) {
	char text[AV_ERROR_MAX_STRING_SIZE] = {0};
	av->av_strerror(code, text, sizeof(text));
	return text;
}

// The decoder whose call into the libraries runs on this thread (set by CallingGuard for the
// call's length, null otherwise): the libraries' error messages are its to keep. The
// libraries' own threads have none, and what they say is dropped.
thread_local KovaMovieDecoder* tCalling = nullptr;

struct CallingGuard {
	explicit CallingGuard(KovaMovieDecoder* decoder) { tCalling = decoder; }
	~CallingGuard() { tCalling = nullptr; }
};

// The libraries' messages stay out of the game's log: a movie that cannot play says why in one
// message of the player's, which takes the libraries' last error for its reason, the error
// codes they return being too coarse (a picture size they refuse comes back as "busy").
void LibraryLog(void*, int level, const char* format, va_list arguments) {
	if (level > AV_LOG_ERROR || !tCalling) return;
	char text[256];
	vsnprintf(text, sizeof(text), format, arguments);
	tCalling->NoteLibraryError(text);
}

// Nested opens (a playlist's entries, a second file an index names) are refused: every byte
// of a movie comes through the file the game named. The refusal is noted, so the movie's
// message names it rather than whatever error the demuxer makes of it.
int RefuseNestedOpen(AVFormatContext* format, AVIOContext**, const char*, int, AVDictionary**) {
	KovaMovieDecoder* decoder = (KovaMovieDecoder*)format->opaque;
	if (decoder) decoder->NoteNestedOpen();
	return AVERROR(EPERM);
}

} // namespace

KovaMovieDecoder::~KovaMovieDecoder() {
	// Without the table nothing of the libraries' was made.
	if (mAV) Release();
	if (mFile) vfs_fclose(mFile);
}

void KovaMovieDecoder::Release() {
	mAV->sws_freeContext(mScaler);
	mAV->swr_free(&mResampler);
	mAV->av_frame_free(&mFrame);
	mAV->av_packet_free(&mPacket);
	mAV->avcodec_free_context(&mVideo);
	mAV->avcodec_free_context(&mAudio);
	mAV->avformat_close_input(&mFormat);
	if (mIO) {
		mAV->av_freep(&mIO->buffer);
		mAV->avio_context_free(&mIO);
	}
}

int KovaMovieDecoder::Read(void* opaque, uint8_t* buffer, int size) {
	KovaMovieDecoder* self = (KovaMovieDecoder*)opaque;
	if (self->mInterrupted.load()) return AVERROR_EXIT;
	size_t got = vfs_fread(buffer, 1, (size_t)std::max(size, 0), self->mFile);
	return got > 0 ? (int)got : AVERROR_EOF;
}

int64_t KovaMovieDecoder::Seek(void* opaque, int64_t offset, int whence) {
	KovaMovieDecoder* self = (KovaMovieDecoder*)opaque;
	VfsFile* file = self->mFile;
	if (whence & AVSEEK_SIZE) {
		long here = vfs_ftell(file);
		if (here < 0 || vfs_fseek(file, 0, SEEK_END) != 0) return -1;
		long end = vfs_ftell(file);
		vfs_fseek(file, here, SEEK_SET);
		return end;
	}
	whence &= ~AVSEEK_FORCE;
	if (offset < LONG_MIN || offset > LONG_MAX || (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)) {
		return -1;
	}
	if (vfs_fseek(file, (long)offset, whence) != 0) return -1;
	return vfs_ftell(file);
}

int KovaMovieDecoder::Interrupted(void* opaque) {
	return ((KovaMovieDecoder*)opaque)->mInterrupted.load() ? 1 : 0;
}

KovaMovieDecoder::Step KovaMovieDecoder::Fail(const std::string& error) {
	if (mError.empty()) mError = error;
	return FAILED;
}

void KovaMovieDecoder::NoteLibraryError(const char* text) {
	std::string line = text;
	while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
	if (!line.empty()) mLibraryError = line;
}

std::string KovaMovieDecoder::Reason(int code) const {
	return mLibraryError.empty() ? AVErrorText(mAV, code) : mLibraryError;
}

bool KovaMovieDecoder::Open(const std::string& path, uint32_t soundRate) {
	CallingGuard calling(this);
	mSoundRate = soundRate;
	mFile = vfs_fopen(path.c_str(), "rb");
	if (!mFile) {
		mError = "no such file";
		return false;
	}
	mAV = KovaMovieLibraries::Get(mError);
	if (!mAV) return false;
	static std::once_flag logging;
	std::call_once(logging, [this] { mAV->av_log_set_callback(LibraryLog); });
	uint8_t* buffer = (uint8_t*)mAV->av_malloc(kIOBufferSize);
	if (buffer) mIO = mAV->avio_alloc_context(buffer, kIOBufferSize, 0, this, Read, nullptr, Seek);
	mFormat = mAV->avformat_alloc_context();
	if (!mIO || !mFormat) {
		if (!mIO) mAV->av_free(buffer);
		mError = "out of memory";
		return false;
	}
	mFormat->opaque = this;
	mFormat->pb = mIO;
	mFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
	mFormat->io_open = RefuseNestedOpen;
	mFormat->interrupt_callback.callback = Interrupted;
	mFormat->interrupt_callback.opaque = this;
	mFormat->probesize = kProbeBytes;
	// The format is probed here, so a playlist is refused for what it is: its demuxer would
	// fail to open the files it names with an error of its own making.
	const AVInputFormat* format = nullptr;
	int result = mAV->av_probe_input_buffer2(mIO, &format, "", nullptr, 0, kProbeBytes);
	if (result < 0 || !format) {
		mError = "not a movie this build can read (" + (result < 0 ? Reason(result) : std::string("unknown format")) + ")";
		return false;
	}
	for (const char* playlist : {"hls", "dash", "concat"}) {
		if (strcmp(format->name, playlist) == 0) {
			mError = NestedOpenText();
			return false;
		}
	}
	AVDictionary* options = nullptr;
	// The file layer is the only protocol, and a demuxer may open no other.
	mAV->av_dict_set(&options, "protocol_whitelist", "none", 0);
	result = mAV->avformat_open_input(&mFormat, nullptr, format, &options);
	mAV->av_dict_free(&options);
	if (result < 0) {
		// avformat_open_input frees the context on failure.
		mFormat = nullptr;
		mError = mNestedOpen ? NestedOpenText() : "not a movie this build can read (" + Reason(result) + ")";
		return false;
	}
	// The stream probe decodes a little too: it keeps to the same picture size limit.
	std::vector<AVDictionary*> probeOptions(mFormat->nb_streams, nullptr);
	for (AVDictionary*& streamOptions : probeOptions) {
		mAV->av_dict_set(&streamOptions, "max_pixels", std::to_string(mMaxPixels).c_str(), 0);
	}
	result = mAV->avformat_find_stream_info(mFormat, probeOptions.data());
	for (AVDictionary*& streamOptions : probeOptions) mAV->av_dict_free(&streamOptions);
	if (result < 0) {
		mError = mNestedOpen ? NestedOpenText() : "cannot read the movie's streams (" + Reason(result) + ")";
		return false;
	}
	int video = mAV->av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	int audio = soundRate ? mAV->av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
	std::string why;
	if (video >= 0 && !OpenCodec(video, mVideo)) why = mError;
	if (audio >= 0 && !OpenCodec(audio, mAudio)) why = mError;
	mError.clear();
	if (!mVideo && !mAudio) {
		mError = !why.empty() ? why : mNestedOpen ? NestedOpenText() : "the file holds no picture or sound";
		return false;
	}
	mVideoStream = mVideo ? video : -1;
	mAudioStream = mAudio ? audio : -1;
	if (mVideo) {
		AVStream* stream = mFormat->streams[video];
		AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
		double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
		if (fps >= 1.0 && fps <= 1000.0) mFrameDuration = 1.0 / fps;
		if (mVideo->width <= 0 || mVideo->height <= 0) {
			mError = "the movie's picture has no size";
			return false;
		}
	}
	if (mFormat->start_time != AV_NOPTS_VALUE) mStartTime = (double)mFormat->start_time / AV_TIME_BASE;
	mPacket = mAV->av_packet_alloc();
	mFrame = mAV->av_frame_alloc();
	if (!mPacket || !mFrame) {
		mError = "out of memory";
		return false;
	}
	return true;
}

bool KovaMovieDecoder::OpenCodec(int stream, AVCodecContext*& context) {
	const AVCodecParameters* parameters = mFormat->streams[stream]->codecpar;
	// A size past what any movie has is refused before a decoder is asked to allocate for it.
	if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
	    (parameters->width > (int)MAX_DECODED_SIDE || parameters->height > (int)MAX_DECODED_SIDE ||
	     (int64_t)parameters->width * parameters->height > mMaxPixels)) {
		mError = "the movie's picture is too large (" + std::to_string(parameters->width) + " x " +
		         std::to_string(parameters->height) + "; at most " + std::to_string(MAX_DECODED_SIDE) + " on a side, " + std::to_string(mMaxPixels) + " pixels)";
		return false;
	}
	const AVCodec* codec = mAV->avcodec_find_decoder(parameters->codec_id);
	if (!codec) {
		mError = std::string("no decoder for ") + mAV->avcodec_get_name(parameters->codec_id);
		return false;
	}
	context = mAV->avcodec_alloc_context3(codec);
	if (!context || mAV->avcodec_parameters_to_context(context, parameters) < 0) {
		mAV->avcodec_free_context(&context);
		mError = "out of memory";
		return false;
	}
	context->pkt_timebase = mFormat->streams[stream]->time_base;
	context->max_pixels = mMaxPixels;
	// Two threads: a second core helps large pictures; more would only compete with the game.
	// Under the thread checker the decoder keeps to its own thread: the library's threads hand
	// pictures over with atomics the checker cannot see in uninstrumented code.
#if defined(__SANITIZE_THREAD__)
	context->thread_count = 1;
#else
	if (codec->type == AVMEDIA_TYPE_VIDEO) context->thread_count = 2;
#endif
	int result = mAV->avcodec_open2(context, codec, nullptr);
	if (result < 0) {
		mAV->avcodec_free_context(&context);
		mError = std::string("cannot open the ") + codec->name + " decoder (" + Reason(result) + ")";
		return false;
	}
	return true;
}

KovaMovieDecoder::Step KovaMovieDecoder::Next(Picture& picture, std::vector<float>& sound) {
	if (!mError.empty()) return FAILED;
	CallingGuard calling(this);
	for (;;) {
		if (mInterrupted.load()) return Fail("interrupted");
		// What the decoders hold comes out first.
		for (AVCodecContext* codec : {mVideo, mAudio}) {
			if (!codec) continue;
			Step step = Receive(codec, picture, sound);
			if (step != MORE) return step;
		}
		if (mDraining) {
			bool videoDone = !mVideo || mVideoDrained, audioDone = !mAudio || mAudioDrained;
			if (videoDone && audioDone) return END;
			continue;
		}
		int result = mAV->av_read_frame(mFormat, mPacket);
		if (result == AVERROR_EOF || result == AVERROR(EIO)) {
			// The file is read out (or cut short): the decoders give what they still hold.
			mDraining = true;
			for (AVCodecContext* codec : {mVideo, mAudio}) {
				if (codec) mAV->avcodec_send_packet(codec, nullptr);
			}
			continue;
		}
		if (result < 0) return Fail("cannot read the movie (" + AVErrorText(mAV, result) + ")");
		AVCodecContext* codec = mPacket->stream_index == mVideoStream   ? mVideo
		                        : mPacket->stream_index == mAudioStream ? mAudio
		                                                                : nullptr;
		if (codec) {
			result = mAV->avcodec_send_packet(codec, mPacket);
			// A damaged packet is skipped, as players do; the decoder goes on with the next.
			if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA) {
				mAV->av_packet_unref(mPacket);
				return Fail("cannot decode the movie (" + AVErrorText(mAV, result) + ")");
			}
		}
		mAV->av_packet_unref(mPacket);
		return MORE;
	}
}

KovaMovieDecoder::Step KovaMovieDecoder::Receive(AVCodecContext* codec, Picture& picture, std::vector<float>& sound) {
	bool& drained = codec == mVideo ? mVideoDrained : mAudioDrained;
	if (drained) return MORE;
	int result = mAV->avcodec_receive_frame(codec, mFrame);
	if (result == AVERROR(EAGAIN)) return MORE;
	if (result == AVERROR_EOF) {
		drained = true;
		return MORE;
	}
	if (result == AVERROR_INVALIDDATA) return MORE;
	if (result < 0) return Fail("cannot decode the movie (" + AVErrorText(mAV, result) + ")");
	bool made = codec == mVideo ? ConvertPicture(picture) : ConvertSound(sound);
	mAV->av_frame_unref(mFrame);
	if (!made) return mError.empty() ? MORE : FAILED;
	return codec == mVideo ? PICTURE : SOUND;
}

bool KovaMovieDecoder::ConvertPicture(Picture& picture) {
	int width = mFrame->width, height = mFrame->height;
	if (width <= 0 || height <= 0 || mFrame->format < 0) return false;
	if (!mScaler || mScalerFormat != mFrame->format || mScalerWidth != width || mScalerHeight != height) {
		// The first picture's size is the movie's; a later change of size is scaled to it.
		if (mWidth == 0) {
			double scale = std::min(1.0, (double)MAX_SIDE / std::max(width, height));
			mWidth = std::max(1u, (uint32_t)std::lround(width * scale));
			mHeight = std::max(1u, (uint32_t)std::lround(height * scale));
		}
		mAV->sws_freeContext(mScaler);
		mScaler = mAV->sws_getContext(width, height, (AVPixelFormat)mFrame->format, (int)mWidth, (int)mHeight,
		                         AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
		if (!mScaler) {
			const char* name = mAV->av_get_pix_fmt_name((AVPixelFormat)mFrame->format);
			Fail(std::string("cannot convert pictures of format ") + (name ? name : "unknown"));
			return false;
		}
		mScalerFormat = mFrame->format;
		mScalerWidth = width;
		mScalerHeight = height;
	}
	picture.mWidth = mWidth;
	picture.mHeight = mHeight;
	picture.mRGBA.resize((size_t)mWidth * mHeight * 4);
	uint8_t* planes[4] = {picture.mRGBA.data(), nullptr, nullptr, nullptr};
	int strides[4] = {(int)mWidth * 4, 0, 0, 0};
	if (mAV->sws_scale(mScaler, mFrame->data, mFrame->linesize, 0, height, planes, strides) <= 0) return false;
	int64_t stamp = mFrame->best_effort_timestamp;
	AVRational base = mFormat->streams[mVideoStream]->time_base;
	// A picture without a time shows one frame after the one before.
	picture.mTime = stamp == AV_NOPTS_VALUE ? mNextPictureTime : std::max(0.0, stamp * av_q2d(base) - mStartTime);
	if (!std::isfinite(picture.mTime)) picture.mTime = mNextPictureTime;
	mNextPictureTime = picture.mTime + mFrameDuration;
	mDecodedEnd = std::max(mDecodedEnd, mNextPictureTime);
	return true;
}

bool KovaMovieDecoder::ConvertSound(std::vector<float>& sound) {
	int channels = mFrame->ch_layout.nb_channels;
	if (mFrame->nb_samples <= 0 || mFrame->sample_rate <= 0 || channels <= 0) return false;
	if (!mResampler || mResamplerFormat != mFrame->format || mResamplerRate != mFrame->sample_rate ||
	    mResamplerChannels != channels) {
		mAV->swr_free(&mResampler);
		AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
		// Zeroed first: the copy frees what its destination holds, and an unset layout on the
		// stack could read as a custom one with a map to free.
		AVChannelLayout input = {};
		int result = 0;
		if (mFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
			mAV->av_channel_layout_default(&input, channels);
		} else {
			result = mAV->av_channel_layout_copy(&input, &mFrame->ch_layout);
		}
		if (result >= 0) {
			result = mAV->swr_alloc_set_opts2(&mResampler, &stereo, AV_SAMPLE_FMT_FLT, (int)mSoundRate, &input,
			                                  (AVSampleFormat)mFrame->format, mFrame->sample_rate, 0, nullptr);
		}
		mAV->av_channel_layout_uninit(&input);
		if (result < 0 || mAV->swr_init(mResampler) < 0) {
			mAV->swr_free(&mResampler);
			Fail("cannot convert the movie's sound");
			return false;
		}
		mResamplerFormat = mFrame->format;
		mResamplerRate = mFrame->sample_rate;
		mResamplerChannels = channels;
	}
	int room = mAV->swr_get_out_samples(mResampler, mFrame->nb_samples);
	if (room <= 0) return false;
	size_t start = sound.size();
	sound.resize(start + (size_t)room * kSoundChannels);
	uint8_t* out = (uint8_t*)(sound.data() + start);
	int made = mAV->swr_convert(mResampler, &out, room, (const uint8_t**)mFrame->extended_data, mFrame->nb_samples);
	sound.resize(start + (size_t)std::max(made, 0) * kSoundChannels);
	mSoundFrames += (uint64_t)std::max(made, 0);
	mDecodedEnd = std::max(mDecodedEnd, (double)mSoundFrames / mSoundRate);
	return made > 0;
}

std::string KovaMovieDecoder::NestedOpenText() {
	return "the file names other files (a playlist or an index); a movie is read from its one file";
}

double KovaMovieDecoder::GetStatedLength() const {
	if (!mFormat || mFormat->duration == AV_NOPTS_VALUE || mFormat->duration <= 0) return 0.0;
	return (double)mFormat->duration / AV_TIME_BASE;
}

std::string KovaMovieDecoder::GetShortfall() const {
	// A quarter of a second spares files whose streams end a little apart.
	if (!mFormat || mFormat->duration == AV_NOPTS_VALUE || mFormat->duration <= 0) return std::string();
	double stated = (double)mFormat->duration / AV_TIME_BASE;
	if (mDecodedEnd >= stated - 0.25) return std::string();
	char text[128];
	snprintf(text, sizeof(text), "the file ends early (%.2f of its %.2f s), cut short or damaged", mDecodedEnd, stated);
	return text;
}
