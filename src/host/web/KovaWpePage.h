// KovaWpePage.h: one web page rendered offscreen by WPE WebKit for the desktop's web views.
// WebKit hands each painted frame over in shared memory; the page copies it as RGBA for the
// host to draw as a texture. What WebKit reports (a navigation to decide, a load started,
// finished or failed) is queued; the web views' per-frame update delivers the queue to the
// delegate (KovaDesktopWebViews). Every load the game asks for ends in its events: one another
// load replaced before it began, or that the page's process ended, raises its failure. A page
// whose web process stops answering costs the game no more than one script's wait: later
// scripts give nothing at once until it answers, no frame waits for it, and a load asked of it
// ends its process (found within a second) and goes on in a new one. A page is made before
// WebKit has started (see KovaDesktopWebViews): until Attach gives it its view it keeps its
// layout, its options and the loads asked of it, in order, and answers as a view with no page
// yet (no script result, no history, loading while a load waits). Main thread only: WebKit's
// callbacks run on the main thread while the web views pump its main context.
#pragma once
#include <host/web/KovaHostWebPage.h>
#include <host/web/KovaWebLibrary.h>
#include <functional>
#include <vector>

class KovaWpePage : public KovaHostWebPage {
public:
	/// A page without its view yet: Attach gives it one, or Unavailable says there is none.
	KovaWpePage(Owner* owner, uint64_t id);
	~KovaWpePage() override;

	/// Makes the page's WebKit view in context (not owned: the web views keep it until the
	/// last page is gone) and asks it what was asked of the page so far, in order.
	void Attach(const KovaWebLibrary& library, WebKitWebContext* context);
	/// WebKit cannot start: each load asked, and each to come, fails as a stand-in page's does.
	void Unavailable(const std::string& why);
	/// The page whose view this is, or null once the page went (a script still running may keep
	/// the view). The view holds its page's address from Attach until the page goes: nothing
	/// outside the two keeps it, so no list of pages has to outlive them (a game ended by
	/// exit() destroys its pages from the exit handlers, after the statics made since).
	static KovaWpePage* ForView(const KovaWebLibrary& library, WebKitWebView* view);
	/// Whether a request for the game's file at uri comes from a game page: the page shown is
	/// one of the game's (its load's URL is a game: one), or it is the document of the game:
	/// page a load allowed last is going to (answered once).
	bool ServesGameFile(const std::string& uri);

	// KOVAWebPage
	void Layout(const Rect& page, const Rect* toolbar) override;
	void SetOptions(bool scalesPageToFit, bool allowsInlineMedia, bool mediaNeedsAction) override;
	void LoadRequest(const std::string& url) override;
	void LoadHTML(const std::string& html, const std::string* baseUrl) override;
	void GoBack() override;
	void GoForward() override;
	void Reload() override;
	void StopLoading() override;
	bool CanGoBack() override;
	bool CanGoForward() override;
	bool IsLoading() override;
	/// Waits at most JAVASCRIPT_WAIT for the answer; while an earlier script is unanswered,
	/// gives nothing at once (logged once) until the page answers it. Before a load's page
	/// arrived (in the view's web process, or in a new one since its last ended) gives nothing
	/// at once: there is no page to answer yet.
	bool RunJavaScript(const std::string& script, std::string& result) override;

	/// The longest runJavaScript waits for the page's answer, in seconds; past it the call
	/// answers nothing and the answer, when it comes, is dropped unread.
	static constexpr double JAVASCRIPT_WAIT = 1.0;
	/// How long a page may leave a load asked of it unheard of (no question, no start, no
	/// answer to a script sent while the load waits to start or, once started, for its page
	/// to arrive) before it counts as hung, in seconds.
	static constexpr double HANG_WAIT = 1.0;
	/// The longest result runJavaScript gives, in UTF-16 units (as JavaScript counts a string's
	/// length): the page refuses a longer one (the call gives nothing and logs why), so no
	/// answer, late or not, costs a frame more than copying this much.
	static constexpr size_t RESULT_LIMIT = 16u * 1024 * 1024;
	/// A longer result comes in pieces of at most this many UTF-16 units, each asked and copied
	/// while the wait lasts (the last early enough for the whole answer's copy into the game's
	/// script to end within it too): a call holds the frame no longer than the wait, whatever
	/// the answer's length, and one that would is answered nothing, as a late answer is.
	static constexpr size_t RESULT_PIECE = 256 * 1024;
	/// The script the page is given for a script of the game's: the game's, read as UTF-8 (a
	/// zero byte kept, each byte outside UTF-8 read as U+FFFD), run by the eval of a script
	/// world of the game's own (its globals and built-ins out of the page's reach; the page's
	/// document shared), its result turned into text, checked against RESULT_LIMIT and, past
	/// RESULT_PIECE, held there in pieces (the answer is then their number).
	static std::string PageScript(const std::string& script);
	/// The memory a page's web process may use, in megabytes (checked every
	/// MEMORY_POLL_INTERVAL seconds): past it WebKit ends the process, and the view reports
	/// DID_FAIL_LOAD_WITH_ERROR. A page that grows fast is ended some way past it. WebKit's
	/// check waits for the page's script to return: the web views' KovaPageWatch ends a page
	/// growing within one script, and the page reports it the same way.
	static constexpr unsigned MEMORY_LIMIT_MB = 1024;
	static constexpr double MEMORY_POLL_INTERVAL = 0.25;

