// KovaWpePage.cpp: the page's WebKit view, its frames, its queued reports, a page that stops
// answering, and its input.
#include <host/web/KovaWpePage.h>
#include <host/app/KovaSystemLog.h>
#include <host/web/KovaStandInPage.h>
#include <host/web/KovaPageWatch.h>
#include <host/web/KovaWebMedia.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// How long a frame update may wait for a page to load and paint, from the start of its load.
constexpr double kSettleTime = 5.0;
// How long after a load finished a frame painted during it stands for the page.
constexpr double kLastPaintTime = 0.1;
// The least time between the scripts sent to see whether a page a load waits on answers.
constexpr double kProbeSpacing = 0.1;
// The domain of the failures the page itself reports about its web process.
constexpr const char* kProcessDomain = "WebKitWebProcess";
// WebKit's code for a load it refuses for its port (WebKitPolicyError's "cannot use restricted
// port"), and the page it shows then.
constexpr int kRestrictedPort = 103;
constexpr const char* kEmptyPage = "about:blank";
// The script world the game's scripts run in: its own globals and built-ins, which the page's
// scripts cannot reach (they share the page's document with it).
constexpr const char* kWorld = "kova";
// Where the world holds the pieces of a long answer not yet taken.
constexpr const char* kPieces = "kovaAnswerPieces";

// The script that takes the next piece of a long answer from the world.
const std::string& NextPiece() {
	static const std::string sScript = std::string("(function () { var pieces = ") + kPieces +
	                                   "; var piece = pieces ? pieces.shift() : null; if (!pieces || !pieces.length) " +
	                                   kPieces + " = null; return piece; })()";
	return sScript;
}

double Now() {
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// WebKit's navigation types are the ones scripts know, in the same order.
int NavigationType(WebKitNavigationType type) {
	switch (type) {
		case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return KOVAWebPage::NAVIGATION_LINK_CLICKED;
		case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return KOVAWebPage::NAVIGATION_FORM_SUBMIT;
		case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return KOVAWebPage::NAVIGATION_BACK_FORWARD;
		case WEBKIT_NAVIGATION_TYPE_RELOAD: return KOVAWebPage::NAVIGATION_RELOAD;
		case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return KOVAWebPage::NAVIGATION_FORM_RESUBMIT;
		case WEBKIT_NAVIGATION_TYPE_OTHER: break;
	}
	return KOVAWebPage::NAVIGATION_OTHER;
}

} // namespace

namespace {

// The key under which a view holds its page (see ForView).
constexpr const char* kPageKey = "kova-page";

bool IsGameURL(const std::string& url) {
	std::string prefix = std::string(KovaHostWebPage::GAME_SCHEME) + ":";
	return url.compare(0, prefix.size(), prefix) == 0;
}

std::string WithoutFragment(const std::string& url) {
	return url.substr(0, url.find('#'));
}

} // namespace

KovaWpePage::KovaWpePage(Owner* owner, uint64_t id) : KovaHostWebPage(owner, id) {
}

void KovaWpePage::Attach(const KovaWebLibrary& library, WebKitWebContext* context) {
	if (mView || !mWhy.empty()) return;
	mLibrary = &library;
	mContext = context;
	static const wpe_view_backend_exportable_fdo_client kClient = {OnExportResource, OnExportDmabuf, OnExportShm,
	                                                               nullptr, nullptr};
	mExport = new Export{mLibrary, nullptr, this};
	mExport->mExportable = mLibrary->wpe_view_backend_exportable_fdo_create(&kClient, mExport, 1, 1);
	wpe_view_backend* backend = mLibrary->wpe_view_backend_exportable_fdo_get_view_backend(mExport->mExportable);
	WebKitWebViewBackend* viewBackend = mLibrary->webkit_web_view_backend_new(backend, OnBackendGone, mExport);
	mView = mLibrary->webkit_web_view_new_with_context(viewBackend, mContext);
	mLibrary->g_object_set_data(reinterpret_cast<GObject*>(mView), kPageKey, this);
	// A page is visible and focused as far as WebKit knows: the host decides what is drawn.
	mLibrary->wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible |
	                                                           wpe_view_activity_state_focused |
	                                                           wpe_view_activity_state_in_window);
	WebKitSettings* settings = mLibrary->webkit_web_view_get_settings(mView);
	// A page read from a file reaches no other file and no other origin by script.
	mLibrary->webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
	mLibrary->webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
	mLibrary->webkit_settings_set_media_playback_requires_user_gesture(settings, mMediaNeedsAction);
	// Without the GStreamer plugins WebKit builds its players from, a media source (or a sound
	// context's output) would end the page's process: the page has no players, and its media
	// fail.
	if (!KovaWebMedia::Missing().empty()) {
		mLibrary->webkit_settings_set_enable_media(settings, FALSE);
		mLibrary->webkit_settings_set_enable_webaudio(settings, FALSE);
		// Audio makes a player whatever the settings say: each frame's page starts without it.
		WebKitUserScript* script = mLibrary->webkit_user_script_new(
		    "delete window.Audio;", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
		    nullptr, nullptr);
		mLibrary->webkit_user_content_manager_add_script(mLibrary->webkit_web_view_get_user_content_manager(mView), script);
		mLibrary->webkit_user_script_unref(script);
	}
	mLibrary->Connect(mView, "decide-policy", (void (*)())OnDecidePolicy, this);
	mLibrary->Connect(mView, "load-changed", (void (*)())OnLoadChanged, this);
	mLibrary->Connect(mView, "load-failed", (void (*)())OnLoadFailed, this);
	mLibrary->Connect(mView, "web-process-terminated", (void (*)())OnProcessEnded, this);
	mLibrary->Connect(mView, "notify::uri", (void (*)())OnURIChanged, this);
	mLibrary->Connect(mView, "notify::is-web-process-responsive", (void (*)())OnResponsiveChanged, this);
	Layout(GetPageRect(), HasToolbar() ? &GetToolbarRect() : nullptr);
	// What was asked meanwhile, in order: a load replaced by a later one raises its failure.
	std::vector<WaitingLoad> loads;
	loads.swap(mWaitingLoads);
	for (WaitingLoad& load : loads) Ask(load.mURL, std::move(load.mLoad), load.mType);
}

