// WindowFramesTest.cpp: a game's frames in a window are its headless frames, as the window
// shows them: a game (each bundled sample, its movie and web page included, and a game that
// resizes its window and shows an alert) run on the deterministic frame clock in a window and
// then headless; the window's pixels, read back from the X server after the present, are what
// was drawn into it, and that is the headless frame. Run on a display of its own (xvfb-run),
// with or without GLX.
#include <host/app/KovaAppDelegate.h>
#include <host/services/KovaDesktopMovies.h>
#include <host/services/KovaDesktopWebViews.h>
#include <host/services/KovaOverlayDialogs.h>
#include <host/services/KovaTextFieldView.h>
#include <host/view/KovaFrameClock.h>
#include <aku/AKU.h>
#include <support/OutputCapture.h>
#include <gtest/gtest.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A frame's colours, RGB, the top row first.
struct Frame {
	uint32_t mWidth = 0, mHeight = 0;
	std::vector<uint8_t> mRgb;
};

Frame FromRgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
	Frame frame{width, height, {}};
	frame.mRgb.reserve((size_t)width * height * 3);
	for (size_t i = 0; i + 3 < rgba.size(); i += 4) frame.mRgb.insert(frame.mRgb.end(), &rgba[i], &rgba[i + 3]);
	return frame;
}

/// What the X server shows of the window, once it has done everything asked of it.
Frame Shown(SDL_Window* window, uint32_t width, uint32_t height) {
	Frame frame{width, height, {}};
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return frame;
	Display* display = info.info.x11.display;
	XSync(display, False);
	XImage* image = XGetImage(display, info.info.x11.window, 0, 0, width, height, AllPlanes, ZPixmap);
	if (!image) return frame;
	auto channel = [](unsigned long pixel, unsigned long mask) {
		int shift = 0;
		while (mask && !(mask & 1)) {
			mask >>= 1;
			++shift;
		}
		return (uint8_t)((pixel >> shift) & mask);
	};
	for (uint32_t y = 0; y < height; ++y) {
		for (uint32_t x = 0; x < width; ++x) {
			unsigned long pixel = XGetPixel(image, (int)x, (int)y);
			frame.mRgb.push_back(channel(pixel, image->red_mask));
			frame.mRgb.push_back(channel(pixel, image->green_mask));
			frame.mRgb.push_back(channel(pixel, image->blue_mask));
		}
	}
	XDestroyImage(image);
	return frame;
}

/// "" when the frames agree: no channel of a pixel differs by more than tolerance levels,
/// save in at most share of the pixels; else their sizes, or how many pixels differ, by how
/// much at most, and the first.
std::string Difference(const Frame& a, const Frame& b, int tolerance = 0, double share = 0.0) {
	if (a.mWidth != b.mWidth || a.mHeight != b.mHeight || a.mRgb.size() != b.mRgb.size() || a.mRgb.empty()) {
		return std::to_string(a.mWidth) + "x" + std::to_string(a.mHeight) + " against " + std::to_string(b.mWidth) +
		       "x" + std::to_string(b.mHeight);
	}
	size_t differing = 0, beyond = 0, first = 0;
	int worst = 0;
	for (size_t i = 0; i < a.mRgb.size(); i += 3) {
		int d = 0;
		for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs((int)a.mRgb[i + c] - (int)b.mRgb[i + c]));
		if (d == 0) continue;
		if (differing++ == 0) first = i / 3;
		worst = std::max(worst, d);
		if (d > tolerance) ++beyond;
	}
	size_t pixels = a.mRgb.size() / 3;
	if ((double)beyond <= share * (double)pixels) {
		if (differing > 0) {
			printf("%zu of %zu pixels differ, by %d levels at most\n", differing, pixels, worst);
		}
		return "";
	}
	char text[200];
	snprintf(text, sizeof text, "%zu pixels differ (%zu by more than %d), by %d levels at most; the first at (%zu, %zu): "
	         "%d,%d,%d against %d,%d,%d", differing, beyond, tolerance, worst, first % a.mWidth, first / a.mWidth,
	         a.mRgb[first * 3], a.mRgb[first * 3 + 1], a.mRgb[first * 3 + 2], b.mRgb[first * 3], b.mRgb[first * 3 + 1],
	         b.mRgb[first * 3 + 2]);
	return text;
}

/// One run of a game as the host runs it on its frame clock: the overlays over the game (the
/// field, a movie, web pages, alerts), a movie and web pages in lockstep, frames frames.
struct GameRun {
	Frame mDrawn;   ///< the last frame as the engine drew it (read back before the present)
	Frame mShown;   ///< a window's last frame as the X server shows it
	std::string mApi;
	std::string mLog;  ///< what the host said

