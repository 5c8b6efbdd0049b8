// KovaWpePage.cpp: the page's WebKit view, its frames, its queued reports and its input.
#include <host/web/KovaWpePage.h>
#include <host/app/KovaSystemLog.h>
#include <jansson.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// How long a frame update may wait for a page to load and paint, from the start of its load.
constexpr double kSettleTime = 5.0;
// How long after a load finished a frame painted during it stands for the page.
constexpr double kLastPaintTime = 0.1;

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

std::string ErrorJson(const char* domain, int code, const char* description, const char* url) {
	json_t* error = json_pack("{s:s, s:i, s:s, s:s}", "domain", domain ? domain : "", "code", code, "description",
	                          description ? description : "", "URL", url ? url : "");
	if (!error) return "{}";
	char* text = json_dumps(error, JSON_COMPACT);
	json_decref(error);
	std::string json = text ? text : "{}";
	free(text);
	return json;
}

// Whether a URL names its scheme ("http:", "file:", "about:"); a bare path does not.
bool HasScheme(const std::string& url) {
	size_t colon = url.find(':');
	if (colon == std::string::npos || colon == 0) return false;
	for (size_t i = 0; i < colon; ++i) {
		char c = url[i];
		bool ok = isalpha((unsigned char)c) || (i > 0 && (isdigit((unsigned char)c) || c == '+' || c == '-' || c == '.'));
		if (!ok) return false;
	}
	return true;
}

void AppendEscaped(std::string& out, unsigned char c) {
	static const char kHex[] = "0123456789ABCDEF";
	out += '%';
	out += kHex[c >> 4];
	out += kHex[c & 15];
}

// A file's name as a URL path: everything but the characters a path may hold is %-escaped
// (a '%' in the name included).
std::string EscapePath(const std::string& path) {
	std::string out;
	for (unsigned char c : path) {
		if (isalnum(c) || (c != 0 && strchr("/-._~!$&'()*+,;=:@", c))) {
			out += (char)c;
		} else {
			AppendEscaped(out, c);
		}
	}
	return out;
}

// A URL's text with its control bytes %-escaped: WebKit takes a URL as a C string (a zero byte
// would end it there) and drops tabs and line breaks from it.
std::string EscapeControls(const std::string& text) {
	std::string out;
	for (unsigned char c : text) {
		if (c < 0x20 || c == 0x7f) {
			AppendEscaped(out, c);
		} else {
			out += (char)c;
		}
	}
	return out;
}

} // namespace

const char* const KovaWpePage::GAME_SCHEME = "game";

std::string KovaWpePage::URLOfRequest(const std::string& url) {
	if (url.empty()) return "about:blank";
	if (HasScheme(url)) return EscapeControls(url);
	// A file's name up to its query or fragment, which are kept as given.
	size_t end = url.find_first_of("?#");
	if (end == std::string::npos) end = url.size();
	std::string rest = EscapeControls(url.substr(end));
	if (url[0] == '/') return "file://" + EscapePath(url.substr(0, end)) + rest;
	return std::string(GAME_SCHEME) + ":///" + EscapePath(url.substr(0, end)) + rest;
}

KovaWpePage::KovaWpePage(const KovaWebLibrary& library, WebKitWebContext* context)
	: mLibrary(library), mContext(context) {
	static const wpe_view_backend_exportable_fdo_client kClient = {OnExportResource, OnExportDmabuf, OnExportShm,
	                                                               nullptr, nullptr};
	mExportable = mLibrary.wpe_view_backend_exportable_fdo_create(&kClient, this, 1, 1);
	wpe_view_backend* backend = mLibrary.wpe_view_backend_exportable_fdo_get_view_backend(mExportable);
	WebKitWebViewBackend* viewBackend = mLibrary.webkit_web_view_backend_new(backend, OnBackendGone, mExportable);
	mView = mLibrary.webkit_web_view_new_with_context(viewBackend, mContext);
	// A page is visible and focused as far as WebKit knows: the host decides what is drawn.
	mLibrary.wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible |
	                                                          wpe_view_activity_state_focused |
	                                                          wpe_view_activity_state_in_window);
	WebKitSettings* settings = mLibrary.webkit_web_view_get_settings(mView);
	// A page read from a file reaches no other file and no other origin by script.
	mLibrary.webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
	mLibrary.webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
	mLibrary.Connect(mView, "decide-policy", (void (*)())OnDecidePolicy, this);
	mLibrary.Connect(mView, "load-changed", (void (*)())OnLoadChanged, this);
	mLibrary.Connect(mView, "load-failed", (void (*)())OnLoadFailed, this);
	mLibrary.Connect(mView, "web-process-terminated", (void (*)())OnProcessEnded, this);
}