void KovaWpePage::Unavailable(const std::string& why) {
	if (mView) return;
	mWhy = why;
	// Each load asked fails as a stand-in page's loads do.
	std::vector<WaitingLoad> loads;
	loads.swap(mWaitingLoads);
	for (WaitingLoad& load : loads) Queue(KovaStandInPage::Failure(load.mURL, mWhy));
	mLoadAsked = false;
	mSettleBy = 0.0;
}

KovaWpePage* KovaWpePage::ForView(const KovaWebLibrary& library, WebKitWebView* view) {
	return static_cast<KovaWpePage*>(library.g_object_get_data(reinterpret_cast<GObject*>(view), kPageKey));
}

bool KovaWpePage::ServesGameFile(const std::string& uri) {
	// The page shown is the game's: its files are its own.
	if (IsGameURL(mCommittedURL)) return true;
	// The document of the game page being loaded, asked for once (the page still shown, a web
	// page perhaps, may not read it meanwhile).
	if (!mGameRequest.empty() && WithoutFragment(uri) == mGameRequest) {
		mGameRequest.clear();
		return true;
	}
	return false;
}

KovaWpePage::~KovaWpePage() {
	if (!mView) return;
	mLibrary->g_object_set_data(reinterpret_cast<GObject*>(mView), kPageKey, nullptr);
	for (Event& event : mEvents) Drop(event);
	// Nothing of WebKit's reaches this page any more; the view goes with its last reference
	// (a script still running holds one until it answers) and takes its web process along.
	mExport->mPage = nullptr;
	mLibrary->g_signal_handlers_disconnect_matched(mView, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
	mLibrary->webkit_web_view_stop_loading(mView);
	// The page's process is ended with it, not asked to end: one still starting as the game
	// ends (its pages go from the exit handlers) would find the view's display gone and abort
	// loudly ("Failed to bind wl_compositor", "... wpe_bridge"). It serves this view alone.
	mLibrary->webkit_web_view_terminate_web_process(mView);
	mLibrary->g_object_unref(mView);
	DropUnanswered();
	DropProbe();
}

void KovaWpePage::Layout(const Rect& page, const Rect* toolbar) {
	KovaHostWebPage::Layout(page, toolbar);
	if (!mView) return;
	wpe_view_backend* backend = mLibrary->wpe_view_backend_exportable_fdo_get_view_backend(mExport->mExportable);
	mLibrary->wpe_view_backend_dispatch_set_size(backend, (uint32_t)std::max(page.mWidth, 1),
	                                             (uint32_t)std::max(page.mHeight, 1));
}

void KovaWpePage::SetOptions(bool scalesPageToFit, bool allowsInlineMedia, bool mediaNeedsAction) {
	// WebKit lays a page out at the view's width whatever it asks for, and plays media inside
	// the page always: those two are kept by the web view object alone.
	(void)scalesPageToFit;
	(void)allowsInlineMedia;
	mMediaNeedsAction = mediaNeedsAction;
	if (!mView) return;
	WebKitSettings* settings = mLibrary->webkit_web_view_get_settings(mView);
	mLibrary->webkit_settings_set_media_playback_requires_user_gesture(settings, mediaNeedsAction);
}

void KovaWpePage::LoadRequest(const std::string& url) {
	std::string target = URLOfRequest(url);
	Unpainted(target);
	Ask(target, [this, target] {
		mLibrary->webkit_web_view_load_uri(mView, target.c_str());
		return AsWebKitNames(target);
	});
}

void KovaWpePage::LoadHTML(const std::string& html, const std::string* baseUrl) {
	std::string base = baseUrl ? URLOfRequest(*baseUrl) : std::string();
	bool hasBase = baseUrl != nullptr;
	Unpainted(std::string());
	Ask(hasBase ? base : "about:blank", [this, html, base, hasBase] {
		// As bytes of UTF-8: the text is read whole, zero bytes too.
		GBytes* bytes = mLibrary->g_bytes_new(html.data(), html.size());
		mLibrary->webkit_web_view_load_bytes(mView, bytes, "text/html", "UTF-8", hasBase ? base.c_str() : nullptr);
		mLibrary->g_bytes_unref(bytes);
		return hasBase ? AsWebKitNames(base) : std::string("about:blank");
	});
}

// A view with no page yet has no history and nothing to load again.
void KovaWpePage::GoBack() { Step(false); }

void KovaWpePage::GoForward() { Step(true); }

void KovaWpePage::Step(bool forward) {
	if (!mView) return;
	Unpainted(EngineURL());
	// The page to step to is taken now: a step asked again in a new process (the old one hung
	// after WebKit had begun it and moved its history) goes to the same page, not one further.
	WebKitBackForwardList* list = mLibrary->webkit_web_view_get_back_forward_list(mView);
	WebKitBackForwardListItem* item = forward ? mLibrary->webkit_back_forward_list_get_forward_item(list)
	                                          : mLibrary->webkit_back_forward_list_get_back_item(list);
	if (!item) {
		// Nowhere to step to: WebKit's own step, which does nothing, as before. Asked again in
		// a new process (the old one hung; mRestartType is set meanwhile), the page it showed
		// loads again there, a reload, so the view is not left without a page.
		Ask(EngineURL(), [this, forward] {
			if (mRestartType < 0) {
				if (forward) mLibrary->webkit_web_view_go_forward(mView);
				else mLibrary->webkit_web_view_go_back(mView);
				return std::string();
			}
			std::string shown = EngineURL();
			mRestartType = NAVIGATION_RELOAD;
			mLibrary->webkit_web_view_reload(mView);
			return shown;
		}, NAVIGATION_BACK_FORWARD);
		return;
	}
	const KovaWebLibrary* library = mLibrary;
	// One reference, held while the step may be asked again.
	std::shared_ptr<WebKitBackForwardListItem> held(
	    static_cast<WebKitBackForwardListItem*>((library->g_object_ref)(item)),
	    [library](WebKitBackForwardListItem* kept) { (library->g_object_unref)(kept); });
	Ask(EngineURL(), [this, held] {
		mLibrary->webkit_web_view_go_to_back_forward_list_item(mView, held.get());
		const char* uri = mLibrary->webkit_back_forward_list_item_get_uri(held.get());
		return std::string(uri ? uri : "");
	}, NAVIGATION_BACK_FORWARD);
}

void KovaWpePage::Reload() {
	if (!mView) return;
	Unpainted(EngineURL());
	Ask(EngineURL(), [this] {
		std::string shown = EngineURL();
		mLibrary->webkit_web_view_reload(mView);
		return shown;
	}, NAVIGATION_RELOAD);
}

void KovaWpePage::StopLoading() {
	if (!mView) {
		// Nothing was asked of WebKit yet: the loads waiting end here, each with its failure.
		std::vector<WaitingLoad> loads;
		loads.swap(mWaitingLoads);
		for (const WaitingLoad& load : loads) Queue(Cancelled(load.mURL));
		if (!loads.empty()) Finished(true);
		mLoadAsked = false;
		return;
	}
	// A load allowed that has not begun, or one still to be decided, never will.
	bool asking = mLoadAsked && !mAwaitingStart;
	for (const Event& event : mEvents) asking = asking && !(event.mKind == Event::SHOULD_START && event.mAsked);
	Replace();
	if (asking) {
		// Asked, and not yet asked about: WebKit drops it, its question perhaps still to come
		// (refused then, without a word).
		if (mExpected.empty()) mExpected.push_back(mAskedURL);
		for (const std::string& url : mExpected) Queue(Cancelled(url));
		mStopped.swap(mExpected);
		mExpected.clear();
		Finished(true);
	}
	// No load asked waits any more (one allowed and not begun, or still to be decided, fails).
	mLoadAsked = false;
	mLibrary->webkit_web_view_stop_loading(mView);
}

bool KovaWpePage::CanGoBack() {
	return mView && mLibrary->webkit_web_view_can_go_back(mView);
}

bool KovaWpePage::CanGoForward() {
	return mView && mLibrary->webkit_web_view_can_go_forward(mView);
}

bool KovaWpePage::IsLoading() {
	if (!mView) return !mWaitingLoads.empty();
	return mLibrary->webkit_web_view_is_loading(mView);
}

std::string KovaWpePage::EngineURL() {
	const char* uri = mView ? mLibrary->webkit_web_view_get_uri(mView) : nullptr;
	return uri ? uri : "";
}

KovaHostWebPage::Event KovaWpePage::Cancelled(const std::string& url) const {
	Event failed{Event::FAILED, url};
	failed.mError = ErrorJson("WebKitNetworkError", 302, "Load request cancelled", url);
	failed.mNeverBegan = true;
	return failed;
}

void KovaWpePage::Replace() {
	for (Event& event : mEvents) {
		if (event.mKind == Event::SHOULD_START && event.mDecision && event.mAsked) event.mReplaced = true;
	}
	if (mAwaitingStart) {
		mAwaitingStart = false;
		mGameRequest.clear();
		Queue(Cancelled(mAllowedURL));
		Finished(true);
		mAllowedURL.clear();
	}
}

//----------------------------------------------------------------//
// A page that stops answering

bool KovaWpePage::IsAnswering() {
	return !mUnanswered && !(mUnresponsive && mProcessUp);
}

struct KovaWpePage::Probe {
	KovaWpePage* mPage;  ///< the page, while it waits for the answer; then null
};

void KovaWpePage::Ask(const std::string& url, std::function<std::string()> load, int type) {
	if (!mView) {
		if (!mWhy.empty()) {
			Queue(KovaStandInPage::Failure(url, mWhy));
		} else {
			mWaitingLoads.push_back({url, std::move(load), type});
			mLoadAsked = true;
		}
		return;
	}
	mAskedURL = url;
	mAskedType = type;
	mStopped.clear();
	mAskAgain = std::move(load);
	mLoadAsked = true;
	mAskedNothing = false;
	mReloadedForMemory = false;
	if (!IsAnswering()) {
		// Its web process would not start the load: it is ended first (the load's failure
		// says so), and the load is asked of a new one as WebKit reports the end.
		Restart();
		return;
	}
	AskWebKit();
	Watch();
}

bool KovaWpePage::IsWaitedOn() const {
	// Asked of a process whose page arrived, and not started; or started there, its page not
	// arrived yet. A process still starting (the view's first, or one since its last ended) is
	// slow, not hung. A load that leaves the page for another site starts in a new process; the
	// page left, which scripts still reach, answers for it until its page arrives.
	return (mLoadAsked && mProcessUp) || (mProvisional && mStartedAsked && mPageUp);
}

void KovaWpePage::Watch() {
	// A page already up answers a script at once unless it hangs: one sent while a load waits
	// to be asked about, to start or for its page to arrive finds a hang before WebKit does (it
	// waits seconds for its process), whenever it begins: before the question, between it and
	// the start, or after the start.
	if (mProbe || !IsWaitedOn() || mRestarting) return;
	double now = Now();
	if (now < mProbeSince + kProbeSpacing) return;
	mProbe = new Probe{this};
	mProbeSince = now;
	mLibrary->webkit_web_view_run_javascript(mView, "0", nullptr, OnProbeDone, mProbe);
}

void KovaWpePage::AskWebKit() {
	// The question about it is known by the URL it names from the page's own, its frames'
	// included.
	std::string url = mAskAgain();
	if (!url.empty()) mExpected.push_back(url);
	mAskedNothing = url.empty();
}

std::string KovaWpePage::AsWebKitNames(const std::string& url) const {
	// As WebKit reads it (its scheme and host in small letters, an empty path made "/", ...).
	WebKitURIRequest* request = mLibrary->webkit_uri_request_new(url.c_str());
	const char* uri = mLibrary->webkit_uri_request_get_uri(request);
	std::string named = uri ? uri : url;
	mLibrary->g_object_unref(request);
	return named;
}

void KovaWpePage::Restart() {
	if (mRestarting) return;
	mRestarting = true;
	DropProbe();
	mLibrary->webkit_web_view_terminate_web_process(mView);
}

void KovaWpePage::OnProbeDone(GObject* view, GAsyncResult* result, void* data) {
	auto* probe = static_cast<Probe*>(data);
	std::string why;
	const KovaWebLibrary& library = *KovaWebLibrary::Get(why);  // loaded for good before any page
	GError* error = nullptr;
	WebKitJavascriptResult* answer =
	    library.webkit_web_view_run_javascript_finish(reinterpret_cast<WebKitWebView*>(view), result, &error);
	if (answer) library.webkit_javascript_result_unref(answer);
	if (error) library.g_error_free(error);
	if (probe->mPage) probe->mPage->Heard();
	delete probe;
}

void KovaWpePage::DropProbe() {
	// Its answer, if it comes, finds no page.
	if (mProbe) mProbe->mPage = nullptr;
	mProbe = nullptr;
}

void KovaWpePage::Heard() {
	DropProbe();
	// A step with nowhere to go asked nothing of WebKit: once the page is heard of (it does
	// not hang), no load waits.
	if (mAskedNothing) mLoadAsked = false;
}

void KovaWpePage::Tick(double now) {
	// Nothing heard of the page for a while as a load waits on it: it hangs. Heard of, and the
	// load still waiting, it is asked again.
	if (mProbe && IsWaitedOn() && !mRestarting && now > mProbeSince + HANG_WAIT) Restart();
	Watch();
}

void KovaWpePage::OnResponsiveChanged(WebKitWebView*, GParamSpec*, void* data) {
	auto* page = static_cast<KovaWpePage*>(data);
	page->mUnresponsive = !page->mLibrary->webkit_web_view_get_is_web_process_responsive(page->mView);
	// WebKit found the web process unresponsive while a load waits for it: the load goes on
	// in a new one. (A page that hangs with no load asked is left as it is.)
	if (page->mUnresponsive && page->IsWaitedOn()) page->Restart();
}

struct KovaWpePage::JavaScriptCall {
	JavaScriptCall(KovaWpePage* page, const KovaWebLibrary& library)
		: mPage(page), mLibrary(library), mCancel(library.g_cancellable_new()) {}
	~JavaScriptCall() {
		if (mText) mLibrary.g_bytes_unref(mText);
		mLibrary.g_object_unref(mCancel);
	}
	JavaScriptCall(const JavaScriptCall&) = delete;
	JavaScriptCall& operator=(const JavaScriptCall&) = delete;
	KovaWpePage* mPage;      ///< the page, while it waits or holds the call as unanswered; then null
	const KovaWebLibrary& mLibrary;
	/// Owned. Cancelled once nothing waits for the answer: WebKit then drops the answer when it
	/// comes, unread (reading a large one into a string took seconds of a frame).
	GCancellable* mCancel;
	bool mDone = false;
	bool mHasResult = false;
	GBytes* mText = nullptr;  ///< owned: the answer's text, read as WebKit gives it (copied once, where it goes)
	int mPieces = 0;         ///< the answer is held in the world in this many pieces (its text comes by them)
	std::string mError;
};

void KovaWpePage::OnJavaScriptDone(GObject* view, GAsyncResult* result, void* data) {
	auto* call = static_cast<JavaScriptCall*>(data);
	std::string why;
	const KovaWebLibrary& library = *KovaWebLibrary::Get(why);  // loaded for good before any page
	GError* error = nullptr;
	WebKitJavascriptResult* answer =
	    library.webkit_web_view_run_javascript_in_world_finish(reinterpret_cast<WebKitWebView*>(view), result, &error);
	if (answer) {
		JSCValue* value = library.webkit_javascript_result_get_js_value(answer);
		if (library.jsc_value_is_string(value)) {
			// As bytes: a result holding a zero byte keeps what follows it.
			call->mText = library.jsc_value_to_string_as_bytes(value);
			call->mHasResult = call->mText != nullptr;
		} else if (library.jsc_value_is_number(value)) {
			call->mPieces = library.jsc_value_to_int32(value);
			call->mHasResult = call->mPieces > 0;
		}
		library.webkit_javascript_result_unref(answer);
	} else if (!library.g_cancellable_is_cancelled(call->mCancel)) {
		call->mError = error && error->message ? error->message : "the script failed";
	}
	if (error) library.g_error_free(error);
	call->mDone = true;
	KovaWpePage* page = call->mPage;
	if (page && page->mUnanswered != call) return;  // its caller is still waiting and frees it
	// An answer after the wait: dropped, and the page answers again.
	if (page) {
		page->mUnanswered = nullptr;
		page->mUnansweredLogged = false;
	}
	if (!call->mError.empty()) KovaSystemLog("kova: runJavaScript: %s", call->mError.c_str());
	delete call;
}

void KovaWpePage::DropUnanswered() {
	// Its answer, if it comes, finds no page, and is not read.
	if (mUnanswered) {
		mUnanswered->mPage = nullptr;
		mLibrary->g_cancellable_cancel(mUnanswered->mCancel);
	}
	mUnanswered = nullptr;
}

bool KovaWpePage::RunJavaScript(const std::string& script, std::string& result) {
	// No page yet (or none since its process ended): a process still starting, slowly on a
	// busy machine, is not waited for, nor taken for a hung one.
	if (!mView || !mPageUp) return false;
	if (mUnanswered) {
		if (!mUnansweredLogged) {
			KovaSystemLog("kova: runJavaScript: the page has not answered an earlier script; scripts give nothing at "
			              "once until it does");
			mUnansweredLogged = true;
		}
		return false;
	}
	double until = Now() + JAVASCRIPT_WAIT;
	GBytes* text = nullptr;
	int pieces = 0;
	if (Evaluate(PageScript(script).c_str(), until, text, pieces) != ANSWERED) return false;
	// The text as WebKit gives it, copied once, into the result; the time copies take is kept.
	double copying = 0.0;
	auto take = [this, &result, &copying](GBytes* piece) {
		double from = Now();
		gsize length = 0;
		const auto* bytes = static_cast<const char*>(mLibrary->g_bytes_get_data(piece, &length));
		if (bytes) result.append(bytes, length);
		mLibrary->g_bytes_unref(piece);
		copying += Now() - from;
	};
	result.clear();
	if (text) take(text);
	// A long answer comes a piece at a time, each asked while the wait lasts and copied as it
	// comes, so the call holds the frame no longer than the wait, whatever the answer's length:
	// the last piece is waited for until the wait's end less the time the whole answer's copy
	// into the game's script takes, at the pace its pieces were copied. The room its text may
	// take (UTF-8 bytes for UTF-16 units) is reserved first: what is not written is never touched.
	if (pieces > 0) result.reserve((size_t)pieces * RESULT_PIECE * 3);
	for (int i = 0; i < pieces; ++i) {
		int more = 0;
		text = nullptr;
		double copy = i == 0 ? 0.0 : copying * (double)pieces / (double)i;
		Answer answer = Evaluate(NextPiece().c_str(), until - copy, text, more);
		if (text) take(text);
		if (answer != ANSWERED || more != 0) {
			// What the world still holds of it goes (after the piece asked, if it is late).
			std::string drop = std::string(kPieces) + " = null";
			mLibrary->webkit_web_view_run_javascript_in_world(mView, drop.c_str(), kWorld, nullptr, nullptr, nullptr);
			result.clear();
			return false;
		}
	}
	return true;
}

KovaWpePage::Answer KovaWpePage::Evaluate(const char* source, double until, GBytes*& text, int& pieces) {
	auto* call = new JavaScriptCall(this, *mLibrary);
	mLibrary->webkit_web_view_run_javascript_in_world(mView, source, kWorld, call->mCancel, OnJavaScriptDone, call);
	// WebKit answers through the main context: pumped here, within the bound, so a page that
	// never answers costs at most the bound. Whatever else WebKit reports meanwhile is queued.
	GMainContext* context = mLibrary->g_main_context_default();
	while (!call->mDone && Now() < until) {
		if (!mLibrary->g_main_context_iteration(context, FALSE)) std::this_thread::sleep_for(std::chrono::microseconds(500));
	}
	if (!call->mDone) {
		KovaSystemLog("kova: runJavaScript: no answer within %.1f s", JAVASCRIPT_WAIT);
		// The answer, when it comes, is dropped unread.
		mLibrary->g_cancellable_cancel(call->mCancel);
		mUnanswered = call;
		mUnansweredLogged = false;
		return UNANSWERED;
	}
	Answer answer = call->mHasResult ? ANSWERED : FAILED;
	text = call->mText;
	call->mText = nullptr;
	pieces = call->mPieces;
	if (!call->mError.empty()) KovaSystemLog("kova: runJavaScript: %s", call->mError.c_str());
	delete call;
	return answer;
}

std::string KovaWpePage::PageScript(const std::string& script) {
	// The script as a string literal of ASCII: each character but printable ASCII escaped as
	// \uXXXX (a pair of them past U+FFFF), each byte that is not part of UTF-8 as U+FFFD.
	// WebKit would take the script as a C string of UTF-8, cut at a zero byte and not run at
	// all with a stray byte.
	std::string literal = "\"";
	auto escape = [&literal](uint32_t unit) {
		static const char kHex[] = "0123456789abcdef";
		literal += "\\u";
		for (int shift = 12; shift >= 0; shift -= 4) literal += kHex[(unit >> shift) & 15];
	};
	const auto* bytes = reinterpret_cast<const unsigned char*>(script.data());
	size_t size = script.size();
	for (size_t i = 0; i < size;) {
		unsigned char lead = bytes[i];
		if (lead >= 0x20 && lead < 0x7f && lead != '"' && lead != '\\') {
			literal += (char)lead;
			++i;
			continue;
		}
		uint32_t code = 0xfffd;
		size_t length = 1;
		// The bytes that follow a lead byte (4: it leads nothing).
		size_t need = lead < 0x80 ? 0 : lead < 0xc2 ? 4 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : lead < 0xf5 ? 3 : 4;
		if (need == 0) {
			code = lead;
		} else if (need < 4) {
			uint32_t value = lead & (0x3fu >> need);
			size_t k = 1;
			for (; k <= need && i + k < size && (bytes[i + k] & 0xc0) == 0x80; ++k) {
				value = (value << 6) | (bytes[i + k] & 0x3f);
			}
			// Whole, in its shortest form, and no surrogate.
			static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
			if (k == need + 1 && value >= kSmallest[need] && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff)) {
				code = value;
				length = need + 1;
			}
		}
		if (code >= 0x10000) {
			escape(0xd800 + ((code - 0x10000) >> 10));
			escape(0xdc00 + ((code - 0x10000) & 0x3ff));
		} else {
			escape(code);
		}
		i += length;
	}
	literal += '"';
	// Run by the world's own eval, out of the page's reach (its var and function declarations
	// are the world's, kept while the document lasts); the result is turned into text there,
	// one too large to carry is refused there, and a long one is cut into pieces there, before
	// any costs this process a copy. A piece ends before a surrogate pair, never inside one.
	char numbers[96];
	snprintf(numbers, sizeof(numbers), "var limit = %zu, piece = %zu;", RESULT_LIMIT, RESULT_PIECE);
	return std::string("(function () { ") + numbers + " " + kPieces + " = null; var value = String((0, eval)(" +
	       literal + ")); if (value.length > limit) throw new RangeError('the result is ' + value.length + "
	       "' characters long, more than the ' + limit + ' runJavaScript gives'); if (value.length <= piece) return "
	       "value; var pieces = []; for (var at = 0; at < value.length;) { var end = Math.min(at + piece, "
	       "value.length), unit = value.charCodeAt(end - 1); if (end < value.length && unit >= 0xd800 && unit < "
	       "0xdc00) end--; pieces.push(value.slice(at, end)); at = end; } " +
	       kPieces + " = pieces; return pieces.length; })()";
}

