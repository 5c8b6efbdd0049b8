// KovaDesktopMovies.h: the desktop's movie player. A movie is a file the file layer reads (a
// path relative to the working directory, as other loads take, an absolute one, a file://
// URL, or a file in a mounted archive); web addresses are refused. Once played it covers the
// whole frame, its pictures fitted inside with black bars, drawn by the host over the game
// in a window and headless alike; its sound plays through the engine's mixer. While it
// shows, the keys, the mouse and fingers are the movie's: with a control style other than
// CONTROL_NONE a click, a tap or space pauses and resumes it and escape ends it (as the end
// of playback); with CONTROL_NONE it plays to its end. Time: a window and real-time runs
// follow the clock, kept to the sound as the mixer plays it; a lockstep run (the host's frame
// clock) moves the movie by exactly the clock's step each frame and waits for its picture,
// so a run shows the same picture at the same frame every time. A movie that cannot play (the
// movie libraries missing, no such file, not a movie, no decoder) logs one message and ends
// as a finished movie when it is played; one that fails, is cut short or runs away part way
// (KovaMoviePlayback) plays what it gave, then logs one message and ends, at the same frame
// in every lockstep run. Main thread only; the decoding runs on a thread of its own.
#pragma once
#include <host/overlay/KovaOverlayLayer.h>
#include <platform/services/KOVAMovieBackend.h>
#include <SDL.h>
#include <memory>
#include <string>

class KovaMoviePlayback;
namespace ORVO {
class Sound;
}

class KovaDesktopMovies : public KOVAMovieBackend, public KovaOverlayLayer {
public:
	KovaDesktopMovies();
	~KovaDesktopMovies() override;

	/// Lockstep: each frame moves the movie by the frame clock's step and waits for its picture.
	void SetLockstep(bool lockstep) { mLockstep = lockstep; }

	void Open(const std::string& url, uint32_t controlStyle, Ended ended) override;
	void SetControlStyle(uint32_t controlStyle) override { mControlStyle = controlStyle; }
	void Play() override;
	void Pause() override;
	void Close() override;

	/// Once a frame, before the game's update: moves the movie on, logs why it cannot play,
	/// and ends it when it played out.
	void Update();
	/// True while a played movie covers the frame.
	bool IsVisible() const override { return mShown; }
	void Draw(KovaOverlay& overlay, float width, float height) override;
	/// Takes the keys, mouse and finger events while the movie shows; true when taken.
	bool HandleEvent(const SDL_Event& event);

	/// The place of a picture of pictureWidth x pictureHeight fitted inside a frame of width x
	/// height, centred: x, y, w, h.
	struct Fit {
		float mX, mY, mWidth, mHeight;
	};
	static Fit FitInside(float pictureWidth, float pictureHeight, float width, float height);
	/// The file path a movie URL names, or empty with why set (a web address, nothing named).
	static std::string PathOfURL(const std::string& url, std::string& why);

	/// The movie's time in seconds, and whether the player's controls hold it paused.
	double GetTime() const { return mTime; }
	bool IsHeld() const { return mHeld; }
	/// The current movie's decoding (null without a movie).
	KovaMoviePlayback* GetPlayback() { return mPlayback.get(); }
	ORVO::Sound* GetSound() { return mSound; }

private:
	std::unique_ptr<KovaMoviePlayback> mPlayback;
	ORVO::Sound* mSound = nullptr;   ///< the movie's sound in the mixer; owned, destroyed by Close
	Ended mEnded;
	std::string mURL;                ///< as the game gave it, for messages
	std::string mRefusal;            ///< why the movie cannot play before any decoding; logged once
	bool mFailed = false;            ///< cannot play: ends as soon as it is played
	uint32_t mControlStyle = 0;
	bool mLockstep = false;
	bool mShown = false;             ///< played and not yet ended
	bool mPlaying = false;           ///< played and not paused by the game
	bool mHeld = false;              ///< paused by the player's controls
	bool mClockStarted = false;      ///< the movie's time runs (lockstep: from the first update)
	bool mPictureDrawn = false;      ///< a picture of the movie was drawn
	double mTime = 0.0;              ///< seconds into the movie
	double mLastClock = 0.0;         ///< the device clock at the last update

	bool IsRunning() const { return mPlaying && !mHeld; }
	void ApplySoundState();
	/// Hides the movie and reports its end, once.
	void Finish();
	/// One line: why the movie cannot play, or (played) why it stopped before its end.
	void Log(const std::string& why, bool played);
};
