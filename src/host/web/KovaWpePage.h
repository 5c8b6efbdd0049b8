// KovaWpePage.h: one web page rendered offscreen by WPE WebKit for the desktop's web views.
// WebKit hands each painted frame over in shared memory; the page copies it as RGBA for the
// host to draw as a texture. What WebKit reports (a navigation to decide, a load started,
// finished or failed) is queued, never passed on from inside WebKit's callbacks: the web
// views' per-frame update delivers the queue to the delegate (KovaDesktopWebViews). Main
// thread only: WebKit's callbacks run on the main thread while the web views pump its main
// context.
#pragma once
#include <platform/services/KOVAWebPage.h>
#include <host/web/KovaWebLibrary.h>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class KovaWpePage : public KOVAWebPage {
public:
	/// What the page reports, in the order WebKit reported it.
	struct Event {
		enum Kind { SHOULD_START, STARTED, FINISHED, FAILED } mKind = STARTED;
		Event() = default;
		explicit Event(Kind kind) : mKind(kind) {}
		std::string mText;  ///< SHOULD_START: the URL; FAILED: the error as a JSON object
		int mNavigationType = NAVIGATION_OTHER;
		/// SHOULD_START: WebKit's decision, held (one reference) until the delegate answers;
		/// a new-window request's is ignored and, when allowed, the URL loads in this page.
		WebKitPolicyDecision* mDecision = nullptr;
		bool mNewWindow = false;
	};

	/// A page in context (not owned: the web views keep it until the last page is gone); its
	/// view is laid out at the page rectangle's size in CSS pixels, given by Layout.
	KovaWpePage(const KovaWebLibrary& library, WebKitWebContext* context);
	~KovaWpePage() override;
	KovaWpePage(const KovaWpePage&) = delete;
	KovaWpePage& operator=(const KovaWpePage&) = delete;

	// KOVAWebPage
	void SetDelegate(Delegate* delegate) override { mDelegate = delegate; }
	void Layout(const Rect& page, const Rect* toolbar) override;
	void SetHidden(bool pageHidden, bool toolbarHidden) override;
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
	std::string CurrentURL() override;
	bool RunJavaScript(const std::string& script, std::string& result) override;

	/// The URL scheme through which pages read the game's files (its folder and mounted
	/// archives, through the engine's file layer): "game:///help/index.html".
	static const char* const GAME_SCHEME;
	/// The URL a request loads: "" is about:blank; a path relative to the game's folder goes
	/// through GAME_SCHEME and an absolute path is a file:// URL, each with its query and
	/// fragment kept; anything with a scheme is left as it is. Control bytes (a zero byte
	/// included) are %-escaped, so the URL names the whole text given.
	static std::string URLOfRequest(const std::string& url);

	/// The longest runJavaScript waits for the page's answer, in seconds; past it the call
	/// answers nothing and the answer, when it comes, is dropped.
	static constexpr double JAVASCRIPT_WAIT = 1.0;

	Delegate* GetDelegate() const { return mDelegate; }
	/// The oldest queued event, taken off the queue; false when there is none.
	bool TakeEvent(Event& event);
	/// Answers a navigation to decide (the event's decision is released).
	void Decide(Event& event, bool load);
	/// Releases a queued decision unused (the page or its delegate went).
	void Drop(Event& event) const;

	const Rect& GetPageRect() const { return mPageRect; }
	bool HasToolbar() const { return mHasToolbar; }
	const Rect& GetToolbarRect() const { return mToolbarRect; }
	bool IsPageHidden() const { return mPageHidden; }
	bool IsToolbarHidden() const { return mToolbarHidden; }
	/// The last painted frame: width x height RGBA pixels, top row first (empty before the first
	/// paint), and a serial that changes with each paint (0 before the first).
	const std::vector<uint8_t>& GetPixels() const { return mPixels; }
	uint32_t GetPixelWidth() const { return mPixelWidth; }
	uint32_t GetPixelHeight() const { return mPixelHeight; }
	uint64_t GetSerial() const { return mSerial; }
	/// Whether the page has nothing on its way: no event queued, no load going on, and its
	/// last load painted.
	bool IsSettled();
	/// Seconds (on the steady clock) until which a frame update may wait for the page to
	/// settle: a little while after each load of local content begins (the game's files,
	/// HTML text, file:// pages), never for a page from a server.
	double GetSettleBy() const { return mSettleBy; }

	/// Input in the page's own CSS pixels from its top-left corner.
	void PointerButton(float x, float y, uint32_t button, bool pressed, uint32_t modifiers);
	void PointerMotion(float x, float y, uint32_t modifiers);
	void Wheel(float x, float y, float dx, float dy);
	void Key(uint32_t keysym, bool pressed, uint32_t modifiers);
	bool HasButtonsHeld() const { return mHeldButtons != 0; }

private:
	const KovaWebLibrary& mLibrary;
	WebKitWebContext* mContext;                           ///< not owned
	wpe_view_backend_exportable_fdo* mExportable = nullptr; ///< owned; destroyed when WebKit lets the view backend go
	WebKitWebView* mView = nullptr;                        ///< owned (one reference)
	Delegate* mDelegate = nullptr;                         ///< not owned; KOVAWebViewIOS clears it before it goes
	std::deque<Event> mEvents;
	Rect mPageRect = {0, 0, 0, 0};
	Rect mToolbarRect = {0, 0, 0, 0};
	bool mHasToolbar = false;
	bool mPageHidden = false, mToolbarHidden = true;
	bool mFailed = false;            ///< the current load failed: WebKit's finish that follows is not reported
	bool mPaintedSinceStart = false;   ///< a frame came since the last load began
	bool mPaintedSinceFinish = false;  ///< a frame came after it finished (or it failed)
	double mFinishedAt = 0.0;          ///< when the last load ended (steady clock seconds)
	double mSettleBy = 0.0;
	std::vector<uint8_t> mPixels;
	uint32_t mPixelWidth = 0, mPixelHeight = 0;
	uint64_t mSerial = 0;  ///< 0 until WebKit's first frame, then unique among all pages
	uint32_t mHeldButtons = 0;  ///< WebKit's button modifiers of the buttons held down

	void Queue(Event event);
	void Unpainted(const std::string& url);
	void Finished(bool failed);

	static void OnExportShm(void* data, wpe_fdo_shm_exported_buffer* buffer);
	static void OnExportResource(void* data, wl_resource* resource);
	static void OnExportDmabuf(void* data, wpe_view_backend_exportable_fdo_dmabuf_resource* resource);
	static void OnBackendGone(void* data);
	static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
	                               void* data);
	static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, void* data);
	static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error, void* data);
	static void OnProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason, void* data);
};