//----------------------------------------------------------------//
// Reports

void KovaWpePage::Decide(Event& event, bool load) {
	if (!event.mDecision) return;
	if (load && event.mNewWindow) {
		// The page opens no windows: what it would open there loads here.
		mLibrary->webkit_policy_decision_ignore(event.mDecision);
		mLoadAsked = true;
		mLibrary->webkit_web_view_load_uri(mView, event.mURL.c_str());
		mExpected.push_back(event.mURL);
	} else if (load && event.mReplaced) {
		// A later navigation replaced it before it was decided: it never begins (WebKit
		// dropped it), and says so next.
		mLibrary->webkit_policy_decision_use(event.mDecision);
		mEvents.push_front(Cancelled(event.mURL));
		Finished(true);
	} else if (load) {
		// The game's load names its start and the document that reads the game's files (that
		// of a game page it goes to). A navigation of the page's own may be a frame's: it
		// changes neither.
		if (event.mAsked) {
			mAllowedURL = event.mURL;
			mAwaitingStart = true;
			mGameRequest = IsGameURL(event.mURL) ? WithoutFragment(event.mURL) : std::string();
		}
		mLibrary->webkit_policy_decision_use(event.mDecision);
	} else {
		// Nothing comes of it to wait for.
		mLibrary->webkit_policy_decision_ignore(event.mDecision);
		mSettleBy = 0.0;
		if (event.mAsked) {
			bool more = false;
			for (const Event& later : mEvents) more = more || (later.mKind == Event::SHOULD_START && later.mAsked);
			if (!more) mLoadAsked = false;
		}
	}
	mLibrary->g_object_unref(event.mDecision);
	event.mDecision = nullptr;
}

