// KovaInputRouter.cpp: the routing table and the release of the game's held input.
#include <host/input/KovaInputRouter.h>
#include <host/input/KovaKeyInput.h>
#include <host/input/KovaMouseInput.h>
#include <host/input/KovaTouchInput.h>

KovaInputRouter::Kind KovaInputRouter::KindOf(const SDL_Event& event) {
	switch (event.type) {
		case SDL_KEYDOWN: return KEY_DOWN;
		case SDL_KEYUP: return KEY_UP;
		case SDL_TEXTINPUT: return TEXT;
		case SDL_TEXTEDITING: return TEXT_EDITING;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP: return MOUSE_BUTTON;
		case SDL_MOUSEMOTION: return MOUSE_MOTION;
		case SDL_MOUSEWHEEL: return MOUSE_WHEEL;
		case SDL_FINGERDOWN:
		case SDL_FINGERMOTION:
		case SDL_FINGERUP: return FINGER;
		case SDL_QUIT: return WINDOW;
		case SDL_WINDOWEVENT:
			return event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST
			           ? FOCUS
			           : WINDOW;
		default: return OTHER;
	}
}

const char* KovaInputRouter::OwnerName(Owner owner) {
	switch (owner) {
		case GAME: return "game";
		case FIELD: return "field";
		case ALERT: return "alert";
		case PAGE: return "page";
		case APPLICATION: return "application";
		case NOBODY: break;
	}
	return "nobody";
}

KovaInputRouter::Owner KovaInputRouter::Route(Kind kind, bool fieldUp, bool alertUp) {
	switch (kind) {
		case FOCUS:
		case WINDOW:
			return APPLICATION;
		case KEY_DOWN:
		case KEY_UP:
			return alertUp ? ALERT : fieldUp ? FIELD : GAME;
		case TEXT:
		case TEXT_EDITING:
			return alertUp ? ALERT : fieldUp ? FIELD : NOBODY;
		case MOUSE_BUTTON:
		case MOUSE_MOTION:
		case MOUSE_WHEEL:
		case FINGER:
			return alertUp ? ALERT : GAME;
		case OTHER:
			break;
	}
	return NOBODY;
}

void KovaInputRouter::Update() {
	bool fieldUp = IsUp(mField), alertUp = IsUp(mAlert);
	// What the game holds of a kind that is no longer its own is released: keys by the key
	// table's owner, touches and mouse buttons by the mouse's.
	if (mKeys.AnyHeld() && Route(KEY_UP, fieldUp, alertUp) != GAME) mKeys.ReleaseAll();
	if (Route(MOUSE_BUTTON, fieldUp, alertUp) != GAME) {
		mTouch.CancelAll();
		mMouse.ReleaseAll();
	}
}

void KovaInputRouter::ReleaseGameInput() {
	mKeys.ReleaseAll();
	mTouch.CancelAll();
	mMouse.ReleaseAll();
}

bool KovaInputRouter::TellGame(Kind kind, const SDL_Event& event) {
	switch (kind) {
		case KEY_DOWN:
		case KEY_UP:
			return mKeys.HandleEvent(event);
		case MOUSE_BUTTON:
		case MOUSE_MOTION: {
			// The left button is the "mouseLeft" button and touch 1 both; motion moves the
			// pointer and, while the left button is held, the touch. The pointer goes first,
			// so a touch's callback finds it where the touch is.
			bool moused = mMouse.HandleEvent(event);
			bool touched = mTouch.HandleEvent(event);
			return moused || touched;
		}
		case MOUSE_WHEEL:
			return mMouse.HandleEvent(event);
		case FINGER:
			return mTouch.HandleEvent(event);
		default:
			return false;
	}
}

KovaInputRouter::Owner KovaInputRouter::Dispatch(const SDL_Event& event) {
	Update();
	Kind kind = KindOf(event);
	mLastUsed = false;
	bool pageKind = kind != FOCUS && kind != WINDOW && kind != OTHER;
	if (pageKind && IsUp(mPages) && mPages.mHandle && mPages.mHandle(event)) {
		mLastUsed = true;
		return PAGE;
	}
	Owner owner = Route(kind, IsUp(mField), IsUp(mAlert));
	switch (owner) {
		case GAME:
			mLastUsed = TellGame(kind, event);
			if (!mLastUsed) owner = NOBODY;
			break;
		case FIELD:
			mLastUsed = mField.mHandle && mField.mHandle(event);
			break;
		case ALERT:
			mLastUsed = mAlert.mHandle && mAlert.mHandle(event);
			break;
		case APPLICATION:
			// A window that loses the focus, or that the player can no longer see, hears no
			// more of the keys and buttons held: they go up for the game now.
			if (event.type == SDL_WINDOWEVENT &&
			    (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_HIDDEN ||
			     event.window.event == SDL_WINDOWEVENT_MINIMIZED)) {
				ReleaseGameInput();
			}
			mLastUsed = true;
			break;
		case PAGE:  // offered above, never the table's
		case NOBODY:
			break;
	}
	return owner;
}
