// KovaAppDelegate.h: the desktop application: launches the engine in its fixed order
// (network check, window and GL context, engine view, engine start-up, working directory,
// JSON bridge, "main.lua"), answers the window's life-cycle events (a window the player can no
// longer see, minimised or hidden, pauses; shown again, it resumes; the focus alone changes
// nothing but the game's keys) and shuts the engine down at the end. Main thread only.
#pragma once
#include <host/bridge/MyKOVALuaHostBridgetarvoJQ.h>
#include <host/store/KovaStoreAccount.h>
#include <host/store/KovaVCtarvoJQ.h>
#include <host/view/KovaGfxContext.h>
#include <host/view/KovaView.h>
#include <platform/app/KOVAAppInfo.h>
#include <SDL.h>
#include <memory>
#include <string>

struct KovaLaunchOptions {
	std::string mGameFolder;          ///< absolute; becomes the working directory
	std::string mScript = "main.lua";
	bool mWantWindow = true;          ///< a window when a display exists, else headless
	bool mCheckNetwork = true;        ///< refuse to start without a network, as the phone host does
	bool mTest = false;               ///< offer the test module to the script
	bool mSeedRandom = false;         ///< seed the C random generator with mSeed before the script
	unsigned mSeed = 1;
	int mVsync = -1;                  ///< 1 or 0 overrides game.json's "window" "vsync" (-1: as it says)
	bool mFinishFrames = false;       ///< every frame finished on the GPU as it is presented (for timing)
};

class KovaAppDelegate {
public:
	enum LaunchResult {
		LAUNCHED,    ///< the engine runs; "main.lua" ran (see GetScriptStatus)
		NO_NETWORK,  ///< no network: the alert was shown, nothing else was made
		BAD_DESCRIPTION,  ///< game.json cannot be used (logged): nothing was made
	};

	/// Texts of the no-network alert.
	static constexpr const char* NO_NETWORK_TITLE = "温馨提示";
	static constexpr const char* NO_NETWORK_MESSAGE = "请您开启WIFI或2G(3G)后启动游戏~";
	static constexpr const char* NO_NETWORK_BUTTON = "确定";

private:
	// Released in this order: the bridge (at termination), the view, the window.
	std::unique_ptr<KovaGfxContext> mGfx;
	std::unique_ptr<KovaView> mKovaView;
	std::unique_ptr<MyKOVALuaHostBridgetarvoJQ> mBridge;
	std::unique_ptr<KovaStoreAccount> mStoreAccount;
	std::unique_ptr<KovaVCtarvoJQ> mStoreChannel;
	KOVAAppInfo mApp;
	int mScriptStatus = 0;
	bool mActive = false;
	bool mInBackground = false;
	bool mTerminated = false;
	bool mHidden = false;      ///< the window is unmapped (SDL_WINDOWEVENT_HIDDEN, until SHOWN)
	bool mMinimized = false;   ///< the window is minimised (SDL_WINDOWEVENT_MINIMIZED, until RESTORED)

	/// After a visibility event: a window that can no longer be seen resigns active (pauses)
	/// and enters the background; one seen again enters the foreground and becomes active.
	void UpdateVisibility();

public:
	KovaAppDelegate() = default;
	~KovaAppDelegate();
	KovaAppDelegate(const KovaAppDelegate&) = delete;
	KovaAppDelegate& operator=(const KovaAppDelegate&) = delete;

	/// The launch. The engine starts paused: the first frame comes with DidBecomeActive.
	LaunchResult DidFinishLaunching(const KovaLaunchOptions& options);

	/// Per frame, before the engine's update: the store account's events.
	void UpdateServices();

	/// Starts the frame loop, then resumes the simulation.
	void DidBecomeActive();
	/// Pauses the simulation, then stops the frame loop.
	void WillResignActive();
	void DidEnterBackground();
	void WillEnterForeground();
	/// The bridge goes first (so no Lua call reaches a dead host object), then the engine
	/// shuts down every context. A second call does nothing.
	void WillTerminate();

	/// Hands one event to the view's input router (KovaInputRouter), which says who gets it;
	/// the window's own events come back here. The phone's "will resign active" is, on the
	/// desktop, a window the player can no longer see: minimising or hiding (unmapping) it
	/// pauses the game and stops its frames until it is restored and shown. Losing the focus
	/// only releases the game's held keys, buttons and touches (the router does): the game,
	/// its timers, sockets and transfers keep running. False for a request to quit.
	bool HandleEvent(const SDL_Event& event);

	/// The no-network alert: a message box on a display, a line on standard error without.
	static void ShowNoNetworkAlert(bool windowed);

	KovaView* GetView() { return mKovaView.get(); }
	KovaGfxContext* GetGfx() { return mGfx.get(); }
	const KOVAAppInfo& GetApp() const { return mApp; }
	MyKOVALuaHostBridgetarvoJQ* GetBridge() { return mBridge.get(); }
	KovaVCtarvoJQ* GetStoreChannel() { return mStoreChannel.get(); }
	/// The status of running the script: 0, -1 when it was missing, else the Lua status.
	int GetScriptStatus() const { return mScriptStatus; }
	bool IsActive() const { return mActive; }
};
