// KovaAppDelegate.cpp: the launch order and the life-cycle handlers.
#include <host/app/KovaAppDelegate.h>
#include <host/app/KovaGameDescription.h>
#include <host/app/KovaSystemLog.h>
#include <host/store/KovaLocalStoreAccount.h>
#include <host/test/KovaTestRunner.h>
#include <aku/AKU.h>
#include <aku/AKUPlatform.h>
#include <platform/network/KOVANetworkProbe.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>

KovaAppDelegate::~KovaAppDelegate() {
	WillTerminate();
	mKovaView.reset();
	mGfx.reset();
}

KovaAppDelegate::LaunchResult KovaAppDelegate::DidFinishLaunching(const KovaLaunchOptions& options) {
	// 1. No network, no game: the alert is all there is.
	if (options.mCheckNetwork && KOVANetworkProbe::Probe() == KOVANetworkProbe::NONE) {
		ShowNoNetworkAlert(options.mWantWindow);
		return NO_NETWORK;
	}

	// The game's description, read once: the application's names, the store channel's settings
	// (and the environment's secrets) and the window. Skipped members are one line in the log;
	// a file that would send the saves elsewhere (unreadable, or an identifier that cannot name
	// a folder) stops the start, as the saves of earlier runs would not be found.
	KovaGameDescription description;
	std::string error;
	switch (KovaGameDescription::Read(options.mGameFolder + "/" + KovaGameDescription::FILE_NAME, description, error)) {
		case KovaGameDescription::READ:
			break;
		case KovaGameDescription::SKIPPED:
			KovaSystemLog("kova: %s", error.c_str());
			break;
		case KovaGameDescription::STOP:
			KovaSystemLog("kova: %s", error.c_str());
			return BAD_DESCRIPTION;
	}
	mApp = description.mApp;
	mApp.mResourceDirectory = options.mGameFolder;
	// The command line has the last word on vsync.
	if (options.mVsync >= 0) description.mWindow.mVsync = options.mVsync != 0;
	const KovaWindowSettings& window = description.mWindow;

	// 2-5. The screen, the window and its GL context, the engine view. (The phone logs the
	// screen's bounds here; a desktop start stays quiet, and the window's size is logged when
	// the game sizes it.)
	mGfx.reset(new KovaGfxContext());
	mGfx->SetVsync(window.mVsync);
	mGfx->SetFinishFrames(options.mFinishFrames);
	std::string note, gfxError;
	const char* title = mApp.mDisplayName.empty() ? "kova" : mApp.mDisplayName.c_str();
	if (!mGfx->Create(options.mWantWindow, window.mWidth, window.mHeight, note, gfxError, title)) {
		KovaSystemLog("kova: no OpenGL ES 2 context: %s; nothing will be drawn", gfxError.c_str());
	} else if (options.mWantWindow && !mGfx->IsWindowed()) {
		KovaSystemLog("kova: %s; running headless", note.c_str());
	}
	// The screen stays on while the game runs.
	if (mGfx->IsWindowed()) SDL_DisableScreenSaver();

	KovaScreen screen;
	screen.mPointWidth = window.mWidth;
	screen.mPointHeight = window.mHeight;
	if (mGfx->IsCreated()) {
		screen.mPixelWidth = mGfx->GetWidth();
		screen.mPixelHeight = mGfx->GetHeight();
		screen.mScale = mGfx->GetScale();
		screen.mFrameBuffer = mGfx->GetFrameBuffer();
	} else {
		screen.mPixelWidth = window.mWidth;
		screen.mPixelHeight = window.mHeight;
	}
	screen.mDpi = mGfx->GetDisplayDpi(window.mHeadlessDpi);
	mApp.mScreenScale = screen.mScale;
	mKovaView.reset(new KovaView(mGfx.get()));

	// 8. The engine.
	mKovaView->KovaInit(mApp, screen);

	// 9. Scripts load relative to the game folder: the engine's files and the Lua library's own.
	AKUChangeWorkingDirectory(options.mGameFolder.c_str());
	if (chdir(options.mGameFolder.c_str()) != 0) {
		KovaSystemLog("kova: cannot enter %s", options.mGameFolder.c_str());
	}

	// 10. The store channel: its account service (the desktop's stand-in) set up.
	mStoreAccount.reset(new KovaLocalStoreAccount(description.mStore.mLoginToken));
	mStoreChannel.reset(new KovaVCtarvoJQ(description.mStore, *mStoreAccount));

	// 11. The bridge, before any script can call it.
	mBridge.reset(new MyKOVALuaHostBridgetarvoJQ(mStoreChannel.get()));
	AKUIosSetHostBridge(mBridge.get());

	// 12. The game. Deterministic runs replace the engine's seed from the clock.
	if (options.mSeedRandom) srand(options.mSeed);
	if (options.mTest) KovaPreloadTestModule(AKUGetMainLuaState());
	mScriptStatus = mKovaView->Run(options.mScript.c_str());
	return LAUNCHED;
}

