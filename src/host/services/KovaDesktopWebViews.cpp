// KovaDesktopWebViews.cpp: the web views' libraries, shared web context, frame update,
// drawing, input and the game's own URL scheme.
#include <host/services/KovaDesktopWebViews.h>
#include <host/app/KovaSystemLog.h>
#include <host/overlay/KovaOverlay.h>
#include <host/overlay/KovaPanelStyle.h>
#include <host/web/KovaGameScheme.h>
#include <host/web/KovaStandInPage.h>
#include <host/web/KovaWebLibrary.h>
#include <host/web/KovaWpePage.h>
#include <unistd.h>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

constexpr float kLabelSize = 17.0f;
// The steps of the overlay's preparation: its programs (linked as it begins), a picture's
// shader (a picture neither side of which is a power of two, as a page's rarely is), the
// toolbar's label.
constexpr int kPrepareSteps = 3;
constexpr const char* kDoneLabel = "Done";
// WebKit's work each frame is bounded: at most this many dispatches of its main context.
constexpr int kPumpLimit = 200;
// Where WebKit's sandbox runs its web processes, and what it needs there (WebKit has the
// paths built in, and ends the process when it cannot start them).
constexpr const char* kSandboxPrograms[] = {"/usr/bin/bwrap", "/usr/bin/xdg-dbus-proxy"};
// WebKit starts no sandbox where this file says the process runs in a container.
constexpr const char* kContainerMark = "/.dockerenv";
// What a web view is where web views are not available.
constexpr const char* kStandIn = "a view shows nothing, runJavaScript gives nothing, and each load fails with "
                                 "DID_FAIL_LOAD_WITH_ERROR in the next frame";

double Now() {
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Inside(const KOVAWebPage::Rect& rect, float x, float y) {
	return x >= (float)rect.mX && y >= (float)rect.mY && x < (float)(rect.mX + rect.mWidth) &&
	       y < (float)(rect.mY + rect.mHeight);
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
		case SDLK_RETURN: case SDLK_KP_ENTER: return KovaWebKeys::RETURN;
		case SDLK_BACKSPACE: return KovaWebKeys::BACKSPACE;
		case SDLK_TAB: return KovaWebKeys::TAB;
		case SDLK_ESCAPE: return KovaWebKeys::ESCAPE;
		case SDLK_DELETE: return KovaWebKeys::DELETE;
		case SDLK_LEFT: return KovaWebKeys::LEFT;
		case SDLK_RIGHT: return KovaWebKeys::RIGHT;
		case SDLK_UP: return KovaWebKeys::UP;
		case SDLK_DOWN: return KovaWebKeys::DOWN;
		case SDLK_HOME: return KovaWebKeys::HOME;
		case SDLK_END: return KovaWebKeys::END;
		case SDLK_PAGEUP: return KovaWebKeys::PAGE_UP;
		case SDLK_PAGEDOWN: return KovaWebKeys::PAGE_DOWN;
		case SDLK_LSHIFT: case SDLK_RSHIFT: return KovaWebKeys::SHIFT;
		case SDLK_LCTRL: case SDLK_RCTRL: return KovaWebKeys::CONTROL;
		case SDLK_LALT: case SDLK_RALT: return KovaWebKeys::ALT;
		default: return 0;
	}
}

} // namespace

bool KovaDesktopWebViews::SandboxWanted() {
	const char* setting = getenv("KOVA_WEB_SANDBOX");
	return !(setting && strcmp(setting, "0") == 0);
}

KovaDesktopWebViews::~KovaDesktopWebViews() {
	for (KovaHostWebPage* page : mPages) page->Disown();
	mPages.clear();
	if (mLoader.joinable()) mLoader.join();
	if (mContext) {
		// The network process ends with the context; what WebKit still has to say on the way
		// out is heard, briefly.
		mLibrary->g_object_unref(mContext);
		mContext = nullptr;
		Pump();
	}
}