void KovaWpePage::Drop(Event& event) const {
	if (!event.mDecision || !mLibrary) return;
	mLibrary->webkit_policy_decision_ignore(event.mDecision);
	mLibrary->g_object_unref(event.mDecision);
	event.mDecision = nullptr;
}

bool KovaWpePage::IsSettled() {
	if (!mView) return mEvents.empty() && mWaitingLoads.empty();
	if (!IsAnswering()) return true;  // nothing waits on a page that does not answer
	if (!mEvents.empty() || IsLoading()) return false;
	// A frame after the load finished shows it; so does one since it began, once WebKit had a
	// moment after the finish to paint what changed last (a page is laid out, its style sheets
	// applied, before its first frame).
	return mPaintedSinceFinish || (mPaintedSinceStart && Now() > mFinishedAt + kLastPaintTime);
}

// A load ended: a failed one shows nothing new.
void KovaWpePage::Finished(bool failed) {
	mFinishedAt = Now();
	mPaintedSinceFinish = failed;
}

// A load was asked for or began: a frame may wait a while for it, unless it comes from a
// server (which may be the game's own, answering only while frames go on).
void KovaWpePage::Unpainted(const std::string& url) {
	mPaintedSinceStart = mPaintedSinceFinish = false;
	bool served = url.compare(0, 5, "http:") == 0 || url.compare(0, 6, "https:") == 0;
	mSettleBy = served ? 0.0 : Now() + kSettleTime;
}

