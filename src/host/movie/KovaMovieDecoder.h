// KovaMovieDecoder.h: one movie file read through the engine's file layer (plain files and
// files in mounted archives alike) and decoded step by step: its pictures as RGBA8 at the
// movie's size, its sound as interleaved float stereo at the rate asked for. Only the file
// layer supplies bytes: the demuxer opens nothing else (no network, no second file a playlist
// names). Not thread-safe: one thread at a time uses a decoder (the playback's decoding
// thread, or a test).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct KovaMovieLibraries;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;
struct SwsContext;
struct VfsFile;

class KovaMovieDecoder {
public:
	/// The largest picture side decoded at full size; larger movies are scaled down to fit.
	static constexpr uint32_t MAX_SIDE = 4096;
	/// The largest picture side a movie may state: larger ones are refused before decoding.
	static constexpr uint32_t MAX_DECODED_SIDE = 8192;

	struct Picture {
		std::vector<uint8_t> mRGBA;  ///< mWidth × mHeight × 4 bytes, top row first
		uint32_t mWidth = 0, mHeight = 0;
		double mTime = 0.0;          ///< seconds from the movie's start
	};

	enum Step {
		PICTURE,  ///< picture holds the next picture
		SOUND,    ///< samples were appended to the sound
		MORE,     ///< something was read; nothing came out yet
		END,      ///< the file is played out
		FAILED,   ///< GetError says why
	};

	KovaMovieDecoder() = default;
	~KovaMovieDecoder();
	KovaMovieDecoder(const KovaMovieDecoder&) = delete;
	KovaMovieDecoder& operator=(const KovaMovieDecoder&) = delete;

	/// Opens the file at path (as the file layer resolves it) and its decoders, loading the
	/// movie libraries on the first call. soundRate 0 leaves the sound out. False with GetError
	/// set when the libraries cannot be loaded, or the file is missing, is no movie, names
	/// other files, or has neither a picture nor a sound stream this build decodes.
	bool Open(const std::string& path, uint32_t soundRate);
	/// Before Open: the most pixels a picture may have (MAX_DECODED_SIDE squared unless
	/// lowered; the fuzzer lowers it so that no input spends its time on huge pictures).
	void SetMaxPixels(int64_t pixels) { mMaxPixels = pixels; }
	/// Decodes on until a picture or some sound comes out, or the end or a failure.
	/// sound gets interleaved stereo frames appended.
	Step Next(Picture& picture, std::vector<float>& sound);
	/// Makes the reads fail from now on (from any thread), so a decoder stuck in a slow read
	/// gives up at its next one.
	void Interrupt() { mInterrupted.store(true); }
	/// The demuxer asked for a second file (refused): the file is a playlist or an index.
	void NoteNestedOpen() { mNestedOpen = true; }
	/// The libraries logged an error while this decoder called them (its own thread).
	void NoteLibraryError(const char* text);

	const std::string& GetError() const { return mError; }
	/// After END: why the movie ended before the length its file states (it was cut short),
	/// or empty.
	std::string GetShortfall() const;
	/// The length the file states, in seconds; 0 when it states none.
	double GetStatedLength() const;
	bool HasPicture() const { return mVideo != nullptr; }
	bool HasSound() const { return mAudio != nullptr; }
	/// Seconds a picture shows when the file does not say (1 / the frame rate).
	double GetFrameDuration() const { return mFrameDuration; }
	uint32_t GetWidth() const { return mWidth; }
	uint32_t GetHeight() const { return mHeight; }

private:
	const KovaMovieLibraries* mAV = nullptr;  ///< the process's table (lives as long); null until Open loads it
	VfsFile* mFile = nullptr;               ///< owned; closed with the decoder
	AVIOContext* mIO = nullptr;             ///< owned, reads mFile
	AVFormatContext* mFormat = nullptr;     ///< owned
	AVCodecContext* mVideo = nullptr;       ///< owned; null without a picture stream
	AVCodecContext* mAudio = nullptr;       ///< owned; null without a sound stream (or sound left out)
	int mVideoStream = -1, mAudioStream = -1;
	AVPacket* mPacket = nullptr;            ///< owned
	AVFrame* mFrame = nullptr;              ///< owned
	SwsContext* mScaler = nullptr;          ///< owned; made for the first picture's format
	SwrContext* mResampler = nullptr;       ///< owned; made for the first sound's format
	int mScalerFormat = -1, mScalerWidth = 0, mScalerHeight = 0;
	int mResamplerFormat = -1, mResamplerRate = 0, mResamplerChannels = 0;
	uint32_t mSoundRate = 0;
	int64_t mMaxPixels = (int64_t)MAX_DECODED_SIDE * MAX_DECODED_SIDE;
	uint32_t mWidth = 0, mHeight = 0;       ///< of the pictures given out
	double mFrameDuration = 1.0 / 30.0;
	double mStartTime = 0.0;                ///< the file's first timestamp, in seconds
	double mNextPictureTime = 0.0;          ///< when a picture without a timestamp shows
	double mDecodedEnd = 0.0;               ///< seconds decoded: the end of the last picture or sound
	uint64_t mSoundFrames = 0;              ///< sound frames given out
	bool mDraining = false;                 ///< the file is read out; the decoders give what they hold
	bool mVideoDrained = false, mAudioDrained = false;
	bool mNestedOpen = false;               ///< the demuxer asked for another file
	std::string mLibraryError;              ///< the libraries' last error message
	std::atomic<bool> mInterrupted{false};
	std::string mError;

	static std::string NestedOpenText();
	/// Why a call failed: the libraries' last error message, else the text of its code.
	std::string Reason(int code) const;
	/// Frees what the libraries made.
	void Release();
	static int Read(void* opaque, uint8_t* buffer, int size);
	static int64_t Seek(void* opaque, int64_t offset, int whence);
	static int Interrupted(void* opaque);
	bool OpenCodec(int stream, AVCodecContext*& context);
	/// Takes what a decoder has ready; PICTURE/SOUND, MORE when it wants more, END when drained.
	Step Receive(AVCodecContext* codec, Picture& picture, std::vector<float>& sound);
	bool ConvertPicture(Picture& picture);
	bool ConvertSound(std::vector<float>& sound);
	Step Fail(const std::string& error);
};