bool KovaDesktopWebViews::Begin() {
	// WebKit's sandbox, where WebKit would run it.
	mSandbox = SandboxWanted();
	mHow = "in WebKit's sandbox (bubblewrap)";
	if (!mSandbox) {
		mHow = "without WebKit's sandbox: KOVA_WEB_SANDBOX is 0";
	} else if (access(kContainerMark, F_OK) == 0) {
		// Not asked for at all: WebKit would still look for another sandbox launcher at the
		// first page's process, a start of a process of its own in that frame.
		mSandbox = false;
		mHow = std::string("without WebKit's sandbox: WebKit runs none inside a container (") + kContainerMark + " exists)";
	} else {
		for (const char* program : kSandboxPrograms) {
			if (access(program, X_OK) != 0) {
				mWhy = std::string("WebKit's sandbox needs ") + program + ", which cannot run (" + strerror(errno) +
				       "); KOVA_WEB_SANDBOX=0 runs web pages without it";
				return false;
			}
		}
	}
	KovaSystemLog("kova: web pages run %s", mHow.c_str());
	// Opening WebKit's libraries takes from tens of milliseconds to a second: the game's
	// frames go on meanwhile.
	try {
		mLoader = std::thread([this] {
			mLoadedLibrary = KovaWebLibrary::Get(mLoadedWhy);
			mLoaded.store(true, std::memory_order_release);
		});
	} catch (const std::system_error&) {
		mLoadedLibrary = KovaWebLibrary::Get(mLoadedWhy);
		mLoaded.store(true, std::memory_order_release);
	}
	return true;
}

bool KovaDesktopWebViews::StartWebKit() {
	const KovaWebLibrary* library = mLoadedLibrary;
	if (!library) {
		mWhy = mLoadedWhy;
		return false;
	}
	if (!library->StartBackend(mWhy)) return false;
	// WebKit starts itself (its engine, its types) with its first object: done apart, for good.
	library->g_type_class_ref(library->webkit_web_context_get_type());
	mLibrary = library;
	return true;
}

void KovaDesktopWebViews::Open() {
	// One context for the run, keeping nothing on disk (no cookies, cache or storage outlive
	// it), whose web processes WebKit ends past their memory limit, checked four times a second.
	WebKitWebsiteDataManager* data = mLibrary->webkit_website_data_manager_new_ephemeral();
	WebKitMemoryPressureSettings* memory = mLibrary->webkit_memory_pressure_settings_new();
	mLibrary->webkit_memory_pressure_settings_set_memory_limit(memory, KovaWpePage::MEMORY_LIMIT_MB);
	mLibrary->webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
	mLibrary->webkit_memory_pressure_settings_set_poll_interval(memory, KovaWpePage::MEMORY_POLL_INTERVAL);
	mContext = static_cast<WebKitWebContext*>(mLibrary->g_object_new(mLibrary->webkit_web_context_get_type(),
	                                                                  "website-data-manager", data,
	                                                                  "memory-pressure-settings", memory, nullptr));
	mLibrary->webkit_memory_pressure_settings_free(memory);
	mLibrary->g_object_unref(data);
	if (mSandbox) mLibrary->webkit_web_context_set_sandbox_enabled(mContext, TRUE);
	KovaGameScheme::Register(*mLibrary, mContext);
}

void KovaDesktopWebViews::GiveUp() {
	mStart = Start::UNAVAILABLE;
	KovaSystemLog("kova: web views are not available: %s; %s", mWhy.c_str(), kStandIn);
	for (uint64_t id : mWaiting) {
		if (KovaHostWebPage* page = Find(id)) static_cast<KovaWpePage*>(page)->Unavailable(mWhy);
	}
	mWaiting.clear();
}

void KovaDesktopWebViews::Advance(bool all) {
	if (mStart == Start::LOADING) {
		if (!all && !mLoaded.load(std::memory_order_acquire)) return;
		mLoader.join();
		mStart = Start::STARTING;
		if (!mLoadedLibrary) {
			mWhy = mLoadedWhy;
			GiveUp();
			return;
		}
		if (!all) return;  // WebKit's start in the next frame
	}
	if (mStart == Start::STARTING) {
		if (!StartWebKit()) {
			GiveUp();
			return;
		}
		mStart = Start::OPENING;
		if (!all) return;  // the context in the next frame
	}
	if (mStart == Start::OPENING) {
		Open();
		mStart = Start::OPEN;
		if (!all) return;  // the first view in the next frame
	}
	// A view a step: its first load goes with it.
	while (mStart == Start::OPEN && !mWaiting.empty()) {
		uint64_t id = mWaiting.front();
		mWaiting.erase(mWaiting.begin());
		if (KovaHostWebPage* page = Find(id)) {
			static_cast<KovaWpePage*>(page)->Attach(*mLibrary, mContext);
			if (!all) return;
		}
	}
}

