// KovaHost.cpp: the command line and the run of the desktop host: the game folder, the
// application's launch, one frame per display refresh while the application is active, and
// the exit status (scripts that failed, unfinished tests, unwritten screenshots).
#include <host/app/KovaHost.h>
#include <host/app/KovaAppDelegate.h>
#include <host/services/KovaDesktopMovies.h>
#include <host/services/KovaDesktopWebViews.h>
#include <host/services/KovaDesktopNotifications.h>
#include <host/services/KovaOverlayDialogs.h>
#include <host/services/KovaTextFieldView.h>
#include <host/services/KovaSDLUrlOpener.h>
#include <host/test/KovaTestRunner.h>
#include <host/view/KovaFrameClock.h>
#include <host/view/KovaScreenshot.h>
#include <aku/AKU.h>
#include <services/http/KOVAUrlMgrCurl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

const char* HostUsage() {
	return "usage: kova [options] GAME\n"
	       "Runs GAME: a folder holding main.lua, or a .lua file.\n"
	       "\n"
	       "  --headless         no window; frames are drawn off screen on a fixed 1/60 s clock\n"
	       "  --frames N         stop after N frames, a --test run sooner once the test is done\n"
	       "                     (default: a window runs until closed; a headless run until\n"
	       "                     the app ends or 3600 frames, a minute)\n"
	       "  --screenshot FILE  write the last frame to FILE (PNG; relative to the current folder)\n"
	       "  --seed N           seed of the C random generator (headless default 1; windowed\n"
	       "                     and --realtime runs seed it from the clock unless it is given)\n"
	       "  --realtime         headless frames paced at 60 Hz of real time\n"
	       "  --vsync on|off     a window's frames wait for the display (default: game.json, on)\n"
	       "  --timing           finish every frame on the GPU and report the frame times\n"
	       "  --test             run GAME as a test script (the kovatest module)\n"
	       "  --version          print the engine's version\n"
	       "  -h, --help         print this text\n"
	       "  --                 the next word is GAME, even when it starts with -\n";
}

std::string ResolveAgainst(const std::string& folder, const std::string& path) {
	if (path.empty() || path[0] == '/' || folder.empty()) return path;
	return folder + (folder.back() == '/' ? "" : "/") + path;
}

namespace {

/// A count or a seed: decimal digits only (no sign, no spaces, not empty), at most max.
bool ParseWholeNumber(const char* text, unsigned long long max, unsigned long long& value) {
	if (!*text) return false;
	for (const char* c = text; *c; ++c) {
		if (*c < '0' || *c > '9') return false;
	}
	errno = 0;
	value = strtoull(text, nullptr, 10);
	return errno == 0 && value <= max;
}

} // namespace

bool ParseHostOptions(int argc, char** argv, KovaHostOptions& options, std::string& error) {
	bool haveGame = false;
	for (int i = 1; i < argc; ++i) {
		const char* arg = argv[i];
		if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
			options.mHelp = true;
		} else if (strcmp(arg, "--version") == 0) {
			options.mVersion = true;
		} else if (strcmp(arg, "--seed") == 0) {
			if (i + 1 >= argc) { error = "--seed needs a number"; return false; }
			unsigned long long n = 0;
			if (!ParseWholeNumber(argv[++i], UINT_MAX, n)) {
				error = std::string("bad seed: ") + argv[i];
				return false;
			}
			options.mSeed = (unsigned)n;
			options.mSeedGiven = true;
		} else if (strcmp(arg, "--headless") == 0) {
			options.mHeadless = true;
		} else if (strcmp(arg, "--realtime") == 0) {
			options.mRealtime = true;
		} else if (strcmp(arg, "--test") == 0) {
			options.mTest = true;
		} else if (strcmp(arg, "--frames") == 0) {
			if (i + 1 >= argc) { error = "--frames needs a count"; return false; }
			unsigned long long n = 0;
			if (!ParseWholeNumber(argv[++i], INT_MAX, n)) {
				error = std::string("bad frame count: ") + argv[i];
				return false;
			}
			options.mFrames = (int)n;
		} else if (strcmp(arg, "--vsync") == 0) {
			const char* value = i + 1 < argc ? argv[++i] : "";
			if (strcmp(value, "on") == 0) {
				options.mVsync = 1;
			} else if (strcmp(value, "off") == 0) {
				options.mVsync = 0;
			} else {
				error = "--vsync needs on or off";
				return false;
			}
		} else if (strcmp(arg, "--timing") == 0) {
			options.mTiming = true;
		} else if (strcmp(arg, "--screenshot") == 0) {
			if (i + 1 >= argc) { error = "--screenshot needs a file"; return false; }
			options.mScreenshot = argv[++i];
		} else if (strcmp(arg, "--") == 0) {
			// Everything after "--" is an argument, so a game folder may start with '-'.
			for (++i; i < argc; ++i) {
				if (haveGame) {
					error = std::string("unexpected argument: ") + argv[i];
					return false;
				}
				options.mGame = argv[i];
				haveGame = true;
			}
		} else if (arg[0] == '-' && arg[1] != '\0') {
			error = std::string("unknown option: ") + arg;
			return false;
		} else if (!haveGame) {
			options.mGame = arg;
			haveGame = true;
		} else {
			error = std::string("unexpected argument: ") + arg;
			return false;
		}
	}
	return true;
}