// The page is painted again: its background is set a shade off and back. The page cannot see
// it (no script event, no layout); where the page paints no background of its own, a frame
// between may show the shade (a step of blue), and the frame after it is as before. Setting
// the colour it has asks nothing of WebKit.
void KovaWpePage::Repaint() {
	WebKitColor colour = {1.0, 1.0, 1.0, 1.0};
	mLibrary->webkit_web_view_get_background_color(mView, &colour);
	WebKitColor shade = colour;
	shade.blue += shade.blue >= 0.5 ? -1.0 / 255.0 : 1.0 / 255.0;
	mLibrary->webkit_web_view_set_background_color(mView, &shade);
	mLibrary->webkit_web_view_set_background_color(mView, &colour);
}

//----------------------------------------------------------------//
// WebKit's callbacks: on the main thread, while the main context is pumped.

void KovaWpePage::OnExportShm(void* data, wpe_fdo_shm_exported_buffer* buffer) {
	auto* target = static_cast<Export*>(data);
	// A frame painted after its page went is given back unread.
	if (target->mPage) target->mPage->TakeFrame(buffer);
	target->mLibrary->wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(target->mExportable, buffer);
	target->mLibrary->wpe_view_backend_exportable_fdo_dispatch_frame_complete(target->mExportable);
}