KovaWpePage::~KovaWpePage() {
	for (Event& event : mEvents) Drop(event);
	// Nothing of WebKit's reaches this page any more; the view goes with its last reference
	// (a script still running holds one until it answers) and takes its web process along.
	mLibrary.g_signal_handlers_disconnect_matched(mView, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
	mLibrary.webkit_web_view_stop_loading(mView);
	mLibrary.g_object_unref(mView);
}

void KovaWpePage::Layout(const Rect& page, const Rect* toolbar) {
	mPageRect = page;
	mHasToolbar = toolbar != nullptr;
	mToolbarRect = toolbar ? *toolbar : Rect{0, 0, 0, 0};
	mLibrary.wpe_view_backend_dispatch_set_size(mLibrary.wpe_view_backend_exportable_fdo_get_view_backend(mExportable),
	                                            (uint32_t)std::max(page.mWidth, 1), (uint32_t)std::max(page.mHeight, 1));
}

void KovaWpePage::SetHidden(bool pageHidden, bool toolbarHidden) {
	mPageHidden = pageHidden;
	mToolbarHidden = toolbarHidden;
}

void KovaWpePage::SetOptions(bool scalesPageToFit, bool allowsInlineMedia, bool mediaNeedsAction) {
	// WebKit lays a page out at the view's width whatever it asks for, and plays media inside
	// the page always: those two are kept by the web view object alone.
	(void)scalesPageToFit;
	(void)allowsInlineMedia;
	WebKitSettings* settings = mLibrary.webkit_web_view_get_settings(mView);
	mLibrary.webkit_settings_set_media_playback_requires_user_gesture(settings, mediaNeedsAction);
}

void KovaWpePage::LoadRequest(const std::string& url) {
	std::string target = URLOfRequest(url);
	Unpainted(target);
	mLibrary.webkit_web_view_load_uri(mView, target.c_str());
}

void KovaWpePage::LoadHTML(const std::string& html, const std::string* baseUrl) {
	std::string base = baseUrl ? URLOfRequest(*baseUrl) : std::string();
	Unpainted(std::string());
	mLibrary.webkit_web_view_load_html(mView, html.c_str(), baseUrl ? base.c_str() : nullptr);
}

void KovaWpePage::GoBack() {
	Unpainted(CurrentURL());
	mLibrary.webkit_web_view_go_back(mView);
}

void KovaWpePage::GoForward() {
	Unpainted(CurrentURL());
	mLibrary.webkit_web_view_go_forward(mView);
}

void KovaWpePage::Reload() {
	Unpainted(CurrentURL());
	mLibrary.webkit_web_view_reload(mView);
}

void KovaWpePage::StopLoading() {
	mLibrary.webkit_web_view_stop_loading(mView);
}

bool KovaWpePage::CanGoBack() {
	return mLibrary.webkit_web_view_can_go_back(mView);
}

bool KovaWpePage::CanGoForward() {
	return mLibrary.webkit_web_view_can_go_forward(mView);
}

bool KovaWpePage::IsLoading() {
	return mLibrary.webkit_web_view_is_loading(mView);
}

std::string KovaWpePage::CurrentURL() {
	const char* uri = mLibrary.webkit_web_view_get_uri(mView);
	return uri ? uri : "";
}

namespace {

// A script's answer on its way. Shared by the caller and WebKit's callback: whichever is last
// frees it (the caller gives up after the wait, the callback may come later or never).
struct JavaScriptCall {
	explicit JavaScriptCall(const KovaWebLibrary* library) : mLibrary(library) {}
	const KovaWebLibrary* mLibrary;
	bool mDone = false;
	bool mAbandoned = false;
	bool mHasResult = false;
	std::string mResult;
	std::string mError;
};

void OnJavaScriptDone(GObject* view, GAsyncResult* result, void* data) {
	auto* call = static_cast<JavaScriptCall*>(data);
	const KovaWebLibrary& library = *call->mLibrary;
	GError* error = nullptr;
	WebKitJavascriptResult* answer =
	    library.webkit_web_view_run_javascript_finish(reinterpret_cast<WebKitWebView*>(view), result, &error);
	if (answer) {
		char* text = library.jsc_value_to_string(library.webkit_javascript_result_get_js_value(answer));
		call->mHasResult = text != nullptr;
		if (text) call->mResult = text;
		library.g_free(text);
		library.webkit_javascript_result_unref(answer);
	} else {
		call->mError = error && error->message ? error->message : "the script failed";
	}
	if (error) library.g_error_free(error);
	call->mDone = true;
	if (call->mAbandoned) {
		if (!call->mError.empty()) KovaSystemLog("kova: runJavaScript: %s", call->mError.c_str());
		delete call;
	}
}

} // namespace

bool KovaWpePage::RunJavaScript(const std::string& script, std::string& result) {
	auto* call = new JavaScriptCall(&mLibrary);
	mLibrary.webkit_web_view_run_javascript(mView, script.c_str(), nullptr, OnJavaScriptDone, call);
	// WebKit answers through the main context: pumped here, within the bound, so a page that
	// never answers costs at most the bound. Whatever else WebKit reports meanwhile is queued.
	double until = Now() + JAVASCRIPT_WAIT;
	GMainContext* context = mLibrary.g_main_context_default();
	while (!call->mDone && Now() < until) {
		if (!mLibrary.g_main_context_iteration(context, FALSE)) std::this_thread::sleep_for(std::chrono::microseconds(500));
	}
	if (!call->mDone) {
		KovaSystemLog("kova: runJavaScript: no answer within %.1f s", JAVASCRIPT_WAIT);
		call->mAbandoned = true;
		return false;
	}
	bool answered = call->mHasResult;
	result = call->mResult;
	if (!call->mError.empty()) KovaSystemLog("kova: runJavaScript: %s", call->mError.c_str());
	delete call;
	return answered;
}

bool KovaWpePage::TakeEvent(Event& event) {
	if (mEvents.empty()) return false;
	event = std::move(mEvents.front());
	mEvents.pop_front();
	return true;
}

void KovaWpePage::Decide(Event& event, bool load) {
	if (!event.mDecision) return;
	if (load && event.mNewWindow) {
		// The page opens no windows: what it would open there loads here.
		mLibrary.webkit_policy_decision_ignore(event.mDecision);
		mLibrary.webkit_web_view_load_uri(mView, event.mText.c_str());
	} else if (load) {
		mLibrary.webkit_policy_decision_use(event.mDecision);
	} else {
		mLibrary.webkit_policy_decision_ignore(event.mDecision);
	}
	mLibrary.g_object_unref(event.mDecision);
	event.mDecision = nullptr;
}

void KovaWpePage::Drop(Event& event) const {
	if (!event.mDecision) return;
	mLibrary.webkit_policy_decision_ignore(event.mDecision);
	mLibrary.g_object_unref(event.mDecision);
	event.mDecision = nullptr;
}

bool KovaWpePage::IsSettled() {
	if (!mEvents.empty() || IsLoading()) return false;
	// A frame after the load finished shows it; so does one since it began, once WebKit had a
	// moment after the finish to paint what changed last (a page is laid out, its style sheets
	// applied, before its first frame).
	return mPaintedSinceFinish || (mPaintedSinceStart && Now() > mFinishedAt + kLastPaintTime);
}

void KovaWpePage::Queue(Event event) {
	mEvents.push_back(std::move(event));
}

// A load ended: a failed one shows nothing new.
void KovaWpePage::Finished(bool failed) {
	mFinishedAt = Now();
	mPaintedSinceFinish = failed;
}

// A load was asked for or began: a lockstep frame may wait a while for it, unless it comes
// from a server (which may be the game's own, answering only while frames go on).
void KovaWpePage::Unpainted(const std::string& url) {
	mPaintedSinceStart = mPaintedSinceFinish = false;
	bool served = url.compare(0, 5, "http:") == 0 || url.compare(0, 6, "https:") == 0;
	mSettleBy = served ? 0.0 : Now() + kSettleTime;
}

//----------------------------------------------------------------//
// WebKit's callbacks: on the main thread, while the main context is pumped.

void KovaWpePage::OnExportShm(void* data, wpe_fdo_shm_exported_buffer* buffer) {
	auto* page = static_cast<KovaWpePage*>(data);
	const KovaWebLibrary& library = page->mLibrary;
	wl_shm_buffer* shm = library.wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
	library.wl_shm_buffer_begin_access(shm);
	int32_t width = library.wl_shm_buffer_get_width(shm), height = library.wl_shm_buffer_get_height(shm);
	int32_t stride = library.wl_shm_buffer_get_stride(shm);
	uint32_t format = library.wl_shm_buffer_get_format(shm);
	const auto* source = static_cast<const uint8_t*>(library.wl_shm_buffer_get_data(shm));
	if (source && width > 0 && height > 0 && stride >= width * 4 &&
	    (format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888)) {
		// Little-endian ARGB words are B, G, R, A bytes.
		page->mPixels.resize((size_t)width * (size_t)height * 4);
		uint8_t* out = page->mPixels.data();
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
		page->mPixelWidth = (uint32_t)width;
		page->mPixelHeight = (uint32_t)height;
		// Serials are unique across pages: the overlay gives visible pages slots in order, so a
		// page that moves into another's slot (one before it hidden or closed) must not match
		// the serial that slot drew last.
		static uint64_t sPaintedFrames = 0;  // WebKit's main context is pumped on the main thread only
		page->mSerial = ++sPaintedFrames;
		page->mPaintedSinceStart = true;
		if (!page->IsLoading()) page->mPaintedSinceFinish = true;
	}
	library.wl_shm_buffer_end_access(shm);
	library.wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(page->mExportable, buffer);
	library.wpe_view_backend_exportable_fdo_dispatch_frame_complete(page->mExportable);
}

void KovaWpePage::OnExportResource(void*, wl_resource*) {
	// Only shared-memory frames are asked for (the backend was started for them).
}

void KovaWpePage::OnExportDmabuf(void*, wpe_view_backend_exportable_fdo_dmabuf_resource*) {
}

void KovaWpePage::OnBackendGone(void* data) {
	// WebKit let the view's backend go with the view: the exportable goes with it.
	// Its library is loaded for good, so the table outlives every page.
	std::string why;
	if (const KovaWebLibrary* library = KovaWebLibrary::Get(why)) {
		library->wpe_view_backend_exportable_fdo_destroy(static_cast<wpe_view_backend_exportable_fdo*>(data));
	}
}

gboolean KovaWpePage::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     void* data) {
	auto* page = static_cast<KovaWpePage*>(data);
	const KovaWebLibrary& library = page->mLibrary;
	if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
		return FALSE;  // responses: WebKit's own rules
	}
	auto* navigation = reinterpret_cast<WebKitNavigationPolicyDecision*>(decision);
	WebKitNavigationAction* action = library.webkit_navigation_policy_decision_get_navigation_action(navigation);
	WebKitURIRequest* request = library.webkit_navigation_action_get_request(action);
	const char* uri = library.webkit_uri_request_get_uri(request);
	Event event{Event::SHOULD_START};
	event.mText = uri ? uri : "";
	event.mNavigationType = NavigationType(library.webkit_navigation_action_get_navigation_type(action));
	event.mDecision = static_cast<WebKitPolicyDecision*>((library.g_object_ref)(decision));
	event.mNewWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
	std::string url = event.mText;
	page->Queue(std::move(event));
	page->Unpainted(url);
	return TRUE;  // decided later, in the frame update
}