void KovaAppDelegate::UpdateServices() {
	if (!mKovaView || mTerminated) return;
	AKUSelectContext(mKovaView->GetContext());
	if (mStoreAccount) mStoreAccount->Update();
}

void KovaAppDelegate::DidBecomeActive() {
	if (mActive || !mKovaView || mTerminated) return;
	KovaSystemLog("kova: application became active");
	mActive = true;
	mKovaView->Pause(false);
}

void KovaAppDelegate::WillResignActive() {
	if (!mActive || !mKovaView || mTerminated) return;
	KovaSystemLog("kova: application will resign active");
	mActive = false;
	mKovaView->Pause(true);
}

void KovaAppDelegate::DidEnterBackground() {
	if (mInBackground) return;
	mInBackground = true;
	KovaSystemLog("kova: application entered the background");
}

void KovaAppDelegate::WillEnterForeground() {
	if (!mInBackground) return;
	mInBackground = false;
	KovaSystemLog("kova: application will enter the foreground");
}

void KovaAppDelegate::WillTerminate() {
	if (mTerminated || !mKovaView) return;
	mTerminated = true;
	mActive = false;
	KovaSystemLog("kova: application will terminate");
	AKUSelectContext(mKovaView->GetContext());
	AKUIosSetHostBridge(nullptr);
	mBridge.reset();
	mStoreChannel.reset();
	mStoreAccount.reset();
	mKovaView->StopAnimation();
	AKUShutdown();
}

bool KovaAppDelegate::HandleEvent(const SDL_Event& event) {
	if (event.type == SDL_QUIT) return false;
	// The view's input router says who gets each event; the window's own events come back here
	// (losing the focus has released the game's keys and touches by then).
	if (mKovaView && !mTerminated && mKovaView->HandleInputEvent(event) != KovaInputRouter::APPLICATION) return true;
	if (event.type == SDL_WINDOWEVENT) {
		switch (event.window.event) {
			case SDL_WINDOWEVENT_SIZE_CHANGED:
				// The player resized the window (or it went full screen): the frame follows.
				if (mGfx && mKovaView && !mTerminated && mGfx->UpdateSize()) mKovaView->OnResize();
				break;
			// X reports an unmapped window as hidden and minimised at once, a mapped one as
			// shown and restored; a window manager's minimise may come as minimised alone.
			case SDL_WINDOWEVENT_HIDDEN:
				mHidden = true;
				UpdateVisibility();
				break;
			case SDL_WINDOWEVENT_SHOWN:
				mHidden = false;
				UpdateVisibility();
				break;
			case SDL_WINDOWEVENT_MINIMIZED:
				mMinimized = true;
				UpdateVisibility();
				break;
			case SDL_WINDOWEVENT_RESTORED:
				mMinimized = false;
				UpdateVisibility();
				break;
			default:
				// The focus: the router has released the game's keys when it went; the game
				// runs on either way, as a networked game's second window must.
				break;
		}
	}
	return true;
}

void KovaAppDelegate::UpdateVisibility() {
	if (mTerminated) return;
	bool visible = !mHidden && !mMinimized;
	if (!visible && !mInBackground) {
		WillResignActive();
		DidEnterBackground();
	} else if (visible && mInBackground) {
		WillEnterForeground();
		DidBecomeActive();
	}
}

void KovaAppDelegate::ShowNoNetworkAlert(bool windowed) {
	if (windowed) {
		SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
		const SDL_MessageBoxButtonData button = {
			SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, NO_NETWORK_BUTTON};
		SDL_MessageBoxData box = {};
		box.flags = SDL_MESSAGEBOX_WARNING;
		box.title = NO_NETWORK_TITLE;
		box.message = NO_NETWORK_MESSAGE;
		box.numbuttons = 1;
		box.buttons = &button;
		int pressed = 0;
		// Shown only where a display answers; dismissing it (any way) ends the application.
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
			const char* driver = SDL_GetCurrentVideoDriver();
			bool display = driver && strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
			bool shown = display && SDL_ShowMessageBox(&box, &pressed) == 0;
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
			if (shown) return;
		}
	}
	KovaSystemLog("%s: %s", NO_NETWORK_TITLE, NO_NETWORK_MESSAGE);
}
