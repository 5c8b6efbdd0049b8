// KOVAWebViewIOS.cpp: the page's life cycle, its events to listeners and the Lua binding.
#include <platform/ui/KOVAWebViewIOS.h>
#include <platform/ui/KOVASafariIOS.h>
#include <platform/values/USLuaJson.h>
#include <core/lua/KOVABinding.h>

KOVAWebViewIOS::KOVAWebViewIOS() {
	RTTI_BEGIN(KOVAWebViewIOS)
		RTTI_EXTEND(KOVAInstanceEventSource)
	RTTI_END
}

KOVAWebViewIOS::~KOVAWebViewIOS() {
	CloseWebView();
}

void KOVAWebViewIOS::InitWebView(int left, int top, int width, int height, bool hidden) {
	CloseWebView();
	mPage = KOVAWebViewBackend::Get().CreatePage();
	if (!mPage) return;
	mPage->SetDelegate(this);
	if (mHasToolbar) {
		KOVAWebPage::Rect toolbar = {left, top, width, TOOLBAR_HEIGHT};
		mPage->Layout({left, top + TOOLBAR_HEIGHT, width, height - TOOLBAR_HEIGHT}, &toolbar);
	} else {
		mPage->Layout({left, top, width, height}, nullptr);
	}
	mScalesPageToFit = true;
	ApplyOptions();
	mPageHidden = hidden;
	mToolbarHidden = hidden || !mHasToolbar;
	ApplyHidden();
}

void KOVAWebViewIOS::CloseWebView() {
	if (!mPage) return;
	mPage->SetDelegate(nullptr);
	mPage->StopLoading();
	mPage.reset();
}

void KOVAWebViewIOS::Show() {
	mPageHidden = false;
	mToolbarHidden = !mHasToolbar;
	ApplyHidden();
}

void KOVAWebViewIOS::Hide() {
	mPageHidden = mToolbarHidden = true;
	ApplyHidden();
}

void KOVAWebViewIOS::ApplyHidden() {
	if (mPage) mPage->SetHidden(mPageHidden, mToolbarHidden);
}

void KOVAWebViewIOS::ApplyOptions() {
	if (mPage) mPage->SetOptions(mScalesPageToFit, mAllowsInlineMedia, mMediaNeedsAction);
}

void KOVAWebViewIOS::Raise(uint32_t event) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (FetchListenerWithSelf(event, state)) state.ProtectedCall(1, 0);
}

bool KOVAWebViewIOS::ShouldStartLoad(const std::string& url, int navigationType) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return true;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (!FetchListenerWithSelf(SHOULD_START_LOAD_WITH_REQUEST, state)) return true;
	state.PushLString(url.data(), url.size());
	state.PushInt(navigationType);
	if (state.ProtectedCall(3, 1) != 0) return false;
	bool load = lua_toboolean(state, -1) != 0;
	lua_pop(state, 1);
	return load;
}

void KOVAWebViewIOS::DidStartLoad() {
	Raise(WEB_VIEW_DID_START_LOAD);
}

void KOVAWebViewIOS::DidFinishLoad() {
	Raise(WEB_VIEW_DID_FINISH_LOAD);
}

void KOVAWebViewIOS::DidFailLoad(const std::string& error) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (!FetchListenerWithSelf(DID_FAIL_LOAD_WITH_ERROR, state)) return;
	json_t* value = json_loads(error.c_str(), JSON_DECODE_ANY, nullptr);
	USLuaJson::Push(state, value);
	json_decref(value);
	state.ProtectedCall(2, 0);
}