void KovaWpePage::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, void* data) {
	auto* page = static_cast<KovaWpePage*>(data);
	if (event == WEBKIT_LOAD_STARTED) {
		page->mFailed = false;
		page->Unpainted(page->CurrentURL());
		page->Queue(Event{Event::STARTED});
	} else if (event == WEBKIT_LOAD_FINISHED) {
		if (!page->mFailed) page->Queue(Event{Event::FINISHED});
		page->Finished(page->mFailed);
		page->mFailed = false;
	}
}

gboolean KovaWpePage::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, void* data) {
	auto* page = static_cast<KovaWpePage*>(data);
	const KovaWebLibrary& library = page->mLibrary;
	page->mFailed = true;
	Event event{Event::FAILED};
	event.mText = ErrorJson(error ? library.g_quark_to_string(error->domain) : "", error ? error->code : 0,
	                        error ? error->message : "", uri);
	page->Queue(std::move(event));
	page->Finished(true);
	// Handled: the page stays as it was, as a failed load leaves it (WebKit's own error page
	// would be a load of its own).
	return TRUE;
}

void KovaWpePage::OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason, void* data) {
	auto* page = static_cast<KovaWpePage*>(data);
	Event event{Event::FAILED};
	event.mText = ErrorJson("WebKitWebProcess", (int)reason,
	                        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page used too much memory"
	                                                                           : "the page's process ended",
	                        page->CurrentURL().c_str());
	page->Queue(std::move(event));
	page->Finished(true);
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
	if (pressed) {
		mHeldButtons |= ButtonModifier(button);
	} else {
		mHeldButtons &= ~ButtonModifier(button);
	}
	wpe_input_pointer_event event = {wpe_input_pointer_event_type_button, Millis(), (int)x, (int)y, button,
	                                 pressed ? 1u : 0u, modifiers | mHeldButtons};
	mLibrary.wpe_view_backend_dispatch_pointer_event(
	    mLibrary.wpe_view_backend_exportable_fdo_get_view_backend(mExportable), &event);
}

