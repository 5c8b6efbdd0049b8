// KovaTouchInput.h: turns the desktop's mouse into touches on the "touch" sensor, the way
// the phone host reports fingers, so game scripts see the same events on both.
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

	/// How touches reach the engine; AKUPostTouchEvent unless a test installs another.
	typedef void (*PostFunc)(uint8_t device, uint8_t sensor, int touchID, bool down, float x, float y);

private:
	PostFunc mPost;
	bool mMouseDown = false;

public:
	explicit KovaTouchInput(PostFunc post = nullptr);

	/// The left button went down or up at (x, y), in window pixels.
	void MouseButton(bool down, float x, float y);
	/// The mouse moved to (x, y); a move of the touch while the left button is held.
	void MouseMotion(float x, float y);
	bool IsMouseDown() const { return mMouseDown; }

	/// Routes one SDL event; true when it was a mouse event this class consumed. Mouse
	/// events that SDL synthesises from touch-screen fingers are dropped.
	bool HandleEvent(const SDL_Event& event);
};
