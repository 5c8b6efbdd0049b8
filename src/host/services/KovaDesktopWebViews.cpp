// KovaDesktopWebViews.cpp: the web views' libraries, shared web context, frame update,
// drawing, input and the game's own URL scheme.
#include <host/services/KovaDesktopWebViews.h>
#include <host/app/KovaSystemLog.h>
#include <host/overlay/KovaOverlay.h>
#include <host/overlay/KovaPanelStyle.h>
#include <host/web/KovaWebLibrary.h>
#include <host/web/KovaWpePage.h>
#include <core/files/vfs.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

const KovaOverlay::Color kBlank = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kLabelSize = 17.0f;
// WebKit's work each frame is bounded: at most this many dispatches of its main context.
constexpr int kPumpLimit = 200;
// The largest file the game's scheme serves (the file layer reads it whole).
constexpr long kLargestFile = 64L * 1024 * 1024;

double Now() {
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Inside(const KOVAWebPage::Rect& rect, float x, float y) {
	return x >= (float)rect.mX && y >= (float)rect.mY && x < (float)(rect.mX + rect.mWidth) &&
	       y < (float)(rect.mY + rect.mHeight);
}

// The game's file a game:/// URL's path names, or empty when it names none of the game's
// (a parent directory step, an empty name, a zero byte). The path is %-decoded.
std::string GamePath(const char* urlPath) {
	std::string path;
	for (const char* p = urlPath ? urlPath : ""; *p; ++p) {
		auto hex = [](char c) { return isdigit((unsigned char)c) ? c - '0' : isxdigit((unsigned char)c) ? (tolower(c) - 'a' + 10) : -1; };
		if (*p == '%' && hex(p[1]) >= 0 && hex(p[2]) >= 0) {
			path += (char)(hex(p[1]) * 16 + hex(p[2]));
			p += 2;
		} else {
			path += *p;
		}
	}
	while (!path.empty() && path[0] == '/') path.erase(0, 1);
	if (path.empty() || path.find('\0') != std::string::npos) return std::string();
	// Each step stays inside the folder.
	size_t start = 0;
	while (start <= path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string::npos) end = path.size();
		if (path.compare(start, end - start, "..") == 0 && end - start == 2) return std::string();
		start = end + 1;
	}
	return path;
}

const char* MimeType(const std::string& path) {
	static const std::pair<const char*, const char*> kTypes[] = {
	    {".html", "text/html"}, {".htm", "text/html"},        {".css", "text/css"},       {".js", "text/javascript"},
	    {".png", "image/png"},  {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},    {".gif", "image/gif"},
	    {".svg", "image/svg+xml"}, {".webp", "image/webp"},   {".json", "application/json"}, {".txt", "text/plain"},
	};
	for (const auto& type : kTypes) {
		size_t length = strlen(type.first);
		if (path.size() >= length && strcasecmp(path.c_str() + path.size() - length, type.first) == 0) return type.second;
	}
	return "application/octet-stream";
}

// WebKit's button numbers: 1 the left, 2 the right, 3 the middle.
uint32_t WpeButton(uint8_t sdlButton) {
	switch (sdlButton) {
		case SDL_BUTTON_LEFT: return 1;
		case SDL_BUTTON_RIGHT: return 2;
		case SDL_BUTTON_MIDDLE: return 3;
		default: return 0;
	}
}

uint32_t WpeModifiers(uint16_t mod) {
	uint32_t modifiers = 0;
	if (mod & KMOD_CTRL) modifiers |= wpe_input_keyboard_modifier_control;
	if (mod & KMOD_SHIFT) modifiers |= wpe_input_keyboard_modifier_shift;
	if (mod & KMOD_ALT) modifiers |= wpe_input_keyboard_modifier_alt;
	if (mod & KMOD_GUI) modifiers |= wpe_input_keyboard_modifier_meta;
	return modifiers;
}