void KovaWpePage::TakeFrame(wpe_fdo_shm_exported_buffer* buffer) {
	const KovaWebLibrary& library = *mLibrary;
	wl_shm_buffer* shm = library.wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
	library.wl_shm_buffer_begin_access(shm);
	int32_t width = library.wl_shm_buffer_get_width(shm), height = library.wl_shm_buffer_get_height(shm);
	int32_t stride = library.wl_shm_buffer_get_stride(shm);
	uint32_t format = library.wl_shm_buffer_get_format(shm);
	const auto* source = static_cast<const uint8_t*>(library.wl_shm_buffer_get_data(shm));
	// Frames before the first load's page arrived may show the empty page WebKit starts with:
	// not drawn (see OnLoadChanged).
	mUnshownFrame = mUnshownFrame || !mCommitted;
	if (mCommitted && source && width > 0 && height > 0 && stride >= width * 4 &&
	    (format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888)) {
		// Little-endian ARGB words are B, G, R, A bytes.
		mPixels.resize((size_t)width * (size_t)height * 4);
		uint8_t* out = mPixels.data();
		bool opaque = format == WL_SHM_FORMAT_XRGB8888;
		for (int32_t y = 0; y < height; ++y) {
			const uint8_t* in = source + (size_t)y * (size_t)stride;
			for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
				out[0] = in[2];
				out[1] = in[1];
				out[2] = in[0];
				out[3] = opaque ? 255 : in[3];
			}
		}
		mPixelWidth = (uint32_t)width;
		mPixelHeight = (uint32_t)height;
		mSerial = NextSerial();
		mLastPaint = Now();
		mPaintedSinceStart = true;
		if (!IsLoading()) mPaintedSinceFinish = true;
	}
	library.wl_shm_buffer_end_access(shm);
}

void KovaWpePage::OnExportResource(void*, wl_resource*) {
	// Only shared-memory frames are asked for (the backend was started for them).
}

void KovaWpePage::OnExportDmabuf(void*, wpe_view_backend_exportable_fdo_dmabuf_resource*) {
}

void KovaWpePage::OnBackendGone(void* data) {
	// WebKit let the view's backend go with the view: the exportable goes with it. Its library
	// is loaded for good, so the table outlives every page.
	auto* target = static_cast<Export*>(data);
	target->mLibrary->wpe_view_backend_exportable_fdo_destroy(target->mExportable);
	delete target;
}