namespace {

bool IsDirectory(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Test runs: true when the script reached done() and finished every case; otherwise says
// what it was still waiting for.
bool ReportUnfinishedTest(const std::string& script) {
	std::string missing = KovaUnfinishedTest(AKUGetMainLuaState());
	if (missing.empty()) return true;
	fprintf(stderr, "kova: %s did not finish: %s\n", script.c_str(), missing.c_str());
	return false;
}

// Installs the frame clock as the engine's device time for as long as it lives.
// The frame clock of deterministic runs, and HTTP answers in lockstep with their frames.
struct FrameClockInstall {
	explicit FrameClockInstall(KovaFrameClock* clock) : mClock(clock) {
		if (!mClock) return;
		USTimeSource::Install(mClock);
		KOVAUrlMgrCurl::SetLockstep(true);
	}
	~FrameClockInstall() {
		if (!mClock) return;
		USTimeSource::Install(nullptr);
		KOVAUrlMgrCurl::SetLockstep(false);
	}
	KovaFrameClock* mClock;
};

// The desktop's services for the platform layer, for as long as the run lasts.
// Services the desktop lacks keep their defaults (no leaderboards, tweet sheet or store
// messages).
struct PlatformServicesInstall {
	KovaSDLUrlOpener mUrlOpener;
	KovaOverlayDialogs mDialogs;
	KovaTextFieldView mKeyboard;
	KovaDesktopNotifications mNotifications;
	KovaDesktopMovies mMovies;
	KovaDesktopWebViews mWebViews;
	PlatformServicesInstall() {
		KOVAUrlOpener::Install(&mUrlOpener);
		KOVADialogBackend::Install(&mDialogs);
		KOVAKeyboardBackend::Install(&mKeyboard);
		KOVANotificationBackend::Install(&mNotifications);
		KOVAMovieBackend::Install(&mMovies);
		KOVAWebViewBackend::Install(&mWebViews);
	}
	~PlatformServicesInstall() {
		KOVAWebViewBackend::Install(nullptr);
		KOVAMovieBackend::Install(nullptr);
		KOVANotificationBackend::Install(nullptr);
		KOVAKeyboardBackend::Install(nullptr);
		KOVADialogBackend::Install(nullptr);
		KOVAUrlOpener::Install(nullptr);
	}
};

} // namespace

std::string FormatFrameTimes(std::vector<double> times) {
	if (times.empty()) return "kova: timing: no frames";
	std::sort(times.begin(), times.end());
	double sum = 0.0;
	for (double t : times) sum += t;
	size_t n = times.size();
	double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
	char line[256];
	snprintf(line, sizeof(line), "kova: timing: frames=%zu median=%.3f mean=%.3f min=%.3f max=%.3f (ms)", n, median,
	         sum / (double)n, times.front(), times.back());
	return line;
}

namespace {

void ReportFrameTimes(const std::vector<double>& times) {
	printf("%s\n", FormatFrameTimes(times).c_str());
}

} // namespace

int RunHost(const KovaHostOptions& options) {
	// Paths on the command line are relative to the folder kova starts in; the run itself
	// works in the game folder.
	std::string startFolder;
	if (char* cwd = getcwd(nullptr, 0)) {
		startFolder = cwd;
		free(cwd);
	}
	std::string screenshot = ResolveAgainst(startFolder, options.mScreenshot);

	// The game folder and the script to run in it.
	std::string folder = options.mGame;
	std::string script = "main.lua";
	if (!IsDirectory(folder)) {
		if (!IsFile(folder)) {
			fprintf(stderr, "kova: no game at %s\n", folder.c_str());
			return 2;
		}
		size_t slash = folder.find_last_of('/');
		script = slash == std::string::npos ? folder : folder.substr(slash + 1);
		folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
	}
	char resolved[PATH_MAX];
	if (!realpath(folder.c_str(), resolved)) {
		fprintf(stderr, "kova: cannot resolve %s\n", folder.c_str());
		return 2;
	}
	if (!IsFile(std::string(resolved) + "/" + script)) {
		fprintf(stderr, "kova: %s/%s not found\n", resolved, script.c_str());
		return 2;
	}

	// SDL's hints are not safe against its own threads: one added while its audio thread
	// starts (SDL's video adds its own as it starts) races with that thread reading them. So
	// the hints the engine sets, and SDL's video where a run uses it, are in place before the
	// game's script can start a sound. Headless runs start SDL's video only with the offscreen
	// driver, so they never reach for a display; desktop input arrives through its events.
	KovaGfxContext::PrepareVideo();
	struct SdlVideo {
		bool mOn = false;
		void Quit() {
			if (mOn) SDL_QuitSubSystem(SDL_INIT_VIDEO);
			mOn = false;
		}
		~SdlVideo() { Quit(); }
	} sdlVideo;
	const char* driver = getenv("SDL_VIDEODRIVER");
	if (!options.mHeadless || (driver && strcmp(driver, "offscreen") == 0)) {
		sdlVideo.mOn = KovaGfxContext::StartVideo(!options.mHeadless);
	}
	// A run that wants a window where there is no display runs headless (the launch says so),
	// and is then what --headless makes it: deterministic unless asked for real time. Known
	// before the clock is chosen. Windows keep real time.
	const bool headless = options.mHeadless || !KovaGfxContext::HasDisplay();
	KovaFrameClock clock;
	KovaFrameClock* frameClock = headless && !options.mRealtime ? &clock : nullptr;
	FrameClockInstall install(frameClock);  // before the context, so it reads only this clock
	PlatformServicesInstall services;
	services.mMovies.SetLockstep(frameClock != nullptr);
	// A test's frames show a page once it loaded and painted; no other game's frames wait
	// for a page (but the frame a screenshot captures).
	services.mWebViews.SetWaitForPaint(options.mTest);

	KovaLaunchOptions launch;
	launch.mGameFolder = resolved;
	launch.mScript = script;
	launch.mWantWindow = !options.mHeadless;
	// A test needs no network, and must not depend on the machine having one.
	launch.mCheckNetwork = !options.mTest;
	launch.mTest = options.mTest;
	// Deterministic runs draw the same random numbers every time; real-time ones keep the
	// engine's seed from the clock.
	launch.mSeedRandom = frameClock != nullptr || options.mTest || options.mSeedGiven;
	launch.mSeed = options.mSeed;
	launch.mVsync = options.mVsync;
	launch.mFinishFrames = options.mTiming;

	// Open from the script's first line until the run is judged (on every return).
	struct TestRunGuard {
		bool mOpen;
		TestRunGuard(bool open, const std::string& name) : mOpen(open) {
			if (mOpen) KovaOpenTestRun(name);
		}
		~TestRunGuard() {
			if (mOpen) KovaCloseTestRun();
		}
	} testRun(options.mTest, script);

	KovaAppDelegate app;
	switch (app.DidFinishLaunching(launch)) {
		case KovaAppDelegate::LAUNCHED:
			break;
		case KovaAppDelegate::NO_NETWORK:
			return 0;
		case KovaAppDelegate::BAD_DESCRIPTION:
			fprintf(stderr, "kova: the game was not started\n");
			return 1;
	}
	int status = app.GetScriptStatus();
	if (status != 0) {
		fprintf(stderr, "kova: %s failed to %s\n", script.c_str(), status == -1 ? "open" : "load or run");
	}
	KovaView* view = app.GetView();
	KovaGfxContext* gfx = app.GetGfx();
	// A window's frame is undefined once shown, and the player may close the window after any
	// frame, so a window keeps each frame for the screenshot. A headless frame buffer still
	// holds the last frame when the run ends: only that one is read back.
	view->SetCaptureFrames(!screenshot.empty() && gfx->IsWindowed());
	// The keyboard's field, a movie, web pages and alerts are drawn over the game's frames
	// while the game goes on; a web page shows over a movie, an alert over both.
	view->AddOverlayLayer(&services.mKeyboard);
	view->AddOverlayLayer(&services.mMovies);
	view->AddOverlayLayer(&services.mWebViews);
	view->AddOverlayLayer(&services.mDialogs);
	// While an alert or a movie shows, the router hands it the keys and the pointer (the
	// alert first, as it is in front).
	view->GetInputRouter().SetAlert({[&services] { return services.mDialogs.IsVisible() || services.mMovies.IsVisible(); },
	                                 [&services](const SDL_Event& event) {
		                                 if (services.mDialogs.IsVisible()) return services.mDialogs.HandleEvent(event);
		                                 return services.mMovies.HandleEvent(event);
	                                 }});
	// A web page takes the input at the points it covers, and the keys while it has them,
	// unless an alert is in front of it.
	view->GetInputRouter().SetPages({[&services] { return services.mWebViews.IsVisible() && !services.mDialogs.IsVisible(); },
	                                 [&services](const SDL_Event& event) { return services.mWebViews.HandleEvent(event); }});
	services.mNotifications.SetAppName(app.GetApp().mDisplayName);

	// The application is active once its window is up (and always when headless); from then
	// on a window minimised or hidden pauses it, and shown again resumes it.
	app.DidBecomeActive();

	// Real-time runs pace frames at 60 Hz, as a display's refresh would, except a window with
	// vsync off: it runs unpaced, as fast as its frames are drawn. Deterministic runs (a frame
	// clock given) move the clock one refresh per frame and never wait.
	const bool paced = !frameClock && !(gfx->IsWindowed() && !gfx->GetVsync());
	const auto framePeriod = std::chrono::microseconds(16667);
	std::vector<double> frameTimes;  // ms of each frame's work, update to finished present (--timing)
	auto nextFrame = std::chrono::steady_clock::now();
	// A window without a frame count runs until it is closed; a headless run until the app
	// ends (a test finished, a script that failed to start) or the frame limit. A test with a
	// frame count ends when it is complete too: the count is the most frames it may take.
	bool untilClosed = gfx->IsWindowed() && options.mFrames < 0;
	bool untilEnded = !gfx->IsWindowed() && options.mFrames < 0;
	bool untilTested = options.mTest && !untilClosed;
	int frames = options.mFrames < 0 ? KovaHostOptions::HEADLESS_FRAME_LIMIT : options.mFrames;
	bool quit = false;
	int done = 0;
	while (!quit && (untilClosed || done < frames)) {
		if (done > 0 && ((untilEnded && status != 0) ||
		                 (untilTested && KovaUnfinishedTest(AKUGetMainLuaState()).empty()))) {
			break;
		}
		if (sdlVideo.mOn) {
			SDL_Event event;
			while (SDL_PollEvent(&event)) {
				if (!app.HandleEvent(event)) quit = true;
			}
		}
		if (quit) break;
		if (!view->IsAnimating()) {
			// Paused: nothing runs until the window can be seen again.
			if (!sdlVideo.mOn) break;
			SDL_WaitEventTimeout(nullptr, 100);
			nextFrame = std::chrono::steady_clock::now();
			continue;
		}
		if (done > 0) {
			if (frameClock) {
				frameClock->NextFrame();
			} else if (paced) {
				nextFrame += framePeriod;
				std::this_thread::sleep_until(nextFrame);
			}
		}
		auto frameStart = std::chrono::steady_clock::now();
		app.UpdateServices();
		services.mNotifications.Update(USTimeSource::Get().GetSeconds());
		services.mMovies.Update();
		services.mWebViews.Update();
		// A test's cases are steps of the game's action tree: while its timer stays paused
		// through a whole frame, the host steps them alone.
		if (!screenshot.empty() && !untilClosed && done == frames - 1) {
			services.mWebViews.WaitForPaint(KovaDesktopWebViews::CAPTURE_QUIET, KovaDesktopWebViews::CAPTURE_PATIENCE);
		}
		bool pausedBefore = options.mTest && KovaSimIsPaused();
		view->OnUpdateAnim();
		if (pausedBefore && KovaSimIsPaused()) KovaStepTestCases(AKUGetMainLuaState());
		if (options.mTiming) {
			frameTimes.push_back(
			    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count());
		}
		++done;
	}
	sdlVideo.Quit();
	if (options.mTiming) ReportFrameTimes(frameTimes);
	bool unfinished = options.mTest && !ReportUnfinishedTest(script);
	bool shotFailed = false;
	if (!screenshot.empty()) {
		if (!gfx->IsWindowed() && done > 0) view->CaptureFrame();
		std::string error;
		if (!view->HasFrame()) {
			error = "no frame was rendered";
		} else if (KovaWritePNG(screenshot, gfx->GetWidth(), gfx->GetHeight(), view->GetLastFrame().data(),
		                        error)) {
			error.clear();
		}
		if (!error.empty()) {
			fprintf(stderr, "kova: screenshot not written: %s\n", error.c_str());
			shotFailed = true;
		}
	}

	fflush(stdout);
	// Counted after shutdown so errors in finalize listeners fail the run too. The engine
	// deletes its GL objects while shutting down, so the context goes after it.
	app.WillTerminate();
	uint32_t errors = AKUGetScriptErrorCount();
	if (errors > 0) {
		fprintf(stderr, "kova: %u Lua error(s) reported\n", errors);
		return 1;
	}
	return status != 0 || unfinished || shotFailed ? 1 : 0;
}