// The keysym of a key that types no text (text arrives as text events), or 0.
uint32_t Keysym(SDL_Keycode key) {
	switch (key) {
		case SDLK_RETURN: case SDLK_KP_ENTER: return WPE_KEY_Return;
		case SDLK_BACKSPACE: return WPE_KEY_BackSpace;
		case SDLK_TAB: return WPE_KEY_Tab;
		case SDLK_ESCAPE: return WPE_KEY_Escape;
		case SDLK_DELETE: return WPE_KEY_Delete;
		case SDLK_LEFT: return WPE_KEY_Left;
		case SDLK_RIGHT: return WPE_KEY_Right;
		case SDLK_UP: return WPE_KEY_Up;
		case SDLK_DOWN: return WPE_KEY_Down;
		case SDLK_HOME: return WPE_KEY_Home;
		case SDLK_END: return WPE_KEY_End;
		case SDLK_PAGEUP: return WPE_KEY_Page_Up;
		case SDLK_PAGEDOWN: return WPE_KEY_Page_Down;
		case SDLK_LSHIFT: case SDLK_RSHIFT: return WPE_KEY_Shift_L;
		case SDLK_LCTRL: case SDLK_RCTRL: return WPE_KEY_Control_L;
		case SDLK_LALT: case SDLK_RALT: return WPE_KEY_Alt_L;
		default: return 0;
	}
}

} // namespace

// A page that takes itself out of the web views' list as it goes.
class KovaDesktopWebViews::TrackedPage : public KovaWpePage {
public:
	TrackedPage(KovaDesktopWebViews& owner, uint64_t id)
		: KovaWpePage(*owner.mLibrary, owner.mContext), mOwner(&owner), mId(id) {}
	~TrackedPage() override {
		if (mOwner) mOwner->Forget(this);
	}
	KovaDesktopWebViews* mOwner;  ///< the web views; cleared if they go first
	const uint64_t mId;           ///< never reused, so a page found by id is the one meant
};

bool KovaDesktopWebViews::SandboxWanted() {
	const char* setting = getenv("KOVA_WEB_SANDBOX");
	return !(setting && strcmp(setting, "0") == 0);
}

KovaDesktopWebViews::~KovaDesktopWebViews() {
	for (TrackedPage* page : mPages) page->mOwner = nullptr;
	mPages.clear();
	if (mContext) {
		// The network process ends with the context; what WebKit still has to say on the way
		// out is heard, briefly.
		mLibrary->g_object_unref(mContext);
		mContext = nullptr;
		Pump();
	}
}

std::unique_ptr<KOVAWebPage> KovaDesktopWebViews::CreatePage() {
	if (!mTried) {
		mTried = true;
		std::string why;
		mLibrary = KovaWebLibrary::Get(why);
		if (!mLibrary) KovaSystemLog("kova: web views are not available: %s", why.c_str());
	}
	if (!mLibrary) return nullptr;
	if (!mContext) {
		// One context for the run, keeping nothing on disk (no cookies, cache or storage
		// outlive it).
		mContext = mLibrary->webkit_web_context_new_ephemeral();
		if (SandboxWanted()) mLibrary->webkit_web_context_set_sandbox_enabled(mContext, TRUE);
		mLibrary->webkit_web_context_register_uri_scheme(mContext, KovaWpePage::GAME_SCHEME, OnGameRequest, this,
		                                                 nullptr);
		// The game's files are local: pages from the web cannot load or read them.
		WebKitSecurityManager* security = mLibrary->webkit_web_context_get_security_manager(mContext);
		mLibrary->webkit_security_manager_register_uri_scheme_as_local(security, KovaWpePage::GAME_SCHEME);
		mLibrary->webkit_security_manager_register_uri_scheme_as_secure(security, KovaWpePage::GAME_SCHEME);
	}
	auto page = std::make_unique<TrackedPage>(*this, mNextId++);
	mPages.push_back(page.get());
	return page;
}

void KovaDesktopWebViews::Forget(TrackedPage* page) {
	mPages.erase(std::remove(mPages.begin(), mPages.end(), page), mPages.end());
	if (mFocus == page->mId) mFocus = 0;
	if (mPointer == page->mId) mPointer = 0;
	if (mFingers == page->mId) mFingers = 0;
}

KovaDesktopWebViews::TrackedPage* KovaDesktopWebViews::Find(uint64_t id) const {
	for (TrackedPage* page : mPages) {
		if (page->mId == id) return page;
	}
	return nullptr;
}

void KovaDesktopWebViews::Pump() {
	if (!mLibrary) return;
	GMainContext* context = mLibrary->g_main_context_default();
	for (int i = 0; i < kPumpLimit && mLibrary->g_main_context_iteration(context, FALSE); ++i) {
	}
}

