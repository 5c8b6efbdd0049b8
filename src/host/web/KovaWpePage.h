// KovaWpePage.h: one web page rendered offscreen by WPE WebKit for the desktop's web views.
// WebKit hands each painted frame over in shared memory; the page copies it as RGBA for the
// host to draw as a texture. What WebKit reports (a navigation to decide, a load started,
// finished or failed) is queued; the web views' per-frame update delivers the queue to the
// delegate (KovaDesktopWebViews). A page whose web process stops answering costs the game no
// more than one script's wait: later scripts give nothing at once until it answers, no frame
// waits for it, and a load asked of it ends its process and goes on in a new one. Main thread
// only: WebKit's callbacks run on the main thread while the web views pump its main context.
#pragma once
#include <host/web/KovaHostWebPage.h>
#include <host/web/KovaWebLibrary.h>
#include <functional>

class KovaWpePage : public KovaHostWebPage {
public:
	/// A page in context (not owned: the web views keep it until the last page is gone); its
	/// view is laid out at the page rectangle's size in CSS pixels, given by Layout.
	KovaWpePage(Owner* owner, uint64_t id, const KovaWebLibrary& library, WebKitWebContext* context);
	~KovaWpePage() override;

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
	/// gives nothing at once (logged once) until the page answers it.
	bool RunJavaScript(const std::string& script, std::string& result) override;

	/// The longest runJavaScript waits for the page's answer, in seconds; past it the call
	/// answers nothing and the answer, when it comes, is dropped unread.
	static constexpr double JAVASCRIPT_WAIT = 1.0;
	/// The longest result runJavaScript gives, in UTF-16 units (as JavaScript counts a string's
	/// length): the page refuses a longer one (the call gives nothing and logs why), so no
	/// answer, late or not, costs a frame more than copying this much.
	static constexpr size_t RESULT_LIMIT = 16u * 1024 * 1024;
	/// The script the page is given for a script of the game's: the game's, read as UTF-8 (a
	/// zero byte kept, each byte outside UTF-8 read as U+FFFD), run by the page's eval, its
	/// result turned into text and checked against RESULT_LIMIT in the page.
	static std::string PageScript(const std::string& script);
	/// The memory a page's web process may use, in megabytes (checked every
	/// MEMORY_POLL_INTERVAL seconds): past it WebKit ends the process, and the view reports
	/// DID_FAIL_LOAD_WITH_ERROR. A page that grows fast is ended some way past it.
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

	/// Whether the page answers: no script of the game's is left unanswered, and WebKit has
	/// not found its web process unresponsive since the last load's page arrived (a process
	/// still starting on a busy machine is slow, not hung).
	bool IsAnswering();

private:
	struct JavaScriptCall;
	const KovaWebLibrary& mLibrary;
	WebKitWebContext* mContext;                             ///< not owned
	wpe_view_backend_exportable_fdo* mExportable = nullptr; ///< owned; destroyed when WebKit lets the view backend go
	WebKitWebView* mView = nullptr;                         ///< owned (one reference)
	bool mFailed = false;              ///< the current load failed: WebKit's finish that follows is not reported
	bool mCommitted = false;           ///< a load's page began to arrive: frames show from then on
	bool mPaintedSinceStart = false;   ///< a frame came since the last load began
	bool mPaintedSinceFinish = false;  ///< a frame came after it finished (or it failed)
	double mFinishedAt = 0.0;          ///< when the last load ended (steady clock seconds)
	double mSettleBy = 0.0;
	double mLastPaint = 0.0;           ///< when the last frame came (steady clock seconds)
	uint32_t mHeldButtons = 0;         ///< WebKit's button modifiers of the buttons held down
	std::string mAllowedURL;           ///< the navigation allowed last: the URL its start names
	bool mLoadAsked = false;           ///< a load was asked for and has not started (or failed) yet
	std::function<void()> mAskAgain;   ///< asks the last load again, in a new web process
	std::string mAskedURL;             ///< the URL of the load asked last
	bool mRestarting = false;          ///< its web process is being ended for a load that waits
	bool mUnresponsive = false;        ///< WebKit found the web process unresponsive (and has not found it answering since)
	bool mProcessUp = false;           ///< the last load's page arrived: its process answered (a starting one is slow, not hung)
	JavaScriptCall* mUnanswered = nullptr;  ///< a script past its wait, still unanswered (its callback frees it)
	bool mUnansweredLogged = false;

	enum Answer { ANSWERED, FAILED, UNANSWERED, EVAL_REFUSED };
	/// Runs the source in the page, waiting for its answer until then (steady clock seconds);
	/// past it the call is held as unanswered.
	Answer Evaluate(const std::string& source, double until, std::string& result);
	/// Asks a load of the URL: on a page that does not answer, after ending its web process.
	void Ask(const std::string& url, std::function<void()> load);
	/// Forgets the unanswered script: its answer, if it comes, finds no page.
	void DropUnanswered();
	void Unpainted(const std::string& url);
	void Finished(bool failed);
	std::string EngineURL();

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
};