void KovaWpePage::PointerMotion(float x, float y, uint32_t modifiers) {
	wpe_input_pointer_event event = {wpe_input_pointer_event_type_motion, Millis(), (int)x, (int)y, 0, 0,
	                                 modifiers | mHeldButtons};
	mLibrary.wpe_view_backend_dispatch_pointer_event(
	    mLibrary.wpe_view_backend_exportable_fdo_get_view_backend(mExportable), &event);
}

void KovaWpePage::Wheel(float x, float y, float dx, float dy) {
	wpe_view_backend* backend = mLibrary.wpe_view_backend_exportable_fdo_get_view_backend(mExportable);
	// WebKit scrolls down for a positive vertical value; a notch is 120 of them... as its
	// wheel events count.
	if (dy != 0.0f) {
		wpe_input_axis_event event = {wpe_input_axis_event_type_motion, Millis(), (int)x, (int)y, 0,
		                              (int32_t)(-dy * 120.0f), 0};
		mLibrary.wpe_view_backend_dispatch_axis_event(backend, &event);
	}
	if (dx != 0.0f) {
		wpe_input_axis_event event = {wpe_input_axis_event_type_motion, Millis(), (int)x, (int)y, 1,
		                              (int32_t)(dx * 120.0f), 0};
		mLibrary.wpe_view_backend_dispatch_axis_event(backend, &event);
	}
}

void KovaWpePage::Key(uint32_t keysym, bool pressed, uint32_t modifiers) {
	wpe_input_keyboard_event event = {Millis(), keysym, 0, pressed, modifiers};
	mLibrary.wpe_view_backend_dispatch_keyboard_event(
	    mLibrary.wpe_view_backend_exportable_fdo_get_view_backend(mExportable), &event);
}
