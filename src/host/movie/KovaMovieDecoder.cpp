// KovaMovieDecoder.cpp: libavformat over the file layer through a custom I/O context, the
// first picture and sound streams decoded with libavcodec, pictures converted by libswscale
// and sound by libswresample.
#include <host/movie/KovaMovieDecoder.h>
#include <core/files/vfs.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

constexpr int kIOBufferSize = 32 * 1024;
// Probing reads no more than this, so a file that is not a movie fails fast.
constexpr int64_t kProbeBytes = 1 << 20;
constexpr uint32_t kSoundChannels = 2;

std::string AVErrorText(int code) {
	char text[AV_ERROR_MAX_STRING_SIZE] = {0};
	av_strerror(code, text, sizeof(text));
	return text;
}

// Nested opens (a playlist's entries, a second file an index names) are refused: every byte
// of a movie comes through the file the game named.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
	return AVERROR(EPERM);
}

} // namespace

KovaMovieDecoder::~KovaMovieDecoder() {
	sws_freeContext(mScaler);
	swr_free(&mResampler);
	av_frame_free(&mFrame);
	av_packet_free(&mPacket);
	avcodec_free_context(&mVideo);
	avcodec_free_context(&mAudio);
	avformat_close_input(&mFormat);
	if (mIO) {
		av_freep(&mIO->buffer);
		avio_context_free(&mIO);
	}
	if (mFile) vfs_fclose(mFile);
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

bool KovaMovieDecoder::Open(const std::string& path, uint32_t soundRate) {
	// The libraries' own chatter stays out of the game's log: a movie that cannot play says
	// why in one message of the player's.
	static std::once_flag quiet;
	std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
	mSoundRate = soundRate;
	mFile = vfs_fopen(path.c_str(), "rb");
	if (!mFile) {
		mError = "no such file";
		return false;
	}
	uint8_t* buffer = (uint8_t*)av_malloc(kIOBufferSize);
	if (buffer) mIO = avio_alloc_context(buffer, kIOBufferSize, 0, this, Read, nullptr, Seek);
	mFormat = avformat_alloc_context();
	if (!mIO || !mFormat) {
		if (!mIO) av_free(buffer);
		mError = "out of memory";
		return false;
	}
	mFormat->pb = mIO;
	mFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
	mFormat->io_open = RefuseNestedOpen;
	mFormat->interrupt_callback.callback = Interrupted;
	mFormat->interrupt_callback.opaque = this;
	mFormat->probesize = kProbeBytes;
	AVDictionary* options = nullptr;
	// The file layer is the only protocol, and a demuxer may open no other.
	av_dict_set(&options, "protocol_whitelist", "none", 0);
	int result = avformat_open_input(&mFormat, nullptr, nullptr, &options);
	av_dict_free(&options);
	if (result < 0) {
		// avformat_open_input frees the context on failure.
		mFormat = nullptr;
		mError = "not a movie this build can read (" + AVErrorText(result) + ")";
		return false;
	}
	result = avformat_find_stream_info(mFormat, nullptr);
	if (result < 0) {
		mError = "cannot read the movie's streams (" + AVErrorText(result) + ")";
		return false;
	}
	int video = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	int audio = soundRate ? av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
	std::string why;
	if (video >= 0 && !OpenCodec(video, mVideo)) why = mError;
	if (audio >= 0 && !OpenCodec(audio, mAudio)) why = mError;
	mError.clear();
	if (!mVideo && !mAudio) {
		mError = why.empty() ? "the file holds no picture or sound" : why;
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
	mPacket = av_packet_alloc();
	mFrame = av_frame_alloc();
	if (!mPacket || !mFrame) {
		mError = "out of memory";
		return false;
	}
	return true;
}

bool KovaMovieDecoder::OpenCodec(int stream, AVCodecContext*& context) {
	const AVCodecParameters* parameters = mFormat->streams[stream]->codecpar;
	const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
	if (!codec) {
		mError = std::string("no decoder for ") + avcodec_get_name(parameters->codec_id);
		return false;
	}
	context = avcodec_alloc_context3(codec);
	if (!context || avcodec_parameters_to_context(context, parameters) < 0) {
		avcodec_free_context(&context);
		mError = "out of memory";
		return false;
	}
	context->pkt_timebase = mFormat->streams[stream]->time_base;
	// Two threads: a second core helps large pictures; more would only compete with the game.
	// Under the thread checker the decoder keeps to its own thread: the library's threads hand
	// pictures over with atomics the checker cannot see in uninstrumented code.
#if defined(__SANITIZE_THREAD__)
	context->thread_count = 1;
#else
	if (codec->type == AVMEDIA_TYPE_VIDEO) context->thread_count = 2;
#endif
	int result = avcodec_open2(context, codec, nullptr);
	if (result < 0) {
		avcodec_free_context(&context);
		mError = std::string("cannot open the ") + codec->name + " decoder (" + AVErrorText(result) + ")";
		return false;
	}
	return true;
}

KovaMovieDecoder::Step KovaMovieDecoder::Next(Picture& picture, std::vector<float>& sound) {
	if (!mError.empty()) return FAILED;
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
		int result = av_read_frame(mFormat, mPacket);
		if (result == AVERROR_EOF || result == AVERROR(EIO)) {
			// The file is read out (or cut short): the decoders give what they still hold.
			mDraining = true;
			for (AVCodecContext* codec : {mVideo, mAudio}) {
				if (codec) avcodec_send_packet(codec, nullptr);
			}
			continue;
		}
		if (result < 0) return Fail("cannot read the movie (" + AVErrorText(result) + ")");
		AVCodecContext* codec = mPacket->stream_index == mVideoStream   ? mVideo
		                        : mPacket->stream_index == mAudioStream ? mAudio
		                                                                : nullptr;
		if (codec) {
			result = avcodec_send_packet(codec, mPacket);
			// A damaged packet is skipped, as players do; the decoder goes on with the next.
			if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA) {
				av_packet_unref(mPacket);
				return Fail("cannot decode the movie (" + AVErrorText(result) + ")");
			}
		}
		av_packet_unref(mPacket);
		return MORE;
	}
}

