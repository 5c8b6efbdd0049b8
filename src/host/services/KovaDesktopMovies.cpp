// KovaDesktopMovies.cpp: the movie's clock, its controls and its picture over the frame.
#include <host/services/KovaDesktopMovies.h>
#include <host/movie/KovaMoviePlayback.h>
#include <host/overlay/KovaOverlay.h>
#include <audio/engine/AudioEngine.h>
#include <audio/lua/KOVAOrvoSystem.h>
#include <audio/sounds/Sound.h>
#include <core/files/VirtualFileSystem.h>
#include <core/log/USConsole.h>
#include <core/tasks/USTimeSource.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The movie's clock follows its sound while the sound is heard; it is set to the sound when
// the two are this far apart, and otherwise drawn a tenth of the way toward it each frame.
constexpr double kResyncSeconds = 0.08;
constexpr double kDriftPull = 0.1;
// The sound counts as heard while the mixer pulled some of it this recently.
constexpr double kSoundHeardSeconds = 0.5;

int HexValue(char c) {
	if (c >= '0' && c <= '9') return c - '0';
	if (c >= 'a' && c <= 'f') return c - 'a' + 10;
	if (c >= 'A' && c <= 'F') return c - 'A' + 10;
	return -1;
}

} // namespace

KovaDesktopMovies::KovaDesktopMovies() = default;

KovaDesktopMovies::~KovaDesktopMovies() {
	Close();
}

std::string KovaDesktopMovies::PathOfURL(const std::string& url, std::string& why) {
	if (url.empty()) {
		why = "no movie named";
		return std::string();
	}
	static const char kFileScheme[] = "file://";
	size_t scheme = url.find("://");
	if (scheme == std::string::npos) return url;
	if (url.compare(0, sizeof(kFileScheme) - 1, kFileScheme) != 0) {
		why = "the desktop plays movie files only, not web addresses";
		return std::string();
	}
	// file://host/path: only this machine's files ("" or "localhost"); %XX escapes decoded.
	std::string rest = url.substr(sizeof(kFileScheme) - 1);
	size_t slash = rest.find('/');
	std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
	if (slash == std::string::npos || (!host.empty() && host != "localhost")) {
		why = "a file:// URL names a file on this machine (file:///path)";
		return std::string();
	}
	std::string path;
	for (size_t i = slash; i < rest.size(); ++i) {
		if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
			path += (char)(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
			i += 2;
		} else {
			path += rest[i];
		}
	}
	if (path.find('\0') != std::string::npos) {
		why = "the URL's path holds a zero byte";
		return std::string();
	}
	return path;
}

KovaDesktopMovies::Fit KovaDesktopMovies::FitInside(float pictureWidth, float pictureHeight, float width, float height) {
	if (!(pictureWidth > 0.0f) || !(pictureHeight > 0.0f) || !(width > 0.0f) || !(height > 0.0f)) {
		return Fit{0, 0, 0, 0};
	}
	float scale = std::min(width / pictureWidth, height / pictureHeight);
	float w = pictureWidth * scale, h = pictureHeight * scale;
	return Fit{(width - w) * 0.5f, (height - h) * 0.5f, w, h};
}

void KovaDesktopMovies::Log(const std::string& why, bool played) {
	USConsole::Print(played ? "KOVAMoviePlayerIOS: the movie '%s' stopped short: %s\n"
	                        : "KOVAMoviePlayerIOS: cannot play the movie '%s': %s\n",
	                 mURL.c_str(), why.c_str());
}

void KovaDesktopMovies::Open(const std::string& url, uint32_t controlStyle, Ended ended) {
	Close();
	mURL = url;
	mEnded = std::move(ended);
	mControlStyle = controlStyle;
	std::string why;
	std::string path = PathOfURL(url, why);
	if (path.empty()) {
		mFailed = true;
		mRefusal = why;
		return;
	}
	// Resolved now: a later change of the working directory leaves the movie as it was named.
	std::string absolute = VirtualFileSystem::Get().GetAbsoluteFilePath(path.c_str()).c_str();
	// A movie's sound plays through the engine's mixer, started as the game would start it
	// when it has not.
	ORVO::AudioEngine* engine = ORVO::AudioEngine::get();
	if (!engine) {
		engine = ORVO::AudioEngine::create(KOVAOrvoSystem::DEFAULT_SAMPLE_RATE, KOVAOrvoSystem::DEFAULT_FRAMES_PER_BUFFER,
		                                   0);
	}
	// Real time plays the sound through the device as the clock runs: the decoder keeps it fed.
	mPlayback = std::make_unique<KovaMoviePlayback>(absolute, engine ? engine->sampleRate() : 0, !mLockstep);
	if (mPlayback->GetSound()) mSound = ORVO::Sound::createFromSource(mPlayback->GetSound());
}

void KovaDesktopMovies::Play() {
	if (!mPlayback && !mFailed) return;
	mShown = true;
	mPlaying = true;
	ApplySoundState();
}