std::unique_ptr<KOVAWebPage> KovaDesktopWebViews::CreatePage() {
	if (mStart == Start::NOT_ASKED) {
		mStart = Start::LOADING;
		if (!Begin()) GiveUp();
	}
	std::unique_ptr<KovaHostWebPage> page;
	Owner* owner = this;
	if (mStart == Start::UNAVAILABLE) {
		page = std::make_unique<KovaStandInPage>(owner, mNextId++, mWhy);
	} else {
		auto wpe = std::make_unique<KovaWpePage>(owner, mNextId++);
		if (mStart == Start::OPEN && mWaiting.empty()) {
			wpe->Attach(*mLibrary, mContext);
		} else {
			mWaiting.push_back(wpe->GetId());
		}
		page = std::move(wpe);
	}
	mPages.push_back(page.get());
	return page;
}

void KovaDesktopWebViews::PageGone(KovaHostWebPage* page) {
	mPages.erase(std::remove(mPages.begin(), mPages.end(), page), mPages.end());
	mWaiting.erase(std::remove(mWaiting.begin(), mWaiting.end(), page->GetId()), mWaiting.end());
	if (mFocus == page->GetId()) mFocus = 0;
	if (mPointer == page->GetId()) mPointer = 0;
	if (mFingers == page->GetId()) mFingers = 0;
}