void KOVAWebViewIOS::DonePressed() {
	Hide();
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua class: KOVAWebViewIOS : KOVAInstanceEventSource
/// Area: Platform
/// A web page shown over the game through the host's web view, with navigation, JavaScript
/// and listeners for its loads. Until initWebView the methods do nothing. Keep a reference to
/// a view while it shows: a view held by no Lua value is collected, and its page goes with it.
/// On the desktop the page is rendered by WPE WebKit and drawn by the host over the game
/// (above a movie, below alerts); nothing of it shows, or takes input, until its content has
/// painted. frameBuffer:grabNextFrame gives the game's own frame, without the page and its
/// toolbar, while the host's --screenshot holds them. Listeners run in the frame update; a
/// page the listener of SHOULD_START_LOAD_WITH_REQUEST does not allow (nil included) does not
/// load, and each event names its page (getCurrentRequest in a listener gives the page the
/// event is about). The desktop runs all pages in one ephemeral context (no cookies, cache or
/// storage outlive the run), in WebKit's sandbox where WebKit has one (inside a container such
/// as Docker it runs none; KOVA_WEB_SANDBOX=0 turns it off; the log says which, once), and
/// each page's process may use 1 GB of memory: one past it is ended, DID_FAIL_LOAD_WITH_ERROR
/// says so, and the view loads the page again (once for each load asked). What pages store
/// (IndexedDB, CacheStorage) is held in WebKit's network process, which may use 512 MB: past it
/// that process is ended (the log says so), pages lose what they stored, loads going on fail,
/// and later loads start it again. Memory is checked four times a second, so a page that grows
/// fast is ended some way past its limit (measured: page processes at 1,047 to 1,362 MB, the
/// network process at 558 to 590 MB). WebKit's own check of a page waits for the page's
/// script to return; the desktop reads each page's process's resident memory four times a
/// second too, so a page growing within one script that does not return is ended as well,
/// past 1 GB (it had grown on past 1.6 GB). A page's sound and video play through WebKit's GStreamer
/// to the system's sound output, not the game's mixer, from file:, http:, https: and data:
/// URLs. With the packages the .deb recommends (gstreamer1.0-plugins-base,
/// gstreamer1.0-plugins-good, gstreamer1.0-gl) Ogg Vorbis, Opus, VP8 in WebM and Ogg Theora
/// play, and Web Audio too; MP4 with H.264 or AAC does not (its decoders are in packages not
/// recommended). WebKit's players read no game:/// URL, nor a blob: URL a game page makes, nor
/// the data: URL FileReader.readAsDataURL makes of a game file: a game page reads the file's
/// bytes (XMLHttpRequest with responseType 'arraybuffer') and gives a data: URL it makes with
/// btoa and the media's type (data:audio/ogg;base64,...). Where the first two packages' plugins
/// are missing, one log line says so and pages have no media players: <audio> and <video> are
/// plain elements, and Audio and AudioContext are not there; gstreamer1.0-gl is not looked for
/// (without it a video plays, and each picture logs GStreamer's complaints). The SHOULD_START_LOAD_WITH_REQUEST listener is asked about each frame a page
/// loads too: one that refuses addresses it does not know blocks a page's frames. A game page
/// reads every file of the game and can send what it reads to any address: put text from the
/// web into a game page only as text, never as HTML or script. A game page's fetch or
/// XMLHttpRequest of a file the game does not have fails as a network error ("Load failed"),
/// not as a 404 response. WebKit starts with the first initWebView without stopping the game's
/// frames: until the first view's page is there, a few frames on, its load waits (isLoading is
/// true), runJavaScript gives nothing and there is no history. Each load asked ends in its
/// events: one replaced by another load, or stopped, before it began raises
/// DID_FAIL_LOAD_WITH_ERROR (WebKitNetworkError, code 302), and the load asked last shows. A
/// page whose process stops answering costs the game at most one runJavaScript wait, and a
/// load asked of it (a reload and a step back or forward included, keeping their navigation
/// types) finds it hung within about a second, ends that process and goes on in a new one. Where
/// web views are not available (WebKit's runtime packages or helper programs missing, an
/// address-space limit leaving WebKit less than the 6 GB it reserves), one log line says why;
/// each view then shows nothing, gives no script results, and each load raises
/// DID_FAIL_LOAD_WITH_ERROR in the next frame update. A form in a page without a
/// <meta charset> posts its text as windows-1252.
/// Made by: KOVAWebViewIOS.new(), then web:initWebView(left, top, width, height)
/// Event: WEB_VIEW_DID_START_LOAD(web: KOVAWebViewIOS): a page started loading: told once the page begins to arrive, or with its failure; a load that never begins (a download, a navigation WebKit refuses, such as a page's link to a data: URL or a load of a port WebKit keeps pages from) raises no start, only its failure
/// Event: WEB_VIEW_DID_FINISH_LOAD(web: KOVAWebViewIOS): a page finished loading
/// Event: DID_FAIL_LOAD_WITH_ERROR(web: KOVAWebViewIOS, error: table): a load failed (clickStop during a load too); the error's fields are domain, code, description and URL. Domains: WebKit's own (WebKitNetworkError, WebKitPolicyError for a load that never began: code 103 for a port WebKit keeps pages from, such as http://127.0.0.1:9/, after which the view shows an empty page, about:blank; g-io-error-quark code 39 where nothing listens...), kova-game-files (code 404: no such file in the game), WebKitWebProcess (the page's process ended: code 0 it crashed, 1 it passed its memory limit, 2 it stopped answering and a load goes on in a new one), KovaWebViewsNotAvailable (web views are not available; the description says why)
/// Event: SHOULD_START_LOAD_WITH_REQUEST(web: KOVAWebViewIOS, url: string, navigationType: integer): a page is about to load; the listener returns true to let it. A page's frames ask it too, once for each load of a frame (one the page fills itself, about:blank or about:srcdoc, goes on unasked), and raise no other event: the start, finish and failure events are the view's page's alone, and a frame's load never takes the place of a load the game asked
/// Constants: NAVIGATION_LINK_CLICKED, NAVIGATION_FORM_SUBMIT, NAVIGATION_BACK_FORWARD, NAVIGATION_RELOAD, NAVIGATION_FORM_RESUBMIT, NAVIGATION_OTHER: why a page loads, passed to the SHOULD_START_LOAD_WITH_REQUEST listener
void KOVAWebViewIOS::FillClassTable(KOVALuaState& state) {
	const std::pair<const char*, uint32_t> constants[] = {
		{"DID_FAIL_LOAD_WITH_ERROR", DID_FAIL_LOAD_WITH_ERROR},
		{"SHOULD_START_LOAD_WITH_REQUEST", SHOULD_START_LOAD_WITH_REQUEST},
		{"WEB_VIEW_DID_FINISH_LOAD", WEB_VIEW_DID_FINISH_LOAD},
		{"WEB_VIEW_DID_START_LOAD", WEB_VIEW_DID_START_LOAD},
		{"NAVIGATION_LINK_CLICKED", KOVAWebPage::NAVIGATION_LINK_CLICKED},
		{"NAVIGATION_FORM_SUBMIT", KOVAWebPage::NAVIGATION_FORM_SUBMIT},
		{"NAVIGATION_BACK_FORWARD", KOVAWebPage::NAVIGATION_BACK_FORWARD},
		{"NAVIGATION_RELOAD", KOVAWebPage::NAVIGATION_RELOAD},
		{"NAVIGATION_FORM_RESUBMIT", KOVAWebPage::NAVIGATION_FORM_RESUBMIT},
		{"NAVIGATION_OTHER", KOVAWebPage::NAVIGATION_OTHER},
	};
	for (const auto& constant : constants) state.SetField(-1, constant.first, constant.second);
	luaL_Reg regTable[] = {
		{"openUrlInSafari", _openUrlInSafari},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVAWebViewIOS::FillMethodTable(KOVALuaState& state) {
	KOVAInstanceEventSource::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"canGoBack", _canGoBack},
		{"canGoForward", _canGoForward},
		{"clickBack", _clickBack},
		{"clickForward", _clickForward},
		{"clickRefresh", _clickRefresh},
		{"clickStop", _clickStop},
		{"closeWebView", _closeWebView},
		{"getAllowsInlineMediaPlayback", _getAllowsInlineMediaPlayback},
		{"getCurrentRequest", _getCurrentRequest},
		{"getMediaPlaybackRequiresAction", _getMediaPlaybackRequiresAction},
		{"getScalesPageToFit", _getScalesPageToFit},
		{"hasToolBar", _hasToolBar},
		{"hideWebView", _hideWebView},
		{"initWebView", _initWebView},
		{"isHidden", _isHidden},
		{"isLoading", _isLoading},
		{"loadData", _loadData},
		{"loadHTML", _loadHTML},
		{"loadRequest", _loadRequest},
		{"runJavaScript", _runJavaScript},
		{"setAllowsInlineMediaPLayback", _setAllowsInlineMediaPLayback},
		{"setMediaPlaybackRequiresAction", _setMediaPlaybackRequiresAction},
		{"setScalesPageToFit", _setScalesPageToFit},
		{"show", _show},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAWebViewIOS.openUrlInSafari(url: string) -> nil
/// Opens the URL in the desktop's browser.
/// Param: url: the address to open in the desktop's browser
int KOVAWebViewIOS::_openUrlInSafari(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("S")
	KOVASafariIOS::OpenURL(state.GetString(1, ""));
	return 0;
}

/// Lua: web:canGoBack() -> can: boolean
/// True when the page history has a page before this one.
/// Return: can: true when there is a page to go back to; false before initWebView
int KOVAWebViewIOS::_canGoBack(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	state.PushBool(self->mPage && self->mPage->CanGoBack());
	return 1;
}

/// Lua: web:canGoForward() -> can: boolean
/// True when the page history has a page after this one.
/// Return: can: true when there is a page to go forward to; false before initWebView
int KOVAWebViewIOS::_canGoForward(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	state.PushBool(self->mPage && self->mPage->CanGoForward());
	return 1;
}

/// Lua: web:clickBack() -> nil
/// Goes back a page; with none to go back to, does nothing. On a page whose process stopped
/// answering, the step (or, with none to go back to, the page shown) loads in a new process.
int KOVAWebViewIOS::_clickBack(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	if (self->mPage) self->mPage->GoBack();
	return 0;
}

/// Lua: web:clickForward() -> nil
/// Goes forward a page; with none to go forward to, does nothing. On a page whose process
/// stopped answering, as clickBack.
int KOVAWebViewIOS::_clickForward(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	if (self->mPage) self->mPage->GoForward();
	return 0;
}

/// Lua: web:clickRefresh() -> nil
/// Loads the page again.
int KOVAWebViewIOS::_clickRefresh(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	if (self->mPage) self->mPage->Reload();
	return 0;
}

/// Lua: web:clickStop() -> nil
/// Stops loading the page; a load it stops raises DID_FAIL_LOAD_WITH_ERROR.
int KOVAWebViewIOS::_clickStop(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	if (self->mPage) self->mPage->StopLoading();
	return 0;
}

/// Lua: web:closeWebView() -> nil
/// Closes the web view; initWebView opens a new one.
int KOVAWebViewIOS::_closeWebView(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	self->CloseWebView();
	return 0;
}

/// Lua: web:getAllowsInlineMediaPlayback() -> allows: boolean
/// Whether media play inside the page.
/// Return: allows: true when media play inside the page; false before initWebView
int KOVAWebViewIOS::_getAllowsInlineMediaPlayback(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	state.PushBool(self->mPage && self->mAllowsInlineMedia);
	return 1;
}

/// Lua: web:getCurrentRequest() -> url: string?
/// The URL of the page shown; in a listener, the page the event is about. After a failed
/// load, the page the view still shows, or the failed one where it never showed one.
/// Return: url: the address of the page shown ("" before the first load was heard of); nothing
///     before initWebView
int KOVAWebViewIOS::_getCurrentRequest(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	if (!self->mPage) return 0;
	std::string url = self->mPage->CurrentURL();
	state.PushLString(url.data(), url.size());
	return 1;
}

/// Lua: web:getMediaPlaybackRequiresAction() -> requires: boolean
/// Whether media wait for the user to start them: true from initWebView until set, and the
/// page's media do.
/// Return: requires: true when media wait for the user; false before initWebView
int KOVAWebViewIOS::_getMediaPlaybackRequiresAction(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	state.PushBool(self->mPage && self->mMediaNeedsAction);
	return 1;
}

/// Lua: web:getScalesPageToFit() -> scales: boolean
/// Whether pages are scaled to fit the view.
/// Return: scales: true when pages are scaled to fit (initWebView turns it on); false before
///     initWebView
int KOVAWebViewIOS::_getScalesPageToFit(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	state.PushBool(self->mPage && self->mScalesPageToFit);
	return 1;
}

/// Lua: web:hasToolBar([flag: boolean = false]) -> nil
/// Chooses whether the next initWebView places a tool bar above the page. A view has the tool
/// bar unless hasToolBar(false) comes before initWebView; the setting takes effect at the next
/// initWebView. The desktop's tool bar holds only Done (which hides the view); a page gives
/// back, forward and refresh with clickBack, clickForward and clickRefresh.
/// Param: flag: true gives the next initWebView a tool bar of 44 points above the page; false or
///     absent none
int KOVAWebViewIOS::_hasToolBar(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	self->mHasToolbar = state.GetBool(2, false);
	return 0;
}

/// Lua: web:hideWebView() -> nil
/// Hides the view (show shows it again).
int KOVAWebViewIOS::_hideWebView(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	self->Hide();
	return 0;
}

/// Lua: web:initWebView([left: number = 0, top: number = 0, width: number = 0, height: number = 0, hidden: boolean = false]) -> nil
/// Opens the view at this rectangle of the window, in points from its top-left corner (pixels
/// at scale 1); a second call replaces the view. The rectangle stays put when the window is
/// resized; the page is laid out at its size in CSS pixels.
/// Param: left: the left edge of the view in the window, in points; absent means 0
/// Param: top: the top edge of the view in the window, in points; absent means 0
/// Param: width: the view's width in points; absent means 0
/// Param: height: the view's height in points, the tool bar included; absent means 0
/// Param: hidden: true opens the view hidden; absent means false
int KOVAWebViewIOS::_initWebView(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	self->InitWebView(state.GetInt(2, 0), state.GetInt(3, 0), state.GetInt(4, 0), state.GetInt(5, 0),
	                  state.GetBool(6, false));
	return 0;
}

/// Lua: web:isHidden() -> hidden: boolean
/// Whether the view is hidden.
/// Return: hidden: true while the view is hidden; false before initWebView
int KOVAWebViewIOS::_isHidden(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	state.PushBool(self->IsHidden());
	return 1;
}

/// Lua: web:isLoading() -> loading: boolean
/// Whether a page is loading.
/// Return: loading: true while a page loads; false before initWebView
int KOVAWebViewIOS::_isLoading(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	state.PushBool(self->mPage && self->mPage->IsLoading());
	return 1;
}

/// Lua: web:loadData(...: any) -> nil
/// Does nothing (kept for scripts that call it).
/// Param: ...: any arguments, all of them ignored by the call
int KOVAWebViewIOS::_loadData(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	(void)self;
	return 0;
}

/// Lua: web:loadHTML(html: string, [baseURL: string]) -> nil
/// Shows the HTML text; relative links resolve against baseURL. The text is read whole as
/// UTF-8: a zero byte is read as HTML reads one (dropped from the page's text), and a byte
/// that is not part of UTF-8 shows as U+FFFD.
/// Param: html: the HTML text to show, in UTF-8
/// Param: baseURL: the address relative links resolve against; absent or not a string means none
int KOVAWebViewIOS::_loadHTML(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "US")
	if (!self->mPage) return 0;
	size_t length = 0;
	const char* baseText = lua_type(L, 3) == LUA_TSTRING ? lua_tolstring(L, 3, &length) : "";
	std::string base(baseText, length);
	size_t htmlLength = 0;
	const char* html = state.GetLString(2, &htmlLength, "");
	self->mPage->LoadHTML(std::string(html, htmlLength), lua_type(L, 3) == LUA_TSTRING ? &base : nullptr);
	return 0;
}

/// Lua: web:loadRequest(url: string) -> nil
/// Loads the page at the URL, raising the load events. A path relative to the game's folder
/// loads as game:///path, its query and fragment kept ("help.html?x=1#y"); the game's files
/// (its folder and mounted archives, symbolic links in the folder followed, no "..") are
/// read by its own game: pages only, by fetch and XMLHttpRequest too, and a game: page frames
/// no web page. An absolute path loads as a file:// URL, outside the game's folder, under
/// WebKit's rules for files (no script access to other files or origins). "" loads
/// about:blank, asked of the SHOULD_START_LOAD_WITH_REQUEST listener as any load. Control
/// bytes and bytes that are no UTF-8 are %-escaped, so an address loads as the whole text given.
/// Param: url: the address of the page to load: http, https or file, or a path relative to the
///     game's folder (files in mounted archives too), loaded as game:///path
int KOVAWebViewIOS::_loadRequest(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "US")
	if (!self->mPage) return 0;
	self->mPage->SetDelegate(self);
	size_t length = 0;
	const char* url = state.GetLString(2, &length, "");
	self->mPage->LoadRequest(std::string(url, length));
	return 0;
}

/// Lua: web:runJavaScript(script: string) -> result: string?
/// Runs the script in the page and returns its result as text, whole (zero bytes too). On the
/// desktop the script runs in a script world of the game's own: it reads and changes the page's
/// document as the page's scripts do (elements, title, location, events, the page's requests),
/// but its globals and built-ins are its own, out of the page's reach. The page's script
/// variables and functions are not visible to it (a page shows its state in its document and
/// hears the game by DOM events or window.postMessage), nothing the page replaces (eval,
/// String, a prototype's methods) changes what it does or answers, and the page sees neither
/// its text nor its variables; it runs once. Its var and function declarations are kept for
/// later scripts while the document lasts; its let, const and class declarations last for that
/// script. The script is read whole as UTF-8 (a zero byte kept, a byte that is not part of
/// UTF-8 read as U+FFFD). A result longer than 16,777,216 characters (UTF-16 units, as
/// JavaScript counts them) is refused on every page, whatever its Content-Security-Policy:
/// nothing comes back, the log says why, and later calls answer as before. The desktop waits
/// at most a second for the page's answer, and a call takes no longer, whatever the answer's
/// length: a long answer comes in pieces while the second lasts, and one whose copy into the
/// script would end past it gives nothing, as a late answer does. An answer after that is
/// dropped unread, and while a script it gave up on is unanswered, later calls give nothing
/// at once (logged once) until the page answers.
/// Param: script: the JavaScript source to run in the page, in UTF-8
/// Return: result: the script's result as text; nothing before initWebView, at once before the
///     view's first page arrived (or its first since its process ended: a page still starting
///     is not waited for), when the script throws (its message is logged), when its result is
///     too long or when the page does not answer in time
int KOVAWebViewIOS::_runJavaScript(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "US")
	if (!self->mPage) return 0;
	size_t length = 0;
	const char* script = state.GetLString(2, &length, "");
	std::string result;
	if (!self->mPage->RunJavaScript(std::string(script, length), result)) return 0;
	state.PushLString(result.data(), result.size());
	return 1;
}