gboolean KovaWpePage::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     void* data) {
	auto* page = static_cast<KovaWpePage*>(data);
	const KovaWebLibrary& library = *page->mLibrary;
	if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
		return FALSE;  // responses: WebKit's own rules
	}
	auto* navigation = reinterpret_cast<WebKitNavigationPolicyDecision*>(decision);
	WebKitNavigationAction* action = library.webkit_navigation_policy_decision_get_navigation_action(navigation);
	WebKitURIRequest* request = library.webkit_navigation_action_get_request(action);
	const char* uri = library.webkit_uri_request_get_uri(request);
	Event event{Event::SHOULD_START, uri ? uri : ""};
	event.mNavigationType = NavigationType(library.webkit_navigation_action_get_navigation_type(action));
	event.mDecision = static_cast<WebKitPolicyDecision*>((library.g_object_ref)(decision));
	event.mNewWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
	auto stopped = std::find(page->mStopped.begin(), page->mStopped.end(), event.mURL);
	if (!event.mNewWindow && stopped != page->mStopped.end()) {
		// The question of a load stopped before it was asked about: its failure was told.
		page->mStopped.erase(stopped);
		library.webkit_policy_decision_ignore(decision);
		library.g_object_unref(event.mDecision);
		return TRUE;
	}
	// WebKit asks about every frame's navigations alike: the game's load is the one naming a
	// load the game asked and WebKit has not asked about yet; any other is the page's own.
	auto asked = std::find(page->mExpected.begin(), page->mExpected.end(), event.mURL);
	event.mAsked = !event.mNewWindow && asked != page->mExpected.end();
	if (!event.mAsked && !event.mNewWindow && (event.mURL == "about:blank" || event.mURL == "about:srcdoc")) {
		// A navigation of the page's own to an empty document (a frame it fills itself) loads
		// nothing from anywhere: it goes on unasked, so frames made without end ask nothing.
		library.webkit_policy_decision_use(decision);
		library.g_object_unref(event.mDecision);
		page->Heard();
		return TRUE;
	}
	// A load asked again in a new process (its old one hung) is what the game asked for:
	// WebKit asks it as a load of its own.
	if (event.mAsked && page->mRestartType >= 0 && event.mNavigationType == KOVAWebPage::NAVIGATION_OTHER) {
		event.mNavigationType = page->mRestartType;
	}
	page->mRestartType = -1;
	page->Heard();
	if (event.mAsked) {
		// The game's load this asks about replaces one of its loads not yet begun, and those
		// asked before it that WebKit never asked about never begin.
		page->Replace();
		for (auto it = page->mExpected.begin(); it != asked; ++it) page->Queue(page->Cancelled(*it));
		if (asked != page->mExpected.begin()) page->Finished(true);
		page->mExpected.erase(page->mExpected.begin(), asked + 1);
	}
	std::string url = event.mURL;
	page->Queue(std::move(event));
	page->Unpainted(url);
	return TRUE;  // decided later, in the frame update
}

void KovaWpePage::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, void* data) {
	auto* page = static_cast<KovaWpePage*>(data);
	page->Heard();
	if (event == WEBKIT_LOAD_STARTED) {
		// The start names the page the load is for: WebKit's own URL still names the page
		// being left when a link was followed, so a load of the page's own is named again
		// once its page arrives (or it fails).
		page->mStartedAsked = !page->mAllowedURL.empty();
		std::string url = page->mStartedAsked ? page->mAllowedURL : page->EngineURL();
		page->mAllowedURL.clear();
		page->mAwaitingStart = false;
		page->mStartedURL = url;
		page->mProvisional = true;
		page->mLoadAsked = false;
		page->mFailed = false;
		// Until its page arrives, the process may be a new one, starting (slowly on a busy
		// machine), not hung.
		page->mProcessUp = false;
		page->Unpainted(url);
		page->Queue(Event{Event::STARTED, url});
	} else if (event == WEBKIT_LOAD_COMMITTED) {
		// A frame of the first load's page may have come before this (frames come by another
		// way than WebKit's reports) and not been drawn, and WebKit draws none again until the
		// page changes: it is asked for one more.
		if (!page->mCommitted && page->mUnshownFrame) page->Repaint();
		page->mCommitted = page->mProcessUp = page->mPageUp = true;
		if (!page->mStartedAsked) {
			page->mStartedURL = page->EngineURL();
			if (Event* start = page->HeldStart()) start->mURL = page->mStartedURL;
		}
		page->mProvisional = false;
		page->mGameRequest.clear();
		if (page->mStartedAsked && page->mStartedURL != kEmptyPage && page->EngineURL() == kEmptyPage) {
			// WebKit refused the game's load as it began (a port it keeps pages from, such as 9,
			// here or where a server sent it) and shows an empty page in its place, with no failure
			// of its own: the load fails as a navigation WebKit refuses does, with no start.
			Event failed{Event::FAILED, page->mStartedURL};
			failed.mError = ErrorJson("WebKitPolicyError", kRestrictedPort, "Not allowed to use restricted network port",
			                          failed.mURL);
			failed.mNeverBegan = true;
			page->Queue(std::move(failed));
			page->mFailed = true;  // WebKit's finish that follows is not told
			page->Finished(true);
			page->mCommittedURL = kEmptyPage;
			page->Queue(Event{Event::MOVED, kEmptyPage});
			return;
		}
		// The view shows the load's page from now on: whether it is the game's decides who
		// reads the game's files.
		page->mCommittedURL = page->mStartedURL.empty() ? page->EngineURL() : page->mStartedURL;
		if (Event* start = page->HeldStart()) start->mConfirmed = true;
	} else if (event == WEBKIT_LOAD_REDIRECTED) {
		// Where it was sent (WebKit's URL names a load asked since, once there is one).
		if (!page->mLoadAsked) page->mStartedURL = page->EngineURL();
	} else if (event == WEBKIT_LOAD_FINISHED) {
		// WebKit's URL names a load asked or begun since, once there is one.
		bool later = page->mLoadAsked || page->mAwaitingStart || page->mProvisional;
		std::string url = later && !page->mCommittedURL.empty() ? page->mCommittedURL : page->EngineURL();
		if (!page->mFailed) page->Queue(Event{Event::FINISHED, url});
		page->Finished(page->mFailed);
		page->mFailed = false;
	}
}

