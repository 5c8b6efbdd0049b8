// KovaDesktopWebViews.h: the desktop's web views. Each page is rendered offscreen by WPE
// WebKit and drawn by the host as a texture over the game, above a movie and below alerts,
// in a window and headless alike, so a screenshot holds it. A page's rectangle is in window
// points from the top-left corner (pixels at scale 1), as the game gave it: it keeps its
// place and size when the window is resized (what falls outside is not shown), and the page
// is laid out at that many CSS pixels and stretched by the window's scale. With the toolbar,
// a 44-point bar above the page holds a Done button, drawn as the alerts are. Nothing of a
// page shows (or takes input) until its content painted.
//
// The web libraries are opened for the first page made, never at start-up, and without
// stopping the game's frames: a thread of their own opens them while the game goes on; then
// the frame updates make WebKit's context, and each page's view, a step a frame, and a page
// made meanwhile keeps what it is asked to do until its view is there. Where WebKit cannot
// start (its libraries or helper programs missing, too little address space, its sandbox's
// programs missing) one line says why, and each view gets a stand-in page (KovaStandInPage)
// whose loads fail (a page made before that was known fails its loads the same way). WebKit's web processes run in its sandbox where WebKit has one (one line
// says whether), in one ephemeral context, each with a memory limit. WebKit's main context
// is pumped on the main thread once a frame, before the game's update; what a page reported
// is handed to its web view object there, so listeners run in the frame update and never
// inside WebKit's callbacks. A test run's frames (and the frame a screenshot captures) wait,
// a bounded while, for loading pages to load and paint, so they show the same page at the
// same frame every time; no frame waits for a page that does not answer.
//
// Input: while a visible page covers a point, the mouse's buttons, motion and wheel and the
// fingers there are the page's (a press that began on the page keeps the pointer until it is
// released); the page pressed last has the keyboard (text included, escape too) while it
// shows, until a press outside every page gives the keys back to the game. Main thread only.
#pragma once
#include <host/overlay/KovaOverlayLayer.h>
#include <host/web/KovaHostWebPage.h>
#include <host/web/KovaNetworkWatch.h>
#include <host/web/KovaPageWatch.h>
#include <SDL.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class KovaWebLibrary;

class KovaDesktopWebViews : public KOVAWebViewBackend, public KovaOverlayLayer, private KovaHostWebPage::Owner {
public:
	KovaDesktopWebViews() = default;
	~KovaDesktopWebViews() override;
	KovaDesktopWebViews(const KovaDesktopWebViews&) = delete;
	KovaDesktopWebViews& operator=(const KovaDesktopWebViews&) = delete;

	/// Whether each frame update waits for loading pages to load and paint (see WaitForPaint):
	/// a test run's frames do.
	void SetWaitForPaint(bool wait) { mWaitForPaint = wait; }
	/// Lets WebKit work until every page loaded and painted, and then painted nothing for quiet
	/// seconds, each page at most a few seconds from the start of its load of local content,
	/// or patience seconds from now if that is later (never for a server's page, nor for a
	/// page that does not answer), delivering what they report meanwhile.
	void WaitForPaint(double quiet, double patience);
	/// How long the frame a screenshot captures waits for a page's paints to stop, in
	/// seconds: WebKit may paint a loaded page blank before it paints its content.
	static constexpr double CAPTURE_QUIET = 0.5;
	/// How long the frame a screenshot captures may wait for a page, in seconds (a busy
	/// machine takes seconds to start a web process).
	static constexpr double CAPTURE_PATIENCE = 10.0;
	/// Whether WebKit runs its web processes in its sandbox (on unless the environment
	/// variable KOVA_WEB_SANDBOX is "0"); read when the libraries are opened.
	static bool SandboxWanted();

	std::unique_ptr<KOVAWebPage> CreatePage() override;

	/// Once a frame, before the game's update: takes WebKit's start a step further, lets
	/// WebKit work, then hands each page's reports to its web view object in order (a stand-in
	/// page's failures too).
	void Update();
	/// Whether every page has loaded and painted what it loaded: what a lockstep frame waits
	/// for, a bounded while.
	bool IsSettled() const;
	bool IsVisible() const override;
	/// Also for a few frames once the first page has its view, before any page shows: the
	/// overlay's drawing of a page is prepared there, a step a frame, invisibly (its shader
	/// programs, its picture's, the toolbar's label), so that the frame the page first shows in
	/// carries none of it (with software GL, 30 ms of the main thread at once).
	bool NeedsDraw() const override;
	void Draw(KovaOverlay& overlay, float width, float height) override;
	/// Takes the pointer, wheel, finger, key and text events that are a visible page's (see
	/// above); true when taken.
	bool HandleEvent(const SDL_Event& event);