void KovaDesktopWebViews::Update() {
	if (!mLibrary || !mContext) return;
	Pump();
	Deliver();
	if (!mLockstep) return;
	// A lockstep run shows a page once it loaded and painted: the frame waits for that, each
	// page at most a few seconds from the start of its load.
	for (;;) {
		double now = Now();
		bool waiting = false;
		for (TrackedPage* page : mPages) waiting = waiting || (!page->IsSettled() && now < page->GetSettleBy());
		if (!waiting) break;
		if (!mLibrary->g_main_context_iteration(mLibrary->g_main_context_default(), FALSE)) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		Deliver();
	}
}

bool KovaDesktopWebViews::IsSettled() const {
	for (TrackedPage* page : mPages) {
		if (!page->IsSettled()) return false;
	}
	return true;
}

void KovaDesktopWebViews::Deliver() {
	// A listener may close or delete any page, its own too: pages are found again by id after
	// each call, and a decision whose page went is dropped.
	std::vector<uint64_t> ids;
	for (TrackedPage* page : mPages) ids.push_back(page->mId);
	for (uint64_t id : ids) {
		KovaWpePage::Event event;
		for (TrackedPage* page = Find(id); page && page->TakeEvent(event); page = Find(id)) {
			KOVAWebPage::Delegate* delegate = page->GetDelegate();
			switch (event.mKind) {
				case KovaWpePage::Event::SHOULD_START: {
					bool load = !delegate || delegate->ShouldStartLoad(event.mText, event.mNavigationType);
					if (TrackedPage* still = Find(id)) {
						still->Decide(event, load);
					} else {
						mLibrary->webkit_policy_decision_ignore(event.mDecision);
						mLibrary->g_object_unref(event.mDecision);
					}
					break;
				}
				case KovaWpePage::Event::STARTED:
					if (delegate) delegate->DidStartLoad();
					break;
				case KovaWpePage::Event::FINISHED:
					if (delegate) delegate->DidFinishLoad();
					break;
				case KovaWpePage::Event::FAILED:
					if (delegate) delegate->DidFailLoad(event.mText);
					break;
			}
		}
	}
}

bool KovaDesktopWebViews::IsVisible() const {
	for (const TrackedPage* page : mPages) {
		if (!page->IsPageHidden() || (page->HasToolbar() && !page->IsToolbarHidden())) return true;
	}
	return false;
}

void KovaDesktopWebViews::Draw(KovaOverlay& overlay, float width, float height) {
	mWidth = width;
	mHeight = height;
	uint32_t slot = KovaOverlay::PICTURE_SLOT_WEB;
	for (const TrackedPage* page : mPages) {
		if (!page->IsPageHidden()) {
			const KOVAWebPage::Rect& rect = page->GetPageRect();
			if (page->GetSerial() == 0) {
				// Until WebKit's first frame: the blank page.
				overlay.FillRect((float)rect.mX, (float)rect.mY, (float)rect.mWidth, (float)rect.mHeight, kBlank);
			} else {
				overlay.Picture(page->GetPixels().data(), page->GetPixelWidth(), page->GetPixelHeight(), page->GetSerial(),
				                (float)rect.mX, (float)rect.mY, (float)rect.mWidth, (float)rect.mHeight, slot++);
			}
		}
		if (page->HasToolbar() && !page->IsToolbarHidden()) {
			const KOVAWebPage::Rect& bar = page->GetToolbarRect();
			float x = (float)bar.mX, y = (float)bar.mY, w = (float)bar.mWidth, h = (float)bar.mHeight;
			overlay.FillRect(x, y, w, h, KovaPanelStyle::kPanel);
			overlay.FillRect(x, y + h - 1.0f, w, 1.0f, KovaPanelStyle::kRule);
			const std::string label = "Done";
			float labelWidth = 0.0f;
			for (char c : label) labelWidth += overlay.Advance((uint32_t)c, kLabelSize);
			float labelX = x + w - DONE_WIDTH + (DONE_WIDTH - labelWidth) / 2.0f;
			float labelY = y + (h - KovaOverlay::LineHeight(kLabelSize)) / 2.0f;
			overlay.Text(labelX, labelY, label, kLabelSize, KovaPanelStyle::kButton);
		}
	}
}