void KovaDesktopMovies::Pause() {
	mPlaying = false;
	ApplySoundState();
}

void KovaDesktopMovies::Close() {
	mEnded = nullptr;
	mShown = mPlaying = mHeld = mFailed = false;
	mClockStarted = mPictureDrawn = false;
	mTime = 0.0;
	mRefusal.clear();
	// The sound leaves the mixer before its source's decoder stops.
	ORVO::Sound::destroy(mSound);
	mSound = nullptr;
	mPlayback.reset();
}

void KovaDesktopMovies::ApplySoundState() {
	if (!mSound) return;
	if (mShown && IsRunning() && mClockStarted) {
		if (!mSound->isPlaying()) mSound->play();
	} else {
		mSound->pause();
	}
}

void KovaDesktopMovies::Finish() {
	mShown = false;
	mPlaying = false;
	ApplySoundState();
	Ended ended = std::move(mEnded);
	mEnded = nullptr;
	if (ended) ended();
}

void KovaDesktopMovies::Update() {
	if (!mRefusal.empty()) {
		Log(mRefusal, false);
		mRefusal.clear();
	}
	if (!mShown) return;
	if (mFailed) {
		if (mPlaying) Finish();
		return;
	}
	double now = USTimeSource::Get().GetSeconds();
	// Real time starts once the first picture is on screen (or there is none to wait for), so
	// a slow start (the decoder opening, the first draw making its shaders) drops none; the
	// sound waits with it.
	if (!mLockstep && !mClockStarted) {
		mPlayback->Advance(0.0, false);
		bool pictureWaits = mPlayback->GetPicture() ? !mPictureDrawn : !mPlayback->IsReady();
		if (pictureWaits) return;
	}
	if (mClockStarted && IsRunning()) mTime += std::max(0.0, now - mLastClock);
	mLastClock = now;
	if (!mClockStarted) {
		mClockStarted = true;
		ApplySoundState();
	}
	// Real time follows the sound as the mixer plays it.
	const std::shared_ptr<KovaMovieSoundSource>& sound = mPlayback->GetSound();
	if (!mLockstep && IsRunning() && sound) {
		KovaMovieSoundSource::Progress progress = sound->GetProgress();
		double since = KovaMovieSoundSource::Now() - progress.mPullTime;
		if (progress.mPullTime >= 0.0 && since < kSoundHeardSeconds) {
			double rate = sound->frameRate();
			double heard = std::min((double)progress.mBefore / rate + since, (double)progress.mAfter / rate);
			double gap = heard - mTime;
			mTime = std::fabs(gap) > kResyncSeconds ? heard : mTime + gap * kDriftPull;
		}
	}
	mPlayback->Advance(mTime, mLockstep);
	if (mPlaying && mPlayback->IsFinished(mTime)) {
		std::string error = mPlayback->TakeError();
		if (!error.empty()) Log(error, mPlayback->GetShownPictures() > 0 || mPlayback->GotSound());
		Finish();
	}
}

void KovaDesktopMovies::Draw(KovaOverlay& overlay, float width, float height) {
	overlay.FillRect(0, 0, width, height, KovaOverlay::Color{0, 0, 0, 1});
	const KovaMoviePlayback::Picture* picture = mPlayback ? mPlayback->GetPicture() : nullptr;
	if (!picture) return;
	Fit fit = FitInside((float)picture->mWidth, (float)picture->mHeight, width, height);
	overlay.Picture(picture->mRGBA.data(), picture->mWidth, picture->mHeight, mPlayback->GetPictureSerial(), fit.mX,
	                fit.mY, fit.mWidth, fit.mHeight);
	mPictureDrawn = true;
}

bool KovaDesktopMovies::HandleEvent(const SDL_Event& event) {
	if (!mShown) return false;
	bool controls = mControlStyle != 0;
	auto toggle = [this] {
		mHeld = !mHeld;
		ApplySoundState();
	};
	switch (event.type) {
		case SDL_KEYDOWN:
			if (controls && !event.key.repeat) {
				if (event.key.keysym.sym == SDLK_ESCAPE) {
					Finish();
				} else if (event.key.keysym.sym == SDLK_SPACE) {
					toggle();
				}
			}
			return true;
		case SDL_MOUSEBUTTONDOWN:
			// A tap comes as a finger; SDL's mouse copy of it is not a second click.
			if (controls && event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) toggle();
			return true;
		case SDL_FINGERDOWN:
			if (controls) toggle();
			return true;
		case SDL_KEYUP:
		case SDL_TEXTINPUT:
		case SDL_TEXTEDITING:
		case SDL_MOUSEBUTTONUP:
		case SDL_MOUSEMOTION:
		case SDL_MOUSEWHEEL:
		case SDL_FINGERUP:
		case SDL_FINGERMOTION:
			return true;
		default:
			return false;
	}
}