	// KovaHostWebPage
	void Decide(Event& event, bool load) override;
	void Drop(Event& event) const override;
	/// True as well for a page that does not answer: nothing waits for it.
	bool IsSettled() override;
	/// A little while after each load of local content begins (the game's files, HTML text,
	/// file:// pages), never for a page from a server.
	double GetSettleBy() const override { return mSettleBy; }
	double GetLastPaint() const override { return mLastPaint; }
	void PointerButton(float x, float y, uint32_t button, bool pressed, uint32_t modifiers) override;
	void PointerMotion(float x, float y, uint32_t modifiers) override;
	void Wheel(float x, float y, float dx, float dy) override;
	void Key(uint32_t keysym, bool pressed, uint32_t modifiers) override;
	bool HasButtonsHeld() const override { return mHeldButtons != 0; }
	/// Ends the web process of a page that left a load waiting unheard of for HANG_WAIT.
	void Tick(double now) override;

	/// Whether the page answers: no script of the game's is left unanswered, and WebKit has
	/// not found its web process unresponsive since the last load's page arrived (a process
	/// still starting on a busy machine is slow, not hung).
	bool IsAnswering();

private:
	struct JavaScriptCall;
	struct Probe;
	/// What the view's frames are sent to. It lives as long as the view's backend, which may
	/// outlast the page (a script still running keeps the view): the page is then null.
	struct Export {
		const KovaWebLibrary* mLibrary;
		wpe_view_backend_exportable_fdo* mExportable = nullptr;  ///< owned
		KovaWpePage* mPage;  ///< null once the page is gone
	};
	const KovaWebLibrary* mLibrary = nullptr;               ///< process-wide; set by Attach
	WebKitWebContext* mContext = nullptr;                   ///< not owned
	/// Owned by the view's backend and freed when WebKit lets it go, after the view: the page
	/// holds the view, so it stays valid while mView is set.
	Export* mExport = nullptr;
	WebKitWebView* mView = nullptr;                         ///< owned (one reference); null until Attach
	std::string mWhy;                  ///< why WebKit cannot start (Unavailable), or ""
	struct WaitingLoad {
		std::string mURL;
		std::function<std::string()> mLoad;
		int mType;
	};
	std::vector<WaitingLoad> mWaitingLoads;  ///< loads asked before Attach, in order
	bool mMediaNeedsAction = true;     ///< the option, applied at Attach
	bool mFailed = false;              ///< the current load failed: WebKit's finish that follows is not reported
	bool mCommitted = false;           ///< a load's page began to arrive: frames show from then on
	bool mUnshownFrame = false;        ///< a frame came before the first load's page arrived (not drawn)
	bool mPaintedSinceStart = false;   ///< a frame came since the last load began
	bool mPaintedSinceFinish = false;  ///< a frame came after it finished (or it failed)
	double mFinishedAt = 0.0;          ///< when the last load ended (steady clock seconds)
	double mSettleBy = 0.0;
	double mLastPaint = 0.0;           ///< when the last frame came (steady clock seconds)
	uint32_t mHeldButtons = 0;         ///< WebKit's button modifiers of the buttons held down
	std::string mAllowedURL;           ///< the navigation allowed last: the URL its start names
	bool mAwaitingStart = false;       ///< a load of the game's was allowed and has not started
	std::string mStartedURL;           ///< the URL the last start named
	bool mProvisional = false;         ///< a load started and its page has not begun to arrive
	std::string mCommittedURL;         ///< the URL of the load whose page the view shows (its page began to arrive)
	std::string mGameRequest;          ///< the game: document a load allowed goes to, until it is asked for
	bool mLoadAsked = false;           ///< a load was asked for and has not started (or failed) yet
	/// The URLs (as WebKit names them) of the loads asked of WebKit that it has not asked about
	/// yet, oldest first: its question about one of them is the game's, any other the page's own.
	std::vector<std::string> mExpected;
	std::vector<std::string> mStopped;  ///< loads stopped before WebKit asked about them (until the next load)
	bool mStartedAsked = false;        ///< the load that started last is the game's (named by what it asked)
	bool mAskedNothing = false;        ///< the load asked last asked nothing of WebKit (a step with nowhere to go)
	/// Asks WebKit for the load asked last (again, in a new web process, when its old one hung);
	/// gives the URL WebKit asks about it by, or "" where it asks nothing.
	std::function<std::string()> mAskAgain;
	std::string mAskedURL;             ///< the URL of the load asked last
	int mAskedType = -1;               ///< the navigation type of the load asked last (back, reload) or -1
	int mRestartType = -1;             ///< the type the load asked again in a new process keeps, or -1
	bool mRestarting = false;          ///< its web process is being ended for a load that waits
	bool mReloadedForMemory = false;   ///< the page was loaded again after its memory limit (once a load)
	bool mUnresponsive = false;        ///< WebKit found the web process unresponsive (and has not found it answering since)
	bool mProcessUp = false;           ///< the last load's page arrived: its process answered (a starting one is slow, not hung)
	bool mPageUp = false;              ///< a load's page arrived since the view, or its last web process, began
	JavaScriptCall* mUnanswered = nullptr;  ///< a script past its wait, still unanswered (its callback frees it)
	bool mUnansweredLogged = false;
	Probe* mProbe = nullptr;           ///< a script sent while a load waits on a page already up, unanswered (its callback frees it)
	double mProbeSince = 0.0;          ///< when the last was sent