KovaMovieDecoder::Step KovaMovieDecoder::Receive(AVCodecContext* codec, Picture& picture, std::vector<float>& sound) {
	bool& drained = codec == mVideo ? mVideoDrained : mAudioDrained;
	if (drained) return MORE;
	int result = avcodec_receive_frame(codec, mFrame);
	if (result == AVERROR(EAGAIN)) return MORE;
	if (result == AVERROR_EOF) {
		drained = true;
		return MORE;
	}
	if (result == AVERROR_INVALIDDATA) return MORE;
	if (result < 0) return Fail("cannot decode the movie (" + AVErrorText(result) + ")");
	bool made = codec == mVideo ? ConvertPicture(picture) : ConvertSound(sound);
	av_frame_unref(mFrame);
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
		sws_freeContext(mScaler);
		mScaler = sws_getContext(width, height, (AVPixelFormat)mFrame->format, (int)mWidth, (int)mHeight,
		                         AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
		if (!mScaler) {
			const char* name = av_get_pix_fmt_name((AVPixelFormat)mFrame->format);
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
	if (sws_scale(mScaler, mFrame->data, mFrame->linesize, 0, height, planes, strides) <= 0) return false;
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
		swr_free(&mResampler);
		AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
		AVChannelLayout input;
		if (mFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
			av_channel_layout_default(&input, channels);
		} else {
			av_channel_layout_copy(&input, &mFrame->ch_layout);
		}
		int result = swr_alloc_set_opts2(&mResampler, &stereo, AV_SAMPLE_FMT_FLT, (int)mSoundRate, &input,
		                                 (AVSampleFormat)mFrame->format, mFrame->sample_rate, 0, nullptr);
		av_channel_layout_uninit(&input);
		if (result < 0 || swr_init(mResampler) < 0) {
			swr_free(&mResampler);
			Fail("cannot convert the movie's sound");
			return false;
		}
		mResamplerFormat = mFrame->format;
		mResamplerRate = mFrame->sample_rate;
		mResamplerChannels = channels;
	}
	int room = swr_get_out_samples(mResampler, mFrame->nb_samples);
	if (room <= 0) return false;
	size_t start = sound.size();
	sound.resize(start + (size_t)room * kSoundChannels);
	uint8_t* out = (uint8_t*)(sound.data() + start);
	int made = swr_convert(mResampler, &out, room, (const uint8_t**)mFrame->extended_data, mFrame->nb_samples);
	sound.resize(start + (size_t)std::max(made, 0) * kSoundChannels);
	mSoundFrames += (uint64_t)std::max(made, 0);
	mDecodedEnd = std::max(mDecodedEnd, (double)mSoundFrames / mSoundRate);
	return made > 0;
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