	/// The Done button's width in points, at the toolbar's right end.
	static constexpr float DONE_WIDTH = 72.0f;
	/// Pages made and not yet gone.
	size_t GetPageCount() const { return mPages.size(); }

private:
	/// How far WebKit has started.
	enum class Start {
		NOT_ASKED,    ///< no page was made yet
		LOADING,      ///< the loader thread opens the libraries
		STARTING,     ///< the libraries are open: WebKit's own start comes in the next step
		OPENING,      ///< WebKit has started: the context (and its network process) comes in the next step
		OPEN,         ///< the context is made: pages get their views
		UNAVAILABLE,  ///< web views are not available (mWhy says why)
	};
	Start mStart = Start::NOT_ASKED;
	std::thread mLoader;                       ///< opens the libraries (KovaWebLibrary::Get); joined once done
	std::atomic<bool> mLoaded{false};          ///< the loader is done: mLoadedLibrary and mLoadedWhy are set
	const KovaWebLibrary* mLoadedLibrary = nullptr;  ///< written by the loader (process-wide, or null)
	std::string mLoadedWhy;                    ///< written by the loader
	std::string mHow;                          ///< how pages run (in WebKit's sandbox or not)
	bool mSandbox = false;                     ///< pages run in WebKit's sandbox
	std::vector<uint64_t> mWaiting;            ///< pages made before their view could be: they get one in order
	const KovaWebLibrary* mLibrary = nullptr;  ///< the opened libraries (process-wide), once the context is made
	std::string mWhy;                          ///< why web views are not available
	WebKitWebContext* mContext = nullptr;      ///< owned; made with the first page, shared by all
	std::vector<KovaHostWebPage*> mPages;      ///< live pages, oldest first; each takes itself out as it goes
	uint64_t mNextId = 1;
	uint64_t mFocus = 0;                       ///< the page with the keyboard (0: the game has it)
	uint64_t mPointer = 0;                     ///< the page holding the mouse pointer (pressed on it)
	uint64_t mFingers = 0;                     ///< the page holding the fingers
	float mWidth = 0.0f, mHeight = 0.0f;       ///< the frame's size in points at the last draw
	bool mWaitForPaint = false;
	int mPrepared = 0;                         ///< the steps of the overlay's preparation done (see NeedsDraw)
	KovaNetworkWatch mNetworkWatch;  ///< WebKit's network process, kept within its memory
	KovaPageWatch mPageWatch;        ///< pages' processes, kept within theirs where WebKit's check waits

	/// At the first page: decides on the sandbox and starts the loader thread; false where web
	/// views are not available (mWhy says why).
	bool Begin();
	/// Takes WebKit's start one step further (every step, waiting for the loader, when all).
	/// Each step costs the main thread a share of the start (measured at a load of 35: WebKit's
	/// own start 11 to 17 ms; the context 12 to 16 ms, its network process's start included; the
	/// first view and its load 11 to 15 ms, its web process's start included), so no frame
	/// carries two of them.
	void Advance(bool all);
	/// Starts the backend and WebKit itself; false where web views are not available (mWhy
	/// says why).
	bool StartWebKit();
	/// Makes the context.
	void Open();
	/// Web views are not available: one line says why, and pages waiting fail their loads.
	void GiveUp();
	void PageGone(KovaHostWebPage* page) override;
	KovaHostWebPage* Find(uint64_t id) const;
	/// The front visible page whose page or toolbar covers the point, or null.
	KovaHostWebPage* PageAt(float x, float y) const;
	void Pump();
	/// Lets each page see how long it has waited (a hung page's load goes on in a new process).
	void Tick();
	void Deliver();
	bool OnPress(float x, float y, uint32_t button, bool finger);
	bool OnKey(const SDL_Event& event);
	/// The next step of the overlay's preparation.
	void Prepare(KovaOverlay& overlay);
};