KovaDesktopWebViews::TrackedPage* KovaDesktopWebViews::PageAt(float x, float y) const {
	for (auto it = mPages.rbegin(); it != mPages.rend(); ++it) {
		TrackedPage* page = *it;
		if (!page->IsPageHidden() && Inside(page->GetPageRect(), x, y)) return page;
		if (page->HasToolbar() && !page->IsToolbarHidden() && Inside(page->GetToolbarRect(), x, y)) return page;
	}
	return nullptr;
}

bool KovaDesktopWebViews::OnPress(float x, float y, uint32_t button, bool finger) {
	TrackedPage* page = PageAt(x, y);
	if (!page) {
		mFocus = 0;  // the game has the keys again
		return false;
	}
	mFocus = page->mId;
	if (!page->IsPageHidden() && Inside(page->GetPageRect(), x, y)) {
		const KOVAWebPage::Rect& rect = page->GetPageRect();
		(finger ? mFingers : mPointer) = page->mId;
		page->PointerButton(x - (float)rect.mX, y - (float)rect.mY, button, true, 0);
		return true;
	}
	// The toolbar: its Done button hides the page and the bar; the rest of it does nothing.
	const KOVAWebPage::Rect& bar = page->GetToolbarRect();
	if (x >= (float)(bar.mX + bar.mWidth) - DONE_WIDTH) {
		mFocus = 0;
		if (KOVAWebPage::Delegate* delegate = page->GetDelegate()) delegate->DonePressed();
	}
	return true;
}