/// Lua: web:setAllowsInlineMediaPLayback([flag: boolean = false]) -> nil
/// Lets media play inside the page (the name's capital L is as published). The desktop plays
/// media inside the page always: the value is kept and returned.
/// Param: flag: true lets media play inside the page; false or absent does not
int KOVAWebViewIOS::_setAllowsInlineMediaPLayback(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	if (!self->mPage) return 0;
	self->mAllowsInlineMedia = state.GetBool(2, false);
	self->ApplyOptions();
	return 0;
}

/// Lua: web:setMediaPlaybackRequiresAction([flag: boolean = false]) -> nil
/// Makes media wait for the user to start them.
/// Param: flag: true makes media wait for the user; false or absent lets them start by themselves
int KOVAWebViewIOS::_setMediaPlaybackRequiresAction(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	if (!self->mPage) return 0;
	self->mMediaNeedsAction = state.GetBool(2, false);
	self->ApplyOptions();
	return 0;
}

/// Lua: web:setScalesPageToFit([flag: boolean = false]) -> nil
/// Scales pages to fit the view. The desktop lays pages out at the view's width whatever the
/// value: it is kept and returned.
/// Param: flag: true scales pages to fit the view; false or absent shows them at their size
int KOVAWebViewIOS::_setScalesPageToFit(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	if (!self->mPage) return 0;
	self->mScalesPageToFit = state.GetBool(2, false);
	self->ApplyOptions();
	return 0;
}

/// Lua: web:show() -> nil
/// Shows the view again after hideWebView.
int KOVAWebViewIOS::_show(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWebViewIOS, "U")
	self->Show();
	return 0;
}