KovaHostWebPage* KovaDesktopWebViews::Find(uint64_t id) const {
	for (KovaHostWebPage* page : mPages) {
		if (page->GetId() == id) return page;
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
	Advance(false);
	if (mPages.empty() && !mContext) return;
	Pump();
	Tick();
	if (mContext) {
		mNetworkWatch.Check(Now());
		mPageWatch.Check(Now(), KovaWpePage::MEMORY_LIMIT_MB);
	}
	Deliver();
	if (mWaitForPaint) WaitForPaint(0.0, 0.0);
}

void KovaDesktopWebViews::WaitForPaint(double quiet, double patience) {
	Advance(true);
	if (!mLibrary) return;
	// Each page at most a few seconds from the start of its load, or patience seconds from
	// now, and none that does not answer.
	double from = Now();
	for (;;) {
		double now = Now();
		bool waiting = false;
		for (KovaHostWebPage* page : mPages) {
			bool painting = !page->IsSettled() || now < page->GetLastPaint() + quiet;
			double until = page->GetSettleBy();
			if (until > 0.0) until = std::max(until, from + patience);
			waiting = waiting || (painting && now < until);
		}
		if (!waiting) break;
		if (!mLibrary->g_main_context_iteration(mLibrary->g_main_context_default(), FALSE)) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		Tick();
		Deliver();
	}
}

bool KovaDesktopWebViews::IsSettled() const {
	for (KovaHostWebPage* page : mPages) {
		if (!page->IsSettled()) return false;
	}
	return true;
}

void KovaDesktopWebViews::Tick() {
	double now = Now();
	for (KovaHostWebPage* page : mPages) page->Tick(now);
}

void KovaDesktopWebViews::Deliver() {
	// A listener may close or delete any page, its own too: pages are found again by id after
	// each call, and a decision whose page went is dropped.
	std::vector<uint64_t> ids;
	for (KovaHostWebPage* page : mPages) ids.push_back(page->GetId());
	for (uint64_t id : ids) {
		KovaHostWebPage::Event event;
		for (KovaHostWebPage* page = Find(id); page && page->TakeEvent(event); page = Find(id)) {
			KOVAWebPage::Delegate* delegate = page->GetDelegate();
			switch (event.mKind) {
				case KovaHostWebPage::Event::SHOULD_START: {
					bool load = !delegate || delegate->ShouldStartLoad(event.mURL, event.mNavigationType);
					if (KovaHostWebPage* still = Find(id)) {
						still->Decide(event, load);
					} else if (event.mDecision) {
						mLibrary->webkit_policy_decision_ignore(event.mDecision);
						mLibrary->g_object_unref(event.mDecision);
					}
					break;
				}
				case KovaHostWebPage::Event::STARTED:
					if (delegate) delegate->DidStartLoad();
					break;
				case KovaHostWebPage::Event::FINISHED:
					if (delegate) delegate->DidFinishLoad();
					break;
				case KovaHostWebPage::Event::FAILED:
					if (delegate) delegate->DidFailLoad(event.mError);
					break;
				case KovaHostWebPage::Event::MOVED:
					break;
			}
		}
	}
}

bool KovaDesktopWebViews::IsVisible() const {
	for (const KovaHostWebPage* page : mPages) {
		if (page->IsPageShown() || page->IsToolbarShown()) return true;
	}
	return false;
}

bool KovaDesktopWebViews::NeedsDraw() const {
	if (IsVisible()) return true;
	if (mPrepared >= kPrepareSteps || mStart != Start::OPEN) return false;
	for (const KovaHostWebPage* page : mPages) {
		if (page->IsPageShown()) return false;
	}
	return !mPages.empty();
}

void KovaDesktopWebViews::Prepare(KovaOverlay& overlay) {
	// Drawn where it does not show: transparent, blended over the game's frame.
	const KovaOverlay::Color clear = {0.0f, 0.0f, 0.0f, 0.0f};
	switch (mPrepared++) {
		case 0:
			overlay.FillRect(0.0f, 0.0f, 1.0f, 1.0f, clear);
			break;
		case 1: {
			static const uint8_t kClearPixels[3 * 3 * 4] = {};
			overlay.Picture(kClearPixels, 3, 3, 0, 0.0f, 0.0f, 1.0f, 1.0f, KovaOverlay::PICTURE_SLOT_WEB);
			break;
		}
		default:
			overlay.Text(0.0f, 0.0f, kDoneLabel, kLabelSize, clear);
			break;
	}
}

void KovaDesktopWebViews::Draw(KovaOverlay& overlay, float width, float height) {
	mWidth = width;
	mHeight = height;
	if (!IsVisible()) {
		Prepare(overlay);
		return;
	}
	mPrepared = kPrepareSteps;  // a page shows: what is left is prepared as it is drawn
	uint32_t slot = KovaOverlay::PICTURE_SLOT_WEB;
	for (const KovaHostWebPage* page : mPages) {
		// Nothing of a page shows until its content painted.
		if (page->IsPageShown()) {
			const KOVAWebPage::Rect& rect = page->GetPageRect();
			overlay.Picture(page->GetPixels().data(), page->GetPixelWidth(), page->GetPixelHeight(), page->GetSerial(),
			                (float)rect.mX, (float)rect.mY, (float)rect.mWidth, (float)rect.mHeight, slot++);
		}
		if (page->IsToolbarShown()) {
			const KOVAWebPage::Rect& bar = page->GetToolbarRect();
			float x = (float)bar.mX, y = (float)bar.mY, w = (float)bar.mWidth, h = (float)bar.mHeight;
			overlay.FillRect(x, y, w, h, KovaPanelStyle::kPanel);
			overlay.FillRect(x, y + h - 1.0f, w, 1.0f, KovaPanelStyle::kRule);
			const std::string label = kDoneLabel;
			float labelWidth = 0.0f;
			for (char c : label) labelWidth += overlay.Advance((uint32_t)c, kLabelSize);
			float labelX = x + w - DONE_WIDTH + (DONE_WIDTH - labelWidth) / 2.0f;
			float labelY = y + (h - KovaOverlay::LineHeight(kLabelSize)) / 2.0f;
			overlay.Text(labelX, labelY, label, kLabelSize, KovaPanelStyle::kButton);
		}
	}
}

KovaHostWebPage* KovaDesktopWebViews::PageAt(float x, float y) const {
	for (auto it = mPages.rbegin(); it != mPages.rend(); ++it) {
		KovaHostWebPage* page = *it;
		if (page->IsPageShown() && Inside(page->GetPageRect(), x, y)) return page;
		if (page->IsToolbarShown() && Inside(page->GetToolbarRect(), x, y)) return page;
	}
	return nullptr;
}

bool KovaDesktopWebViews::OnPress(float x, float y, uint32_t button, bool finger) {
	KovaHostWebPage* page = PageAt(x, y);
	if (!page) {
		mFocus = 0;  // the game has the keys again
		return false;
	}
	mFocus = page->GetId();
	if (page->IsPageShown() && Inside(page->GetPageRect(), x, y)) {
		const KOVAWebPage::Rect& rect = page->GetPageRect();
		(finger ? mFingers : mPointer) = page->GetId();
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
	KovaHostWebPage* page = Find(mFocus);
	if (!page || !page->IsPageShown()) return false;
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
			KovaHostWebPage* page = Find(mPointer);
			bool held = page != nullptr;
			if (!page) page = PageAt(x, y);
			if (!page) return false;
			if (!page->IsPageShown() || (!held && !Inside(page->GetPageRect(), x, y))) return true;  // the toolbar's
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
			KovaHostWebPage* page = PageAt((float)event.wheel.mouseX, (float)event.wheel.mouseY);
			if (!page || !page->IsPageShown() || !Inside(page->GetPageRect(), (float)event.wheel.mouseX, (float)event.wheel.mouseY)) {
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
			KovaHostWebPage* page = Find(mFingers);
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
