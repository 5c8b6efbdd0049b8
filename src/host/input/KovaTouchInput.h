// KovaTouchInput.h: turns the desktop's mouse and touch-screen fingers into touches on the
// "touch" sensor, the way the phone host reports fingers, so game scripts see the same
// events on both. Positions reach the engine in pixels (window points x screen scale).
#pragma once
#include <SDL.h>
#include <cstdint>

class KovaTouchInput {
public:
	/// Where the host's input configuration puts the touch sensor.
	static constexpr uint8_t TOUCH_DEVICE = 0;
	static constexpr uint8_t TOUCH_SENSOR = 3;
	/// The mouse's touch id: small, stable and non-zero (0 is what a lifted touch's slot
	/// carries, so a touch posted with id 0 could be taken for one that already ended).
	static constexpr int MOUSE_TOUCH_ID = 1;
	/// Fingers take the lowest free id from here on, while they stay down.
	static constexpr int FIRST_FINGER_ID = 2;
	/// Fingers down at once beyond this are ignored (the sensor tracks 16 touches).
	static constexpr int MAX_FINGERS = 15;

	/// How touches reach the engine; AKUPostTouchEvent unless a test installs another.
	typedef void (*PostFunc)(uint8_t device, uint8_t sensor, int touchID, bool down, float x, float y);
	/// How a cancel reaches the engine; AKUPostTouchCancel unless a test installs another.
	typedef void (*CancelFunc)(uint8_t device, uint8_t sensor);

private:
	struct Finger {
		SDL_TouchID mTouch;
		SDL_FingerID mFinger;
		int mID;  ///< 0: the slot is free
	};

	PostFunc mPost;
	CancelFunc mCancel;
	bool mMouseDown = false;
	float mScale = 1.0f;
	float mWidth = 0.0f;   ///< window size in points (fingers come normalised to it)
	float mHeight = 0.0f;
	Finger mFingers[MAX_FINGERS] = {};

	Finger* FindFinger(SDL_TouchID touch, SDL_FingerID finger);
	bool HandleFinger(const SDL_TouchFingerEvent& event, bool down, bool lifted);
	/// The lowest finger id no finger holds now.
	int FreeFingerID() const;

public:
	explicit KovaTouchInput(PostFunc post = nullptr, CancelFunc cancel = nullptr);

	/// Pixels per window point (the view's scale) and the window's size in points.
	void SetScale(float scale) { mScale = scale > 0.0f ? scale : 1.0f; }
	void SetWindowSize(float width, float height) { mWidth = width; mHeight = height; }

	/// The left button went down or up at (x, y), in window points; true when posted.
	bool MouseButton(bool down, float x, float y);
	/// The mouse moved to (x, y); a move of the touch while the left button is held (true).
	bool MouseMotion(float x, float y);
	bool IsMouseDown() const { return mMouseDown; }
	/// Fingers down now (the mouse not counted).
	int GetFingerCount() const;

	/// Every touch in progress ends as cancelled: one cancel for the whole sensor when any
	/// touch was down, none otherwise.
	void CancelAll();

	/// Routes one SDL event; true when it told the touch sensor anything. Mouse events that
	/// SDL synthesises from touch-screen fingers are dropped, as are the other buttons and the
	/// mouse's moves with the left button up (KovaMouseInput has those).
	bool HandleEvent(const SDL_Event& event);
};
