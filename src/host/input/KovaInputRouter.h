// KovaInputRouter.h: the one place that says who gets each input event: the game (its touch,
// mouse and keyboard sensors), the keyboard's text field, a shown alert, or the application
// (window and life-cycle events). While an overlay takes a kind of input, what the game held of
// that kind is released for it, as losing the focus releases everything: held keys and mouse
// buttons go up, touches in progress are cancelled. The window's events and kovatest's input
// take this same path.
#pragma once
#include <SDL.h>
#include <functional>

class KovaKeyInput;
class KovaMouseInput;
class KovaTouchInput;

class KovaInputRouter {
public:
	/// The kinds of event the router tells apart.
	enum Kind {
		KEY_DOWN,
		KEY_UP,
		TEXT,          ///< typed text (SDL_TEXTINPUT)
		TEXT_EDITING,  ///< an input method's composition
		MOUSE_BUTTON,
		MOUSE_MOTION,
		MOUSE_WHEEL,
		FINGER,        ///< a touch-screen finger down, moving or up
		FOCUS,         ///< the window gained or lost the keyboard focus
		WINDOW,        ///< any other window event, and the request to quit
		OTHER,
	};
	/// Who gets an event.
	enum Owner {
		NOBODY,       ///< dropped (text with no field to take it, events the host has no use for)
		GAME,         ///< the game's sensors
		FIELD,        ///< the keyboard's text field
		ALERT,        ///< the front alert
		PAGE,         ///< a web page over the game
		APPLICATION,  ///< the caller's life-cycle handling (focus, window, quit)
	};

	static Kind KindOf(const SDL_Event& event);
	/// "nobody", "game", "field", "alert", "page" or "application".
	static const char* OwnerName(Owner owner);
	/// The routing table: who gets an event of kind while the text field and an alert are up or
	/// not. An alert takes every key, text, mouse and finger event; the field takes keys and
	/// text and leaves the mouse and fingers to the game; without either, keys, the mouse and
	/// fingers are the game's and text is nobody's. Focus and window events are the
	/// application's whatever is up.
	static Owner Route(Kind kind, bool fieldUp, bool alertUp);

	/// An overlay that takes input while it is up.
	struct Overlay {
		std::function<bool()> mIsUp;                      ///< null: never up
		std::function<bool(const SDL_Event&)> mHandle;    ///< its events; true when it used one
	};

private:
	KovaTouchInput& mTouch;  ///< the game's touches; outlives the router (all belong to the view)
	KovaMouseInput& mMouse;  ///< the game's mouse; the same
	KovaKeyInput& mKeys;     ///< the game's keys; the same
	Overlay mField;
	Overlay mAlert;
	Overlay mPages;
	bool mLastUsed = false;

	static bool IsUp(const Overlay& overlay) { return overlay.mIsUp && overlay.mIsUp(); }
	/// Hands a game event of kind to the sensors' side that reports it; true when posted.
	bool TellGame(Kind kind, const SDL_Event& event);

public:
	KovaInputRouter(KovaTouchInput& touch, KovaMouseInput& mouse, KovaKeyInput& keys)
		: mTouch(touch), mMouse(mouse), mKeys(keys) {}

	void SetField(Overlay field) { mField = std::move(field); }
	void SetAlert(Overlay alert) { mAlert = std::move(alert); }
	/// Web pages over the game: while they are up (and no alert in front of them, as their
	/// mIsUp says), each key, text, mouse and finger event is offered to them first and is
	/// theirs when their handler takes it (a point they cover, the keys while one has them);
	/// what they leave goes on by the table.
	void SetPages(Overlay pages) { mPages = std::move(pages); }

	/// Sends one event where the table says, first releasing what an overlay that came up took
	/// from the game. APPLICATION events are left to the caller (losing the focus, or a window
	/// hidden or minimised, has released the game's keys, buttons and touches by then). Returns who got it: the table's owner,
	/// or NOBODY for a game event its sensors had no use for (a key-up or button-up the game
	/// never heard go down, a key's repeat, a finger it never saw come down).
	Owner Dispatch(const SDL_Event& event);
	/// Whether the owner of the last dispatched event used it (a field's unbound key is taken
	/// from the game but not used).
	bool LastWasUsed() const { return mLastUsed; }

	/// Once a frame, before the game's update: an overlay that came up since the last events
	/// gets its input from the game released, so the game hears of it in this frame.
	void Update();
	/// Every key and mouse button the game holds goes up and its touches are cancelled.
	void ReleaseGameInput();
};
