// KovaTouchInput.cpp: the left mouse button is one finger: down, moves while held, up.
#include <host/KovaTouchInput.h>
#include <core/aku/AKU.h>

KovaTouchInput::KovaTouchInput(PostFunc post) : mPost(post ? post : AKUPostTouchEvent) {}

void KovaTouchInput::MouseButton(bool down, float x, float y) {
	// A release without a press (the press happened outside the window) is no touch.
	if (!down && !mMouseDown) return;
	mMouseDown = down;
	mPost(TOUCH_DEVICE, TOUCH_SENSOR, MOUSE_TOUCH_ID, down, x, y);
}

void KovaTouchInput::MouseMotion(float x, float y) {
	if (!mMouseDown) return;
	mPost(TOUCH_DEVICE, TOUCH_SENSOR, MOUSE_TOUCH_ID, true, x, y);
}

bool KovaTouchInput::HandleEvent(const SDL_Event& event) {
	switch (event.type) {
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
			if (event.button.which == SDL_TOUCH_MOUSEID) return false;
			if (event.button.button != SDL_BUTTON_LEFT) return false;
			MouseButton(event.type == SDL_MOUSEBUTTONDOWN, (float)event.button.x, (float)event.button.y);
			return true;
		case SDL_MOUSEMOTION:
			if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
			MouseMotion((float)event.motion.x, (float)event.motion.y);
			return true;
		default:
			return false;
	}
}