	enum Answer { ANSWERED, FAILED, UNANSWERED };
	/// Runs the source in the game's script world of the page, waiting for its answer until
	/// then (steady clock seconds); past it the call is held as unanswered. The answer is text
	/// (text, the caller's to release), or the number of pieces a long one is held in (pieces,
	/// else 0).
	Answer Evaluate(const char* source, double until, GBytes*& text, int& pieces);
	/// A step back or forward in the view's history.
	void Step(bool forward);
	/// Asks a load of the URL: on a page that does not answer, after ending its web process.
	/// type: the navigation type it keeps when it is asked again in a new process, or -1.
	void Ask(const std::string& url, std::function<std::string()> load, int type = -1);
	/// Asks WebKit for the load asked last (mAskAgain) and expects its question.
	void AskWebKit();
	/// The URL as WebKit names it.
	std::string AsWebKitNames(const std::string& url) const;
	/// Whether a load of the game's waits on a page whose process answered before, so that a
	/// script unanswered there means it hangs.
	bool IsWaitedOn() const;
	/// Sends a script to a page already up while a load waits on it, unless one is on its way.
	void Watch();
	/// Ends the web process for the load waiting, which goes on in a new one.
	void Restart();
	/// The page was heard of: the probe, if any, is answered.
	void Heard();
	void DropProbe();
	/// A navigation is about to be decided or was stopped: one of the game's allowed and not
	/// started, or queued undecided, never begins and raises its failure.
	void Replace();
	/// The failure of a load that never began: WebKit's own for a cancelled load.
	Event Cancelled(const std::string& url) const;
	/// Forgets the unanswered script: its answer, if it comes, finds no page.
	void DropUnanswered();
	void Unpainted(const std::string& url);
	/// Asks WebKit to paint the page again.
	void Repaint();
	void Finished(bool failed);
	std::string EngineURL();

	/// Copies a frame WebKit painted into the page's pixels.
	void TakeFrame(wpe_fdo_shm_exported_buffer* buffer);
	static void OnExportShm(void* data, wpe_fdo_shm_exported_buffer* buffer);
	static void OnExportResource(void* data, wl_resource* resource);
	static void OnExportDmabuf(void* data, wpe_view_backend_exportable_fdo_dmabuf_resource* resource);
	static void OnBackendGone(void* data);
	static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
	                               void* data);
	static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, void* data);
	static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error, void* data);
	static void OnProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason, void* data);
	static void OnURIChanged(WebKitWebView* view, GParamSpec* property, void* data);
	static void OnResponsiveChanged(WebKitWebView* view, GParamSpec* property, void* data);
	static void OnJavaScriptDone(GObject* view, GAsyncResult* result, void* data);
	static void OnProbeDone(GObject* view, GAsyncResult* result, void* data);
};