	GameRun(const std::string& folder, bool window, bool vsync, int frames) {
		char* cwd = getcwd(nullptr, 0);
		KovaFrameClock clock;
		USTimeSource::Install(&clock);
		{
			KovaTextFieldView keyboard;
			KovaDesktopMovies movies;
			KovaDesktopWebViews webViews;
			KovaOverlayDialogs dialogs;
			movies.SetLockstep(true);
			webViews.SetLockstep(true);
			KOVAKeyboardBackend::Install(&keyboard);
			KOVAMovieBackend::Install(&movies);
			KOVAWebViewBackend::Install(&webViews);
			KOVADialogBackend::Install(&dialogs);
			KovaLaunchOptions options;
			options.mGameFolder = folder;
			options.mWantWindow = window;
			options.mCheckNetwork = false;
			options.mSeedRandom = true;
			options.mVsync = vsync ? 1 : 0;
			KovaAppDelegate app;
			OutputCapture out, log(STDERR_FILENO);
			if (app.DidFinishLaunching(options) == KovaAppDelegate::LAUNCHED) {
				KovaView* view = app.GetView();
				KovaGfxContext* gfx = app.GetGfx();
				mApi = KovaGfxContext::WindowApiName(gfx->GetWindowApi());
				for (KovaOverlayLayer* layer : std::initializer_list<KovaOverlayLayer*>{&keyboard, &movies, &webViews, &dialogs}) {
					view->AddOverlayLayer(layer);
				}
				app.DidBecomeActive();
				for (int frame = 0; frame < frames; ++frame) {
					if (frame > 0) clock.NextFrame();
					SDL_Event event;
					while (window && SDL_PollEvent(&event)) app.HandleEvent(event);
					app.UpdateServices();
					movies.Update();
					webViews.Update();
					// A loaded machine can keep WebKit from painting longer than a lockstep frame
					// waits: here the frame waits for the page (a minute at most), so both runs
					// show it whatever the load.
					auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
					while (!webViews.IsSettled() && std::chrono::steady_clock::now() < until) {
						SDL_Delay(5);
						webViews.Update();
					}
					view->SetCaptureFrames(frame == frames - 1);
					view->OnUpdateAnim();
				}
				if (!window) view->CaptureFrame();
				mDrawn = FromRgba(gfx->GetWidth(), gfx->GetHeight(), view->GetLastFrame());
				if (window) mShown = Shown(gfx->GetWindow(), gfx->GetWidth(), gfx->GetHeight());
				app.WillTerminate();
			}
			mLog = log.Take();
			KOVADialogBackend::Install(nullptr);
			KOVAWebViewBackend::Install(nullptr);
			KOVAMovieBackend::Install(nullptr);
			KOVAKeyboardBackend::Install(nullptr);
		}
		USTimeSource::Install(nullptr);
		if (cwd && chdir(cwd) != 0) ADD_FAILURE() << "cannot go back to " << cwd;
		free(cwd);
	}
};

/// The environment's word for name, or "" (the test fails on it).
std::string Setting(const char* name) {
	const char* value = getenv(name);
	if (!value || !*value) ADD_FAILURE() << name << " is not set (tests/samples/CMakeLists.txt sets it)";
	return value ? value : "";
}

} // namespace

// One game a run, named by the environment: KOVA_TEST_WINDOW_GAME (its folder),
// KOVA_TEST_WINDOW_FRAMES, KOVA_TEST_WINDOW_VSYNC (on or off), KOVA_TEST_WINDOW_API (how the
// window's context must come: glx or egl), and the golden frames' allowance
// (KOVA_GOLDEN_TOLERANCE levels a channel, past which KOVA_GOLDEN_SHARE of the pixels may go).
TEST(WindowFramesTest, AGameInAWindowShowsItsHeadlessFrames) {
	const std::string game = Setting("KOVA_TEST_WINDOW_GAME"), api = Setting("KOVA_TEST_WINDOW_API");
	const int frames = atoi(Setting("KOVA_TEST_WINDOW_FRAMES").c_str());
	const bool vsync = Setting("KOVA_TEST_WINDOW_VSYNC") == "on";
	const int tolerance = atoi(Setting("KOVA_GOLDEN_TOLERANCE").c_str());
	const double share = atof(Setting("KOVA_GOLDEN_SHARE").c_str());
	ASSERT_GT(frames, 0);
	// Held through the test: an X server whose last client leaves resets itself, refusing
	// connections meanwhile, and each run here closes all of its own.
	std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
	ASSERT_NE(display, nullptr);
	GameRun window(game, true, vsync, frames);
	ASSERT_EQ(window.mApi, api) << window.mLog;
	GameRun headless(game, false, vsync, frames);
	ASSERT_FALSE(headless.mDrawn.mRgb.empty()) << headless.mLog;
	// The window shows exactly what was drawn into it; that is the headless frame as a golden
	// frame is compared (the software rasteriser rounds a few blended edge pixels of the
	// turning physics sprites a level apart in the window's buffer, under EGL too).
	EXPECT_EQ(Difference(window.mShown, window.mDrawn), "") << "shown by the window against drawn into it";
	EXPECT_EQ(Difference(window.mDrawn, headless.mDrawn, tolerance, share), "")
		<< "drawn into the window against the headless frame";
}