bool KovaDesktopWebViews::OnKey(const SDL_Event& event) {
	TrackedPage* page = Find(mFocus);
	if (!page || page->IsPageHidden()) return false;
	switch (event.type) {
		case SDL_KEYDOWN:
		case SDL_KEYUP: {
			uint32_t modifiers = WpeModifiers(event.key.keysym.mod);
			uint32_t keysym = Keysym(event.key.keysym.sym);
			// With control, alt or the system key held a letter is a command, not text.
			bool command = (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
			if (!keysym && command && event.key.keysym.sym > 0 && event.key.keysym.sym < 128) {
				keysym = (uint32_t)event.key.keysym.sym;
			}
			if (keysym) page->Key(keysym, event.type == SDL_KEYDOWN, modifiers);
			return true;
		}
		case SDL_TEXTINPUT: {
			// Each character typed is a key that goes down and up.
			const auto* text = reinterpret_cast<const unsigned char*>(event.text.text);
			for (size_t i = 0; text[i];) {
				uint32_t code = text[i];
				size_t length = code < 0x80 ? 1 : code < 0xe0 ? 2 : code < 0xf0 ? 3 : 4;
				if (length > 1) code &= 0x3f >> (length - 1);
				for (size_t k = 1; k < length && text[i + k]; ++k) code = (code << 6) | (text[i + k] & 0x3f);
				i += length;
				uint32_t keysym = mLibrary->wpe_unicode_to_key_code(code);
				page->Key(keysym, true, 0);
				page->Key(keysym, false, 0);
			}
			return true;
		}
		default:
			return true;  // an input method's composition: the page's, unused
	}
}

bool KovaDesktopWebViews::HandleEvent(const SDL_Event& event) {
	if (mPages.empty()) return false;
	switch (event.type) {
		case SDL_MOUSEBUTTONDOWN:
			return OnPress((float)event.button.x, (float)event.button.y, WpeButton(event.button.button), false);
		case SDL_MOUSEBUTTONUP:
		case SDL_MOUSEMOTION: {
			float x = event.type == SDL_MOUSEMOTION ? (float)event.motion.x : (float)event.button.x;
			float y = event.type == SDL_MOUSEMOTION ? (float)event.motion.y : (float)event.button.y;
			TrackedPage* page = Find(mPointer);
			bool held = page != nullptr;
			if (!page) page = PageAt(x, y);
			if (!page) return false;
			if (page->IsPageHidden() || (!held && !Inside(page->GetPageRect(), x, y))) return true;  // the toolbar's
			const KOVAWebPage::Rect& rect = page->GetPageRect();
			if (event.type == SDL_MOUSEMOTION) {
				page->PointerMotion(x - (float)rect.mX, y - (float)rect.mY, 0);
			} else {
				page->PointerButton(x - (float)rect.mX, y - (float)rect.mY, WpeButton(event.button.button), false, 0);
				if (!page->HasButtonsHeld()) mPointer = 0;
			}
			return true;
		}
		case SDL_MOUSEWHEEL: {
			TrackedPage* page = PageAt((float)event.wheel.mouseX, (float)event.wheel.mouseY);
			if (!page || page->IsPageHidden() || !Inside(page->GetPageRect(), (float)event.wheel.mouseX, (float)event.wheel.mouseY)) {
				return page != nullptr;
			}
			const KOVAWebPage::Rect& rect = page->GetPageRect();
			page->Wheel((float)event.wheel.mouseX - (float)rect.mX, (float)event.wheel.mouseY - (float)rect.mY,
			            event.wheel.preciseX, event.wheel.preciseY);
			return true;
		}
		case SDL_FINGERDOWN:
		case SDL_FINGERMOTION:
		case SDL_FINGERUP: {
			// A finger is the page's pointer with its first button held.
			float x = event.tfinger.x * mWidth, y = event.tfinger.y * mHeight;
			if (event.type == SDL_FINGERDOWN) return OnPress(x, y, 1, true);
			TrackedPage* page = Find(mFingers);
			if (!page) return PageAt(x, y) != nullptr;
			const KOVAWebPage::Rect& rect = page->GetPageRect();
			if (event.type == SDL_FINGERMOTION) {
				page->PointerMotion(x - (float)rect.mX, y - (float)rect.mY, 0);
			} else {
				page->PointerButton(x - (float)rect.mX, y - (float)rect.mY, 1, false, 0);
				mFingers = 0;
			}
			return true;
		}
		case SDL_KEYDOWN:
		case SDL_KEYUP:
		case SDL_TEXTINPUT:
		case SDL_TEXTEDITING:
			return OnKey(event);
		default:
			return false;
	}
}

//----------------------------------------------------------------//
// game:///path: the game's files, read through the file layer (its folder and mounted
// archives), for pages the game loads from its folder. Nothing outside the folder is named.

void KovaDesktopWebViews::OnGameRequest(_WebKitURISchemeRequest* request, void* data) {
	auto* self = static_cast<KovaDesktopWebViews*>(data);
	const KovaWebLibrary& library = *self->mLibrary;
	// Only a page of the game's own reads its files: WebKit lets a page from anywhere else
	// ask for them by script, so the page the request comes from must be one of the game's.
	// (By the time the game's page itself is asked for, the view already shows its URL.)
	WebKitWebView* view = library.webkit_uri_scheme_request_get_web_view(request);
	const char* shown = view ? library.webkit_web_view_get_uri(view) : nullptr;
	std::string prefix = std::string(KovaWpePage::GAME_SCHEME) + ":";
	bool own = shown && strncmp(shown, prefix.c_str(), prefix.size()) == 0;
	std::string path = own ? GamePath(library.webkit_uri_scheme_request_get_path(request)) : std::string();
	VfsFile* file = path.empty() ? nullptr : vfs_fopen(path.c_str(), "rb");
	long size = -1;
	if (file && vfs_fseek(file, 0, SEEK_END) == 0) size = vfs_ftell(file);
	if (!file || size < 0 || size > kLargestFile || vfs_fseek(file, 0, SEEK_SET) != 0) {
		vfs_fclose(file);
		GError* error = library.g_error_new_literal(library.g_quark_from_static_string("kova-game-files"), 404,
		                                            "no such file in the game");
		library.webkit_uri_scheme_request_finish_error(request, error);
		library.g_error_free(error);
		return;
	}
	auto* bytes = static_cast<char*>(library.g_malloc(size > 0 ? (size_t)size : 1));
	size_t got = size > 0 ? vfs_fread(bytes, 1, (size_t)size, file) : 0;
	vfs_fclose(file);
	GInputStream* stream = library.g_memory_input_stream_new_from_data(bytes, (gssize)got, library.g_free);
	library.webkit_uri_scheme_request_finish(request, stream, (gint64)got, MimeType(path));
	library.g_object_unref(stream);
}
