// KovaMoviePlayback.h: one movie decoded on a thread of its own. The thread keeps a few
// pictures ahead in a queue and feeds the sound to a source the engine's mixer pulls; the
// main thread moves the movie to a time, takes the picture due then and draws it. Pictures
// passed over before they were shown count as dropped. A movie whose next picture is stamped
// more than MAX_GAP_SECONDS after the end of what came before it (a damaged or runaway time
// stamp), or whose decoder gives nothing for that long, ends after what it showed.
#pragma once
#include <host/movie/KovaMovieDecoder.h>
#include <audio/sources/BufferedAudioSource.h>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// A movie's sound for the mixer: stereo frames the decoding thread appends and the render
/// thread pulls. Never waits: a full buffer drops its oldest frames, an empty one gives
/// nothing until more comes.
class KovaMovieSoundSource : public ORVO::BufferedAudioSource {
public:
	/// Seconds of sound held at most.
	static constexpr double CAPACITY_SECONDS = 2.0;

	explicit KovaMovieSoundSource(uint32_t rate);

	/// Decoding thread: appends interleaved stereo frames.
	void Push(const float* frames, size_t count);
	/// Seconds of sound held, not yet pulled.
	double GetHeldSeconds();
	/// Decoding thread: nothing more comes; the sound ends once played out.
	void Finish() { mEndOfData.store(true); }
	/// Whether the decoding thread has said so: what is held is all the sound that comes.
	bool IsFinished() const { return mEndOfData.load(); }
	/// Frames pulled so far, and how many of them a pull took longest ago: the sound heard at
	/// a moment is about (pulled before the last pull) / rate + the time since that pull.
	struct Progress {
		uint64_t mBefore = 0;      ///< frames pulled before the last pull
		uint64_t mAfter = 0;       ///< frames pulled up to and including it
		double mPullTime = -1.0;   ///< steady clock seconds of the last pull that gave frames; -1: none
	};
	Progress GetProgress();
	uint64_t GetDroppedFrames() const { return mDropped.load(); }

	int64_t pullFrames(float* out, uint32_t channels, uint32_t frames, ORVO::PlayPosition& position) override;
	void seekFrame(double) override {}
	uint32_t sampleBits() override { return 32; }
	double frameRate() override { return mRate; }
	uint32_t channelCount() override { return 2; }
	double durationSeconds() override { return 0.0; }
	bool openBuffers(const char*, bool) override { return true; }

	/// The steady clock in seconds (the clock GetProgress's times are on).
	static double Now();

private:
	const uint32_t mRate;
	std::mutex mRingLock;           ///< guards the ring and the progress
	std::vector<float> mRing;       ///< interleaved stereo; capacity frames × 2
	size_t mHead = 0, mFrames = 0;  ///< first frame and frames held
	Progress mProgress;
	std::atomic<uint64_t> mDropped{0};
};

class KovaMoviePlayback {
public:
	using Picture = KovaMovieDecoder::Picture;
	/// Pictures decoded ahead at most, while the sound holds enough (below).
	static constexpr size_t QUEUE_PICTURES = 4;
	/// Paced by the sound: the decoder goes on past QUEUE_PICTURES (up to QUEUE_BYTES of
	/// pictures) while the sound holds less than SOUND_LEAD_SECONDS not yet pulled, so the
	/// mixer never waits for sound that lies behind pictures in the file; and it waits while
	/// the sound holds SOUND_CEILING_SECONDS or more and the pictures do not need it to go on.
	static constexpr double SOUND_LEAD_SECONDS = 0.3;
	static constexpr double SOUND_CEILING_SECONDS = 1.0;
	static constexpr size_t QUEUE_BYTES = 64u << 20;
	/// Movie seconds after the end of the last picture or sound within which the next must
	/// come; past it the movie ends there.
	static constexpr double MAX_GAP_SECONDS = 5.0;

	/// Starts decoding the file at path (resolved by the file layer); soundRate 0 leaves the
	/// sound out. soundPaced: the mixer plays the sound in real time and the decoder keeps it
	/// fed (windowed and real-time runs); otherwise the sound is a best effort and only the
	/// pictures pace the decoder (lockstep runs, whose clock is not the mixer's).
	KovaMoviePlayback(const std::string& path, uint32_t soundRate, bool soundPaced = false);
	/// Stops the decoding thread (an unfinished read gives up) and waits for it.
	~KovaMoviePlayback();
	KovaMoviePlayback(const KovaMoviePlayback&) = delete;
	KovaMoviePlayback& operator=(const KovaMoviePlayback&) = delete;

	/// The sound's source (null when the sound is left out).
	const std::shared_ptr<KovaMovieSoundSource>& GetSound() const { return mSound; }

	/// Main thread: moves to time (seconds from the start): the latest picture due by then
	/// becomes the one shown. With wait, first waits until the decoder has a picture after
	/// the one shown or has ended, so the picture is the same whatever the machine's speed.
	void Advance(double time, bool wait);
	/// The picture shown (null before the first).
	const Picture* GetPicture() const { return mShowingSerial ? &mShowing : nullptr; }
	/// Changes with every new picture shown (0: none yet).
	uint64_t GetPictureSerial() const { return mShowingSerial; }
	/// True once there is something to show: a picture decoded, or the decoder ended.
	bool IsReady();
	/// True once the decoder has ended (or failed), the last picture is shown and time has
	/// reached the end of what was decoded (a movie that failed or was cut short ends after
	/// its last picture), or once the decoder has given nothing for MAX_GAP_SECONDS of time
	/// past that end (TakeError then says so).
	bool IsFinished(double time);
	/// Main thread: a failure's message (or why the movie ended early), given once; empty
	/// otherwise.
	std::string TakeError();
	/// Pictures decoded and never shown.
	uint64_t GetDroppedPictures() const { return mDropped; }
	/// Pictures shown so far.
	uint64_t GetShownPictures() const { return mShown; }
	/// Whether the decoder gave any sound.
	bool GotSound();

private:
	const std::string mPath;
	const uint32_t mSoundRate;
	const bool mSoundPaced;
	std::shared_ptr<KovaMovieSoundSource> mSound;
	KovaMovieDecoder mDecoder;     ///< the decoding thread's alone, but for Interrupt
	std::thread mThread;
	std::mutex mLock;              ///< guards what follows up to mEndTime
	std::condition_variable mChanged;
	std::deque<Picture> mQueue;    ///< decoded, not yet shown; in time order
	size_t mQueueBytes = 0;        ///< of the pictures in mQueue
	bool mOpened = false;          ///< the decoder opened the file
	bool mHasPicture = false;      ///< ... and it has a picture stream
	bool mGotSound = false;        ///< the decoder gave some sound
	std::vector<Picture> mSpare;   ///< pictures whose memory the thread reuses
	bool mStop = false;            ///< the thread is asked to stop
	bool mDone = false;            ///< the thread has ended (played out, failed or stopped)
	std::string mError;            ///< why it failed; taken by TakeError
	bool mErrorTaken = false;
	double mEndTime = 0.0;         ///< the end of the last picture or sound decoded
	// The main thread's own.
	Picture mShowing;
	uint64_t mShowingSerial = 0;
	uint64_t mDropped = 0, mShown = 0;

	void Run();
	/// The decoding thread, mLock held: whether the sound wants more decoded now.
	bool SoundWantsMore();
	/// Has the thread take pictures' memory from the spares.
	void Recycle(Picture&& picture);
};