gboolean KovaWpePage::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, void* data) {
	auto* page = static_cast<KovaWpePage*>(data);
	const KovaWebLibrary& library = *page->mLibrary;
	page->Heard();
	page->mFailed = true;
	page->mLoadAsked = false;
	page->mAwaitingStart = false;
	page->mProvisional = false;
	page->mGameRequest.clear();
	const char* domain = error ? library.g_quark_to_string(error->domain) : "";
	Event event{Event::FAILED, uri ? uri : ""};
	if (Event* start = page->mStartedAsked ? nullptr : page->HeldStart()) start->mURL = event.mURL;
	event.mError = ErrorJson(domain, error ? error->code : 0, error ? error->message : "", event.mURL);
	// WebKit's policy stopped it before it began: a download, a navigation WebKit refuses.
	event.mNeverBegan = domain && strcmp(domain, "WebKitPolicyError") == 0;
	page->Queue(std::move(event));
	page->Finished(true);
	// Handled: the page stays as it was, as a failed load leaves it (WebKit's own error page
	// would be a load of its own).
	return TRUE;
}

void KovaWpePage::OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason, void* data) {
	auto* page = static_cast<KovaWpePage*>(data);
	// Ended by the watch, past its memory within a script WebKit's own check waited for.
	if (reason == WEBKIT_WEB_PROCESS_CRASHED && KovaPageWatch::TakeEnded()) reason = WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT;
	bool restarting = page->mRestarting && reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
	page->mRestarting = false;
	page->mUnresponsive = page->mProcessUp = page->mPageUp = false;  // the next load starts a new process
	page->mAwaitingStart = page->mProvisional = false;
	page->mGameRequest.clear();
	page->mCommittedURL.clear();  // nothing shows now
	page->mExpected.clear();      // nothing asked of the process is asked about any more
	// Scripts it left unanswered are answered no more.
	page->DropUnanswered();
	page->DropProbe();
	page->mUnansweredLogged = false;
	const char* description = restarting ? "the page stopped answering: its process was ended, and the load goes on "
	                                       "in a new one"
	                          : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page used more memory than a page may"
	                                                                               : "the page's process ended";
	std::string url = restarting || page->mLoadAsked ? page->mAskedURL : page->EngineURL();
	Event event{Event::FAILED, url};
	event.mError = ErrorJson(kProcessDomain, (int)reason, description, url);
	// A load that goes on in a new process starts there: its start in the old one, if its
	// page never arrived there, is not told (the game hears one start, as when the process
	// hung before the start).
	event.mNeverBegan = restarting && page->mAskAgain && page->HeldStart();
	page->Queue(std::move(event));
	page->Finished(true);
	if (restarting && page->mAskAgain) {
		// Asked again as what the game asked: a reload or a step in the history keeps its type.
		page->mRestartType = page->mAskedType;
		page->AskWebKit();
	} else if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT && !page->mLoadAsked && !page->mReloadedForMemory) {
		// The page loads again, in a new process: once for each load the game asks (one that
		// grows past the limit at once is not loaded without end).
		page->mReloadedForMemory = true;
		// Asked about as a load of WebKit's own, by the page's URL: known as the view's, so the
		// game page it may be reads the game's files.
		std::string shown = page->EngineURL();
		page->mLibrary->webkit_web_view_reload(page->mView);
		page->mExpected.push_back(shown);
	}
}

void KovaWpePage::OnURIChanged(WebKitWebView*, GParamSpec*, void* data) {
	auto* page = static_cast<KovaWpePage*>(data);
	// A page that moves without a load (to a fragment, by history.pushState) is where it moved;
	// a load's own URL changes are told by its events.
	if (page->mLoadAsked || page->IsLoading() || page->HeldStart()) return;
	page->Queue(Event{Event::MOVED, page->EngineURL()});
}

//----------------------------------------------------------------//
// Input

namespace {

uint32_t Millis() {
	return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(
	           std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

uint32_t ButtonModifier(uint32_t button) {
	switch (button) {
		case 1: return wpe_input_pointer_modifier_button1;
		case 2: return wpe_input_pointer_modifier_button2;
		case 3: return wpe_input_pointer_modifier_button3;
		default: return 0;
	}
}

} // namespace

void KovaWpePage::PointerButton(float x, float y, uint32_t button, bool pressed, uint32_t modifiers) {
	if (!mView) return;
	if (pressed) {
		mHeldButtons |= ButtonModifier(button);
	} else {
		mHeldButtons &= ~ButtonModifier(button);
	}
	wpe_input_pointer_event event = {wpe_input_pointer_event_type_button, Millis(), (int)x, (int)y, button,
	                                 pressed ? 1u : 0u, modifiers | mHeldButtons};
	mLibrary->wpe_view_backend_dispatch_pointer_event(
	    mLibrary->wpe_view_backend_exportable_fdo_get_view_backend(mExport->mExportable), &event);
}

void KovaWpePage::PointerMotion(float x, float y, uint32_t modifiers) {
	if (!mView) return;
	wpe_input_pointer_event event = {wpe_input_pointer_event_type_motion, Millis(), (int)x, (int)y, 0, 0,
	                                 modifiers | mHeldButtons};
	mLibrary->wpe_view_backend_dispatch_pointer_event(
	    mLibrary->wpe_view_backend_exportable_fdo_get_view_backend(mExport->mExportable), &event);
}

void KovaWpePage::Wheel(float x, float y, float dx, float dy) {
	if (!mView) return;
	wpe_view_backend* backend = mLibrary->wpe_view_backend_exportable_fdo_get_view_backend(mExport->mExportable);
	// WebKit scrolls down for a positive vertical value; a notch is 120 of them, as its wheel
	// events count.
	if (dy != 0.0f) {
		wpe_input_axis_event event = {wpe_input_axis_event_type_motion, Millis(), (int)x, (int)y, 0,
		                              (int32_t)(-dy * 120.0f), 0};
		mLibrary->wpe_view_backend_dispatch_axis_event(backend, &event);
	}
	if (dx != 0.0f) {
		wpe_input_axis_event event = {wpe_input_axis_event_type_motion, Millis(), (int)x, (int)y, 1,
		                              (int32_t)(dx * 120.0f), 0};
		mLibrary->wpe_view_backend_dispatch_axis_event(backend, &event);
	}
}

void KovaWpePage::Key(uint32_t keysym, bool pressed, uint32_t modifiers) {
	if (!mView) return;
	wpe_input_keyboard_event event = {Millis(), keysym, 0, pressed, modifiers};
	mLibrary->wpe_view_backend_dispatch_keyboard_event(
	    mLibrary->wpe_view_backend_exportable_fdo_get_view_backend(mExport->mExportable), &event);
}
