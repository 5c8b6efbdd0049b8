// KovaTouchInput.cpp: the left mouse button is one finger (down, moves while held, up);
// real fingers get small ids of their own for as long as they touch.
#include <host/input/KovaTouchInput.h>
#include <aku/AKU.h>

KovaTouchInput::KovaTouchInput(PostFunc post, CancelFunc cancel)
	: mPost(post ? post : AKUPostTouchEvent), mCancel(cancel ? cancel : AKUPostTouchCancel) {}

bool KovaTouchInput::MouseButton(bool down, float x, float y) {
	// A release without a press (the press happened outside the window, or in an overlay)
	// is no touch.
	if (!down && !mMouseDown) return false;
	mMouseDown = down;
	mPost(TOUCH_DEVICE, TOUCH_SENSOR, MOUSE_TOUCH_ID, down, x * mScale, y * mScale);
	return true;
}

bool KovaTouchInput::MouseMotion(float x, float y) {
	if (!mMouseDown) return false;
	mPost(TOUCH_DEVICE, TOUCH_SENSOR, MOUSE_TOUCH_ID, true, x * mScale, y * mScale);
	return true;
}

int KovaTouchInput::GetFingerCount() const {
	int count = 0;
	for (const Finger& finger : mFingers) count += finger.mID != 0;
	return count;
}

KovaTouchInput::Finger* KovaTouchInput::FindFinger(SDL_TouchID touch, SDL_FingerID finger) {
	for (Finger& slot : mFingers) {
		if (slot.mID != 0 && slot.mTouch == touch && slot.mFinger == finger) return &slot;
	}
	return nullptr;
}

int KovaTouchInput::FreeFingerID() const {
	for (int id = FIRST_FINGER_ID;; ++id) {
		bool taken = false;
		for (const Finger& finger : mFingers) taken = taken || finger.mID == id;
		if (!taken) return id;
	}
}

bool KovaTouchInput::HandleFinger(const SDL_TouchFingerEvent& event, bool down, bool lifted) {
	Finger* slot = FindFinger(event.touchId, event.fingerId);
	if (!slot) {
		// Only a finger coming down starts a touch; moves and lifts of unknown fingers
		// (down before the window had them, or beyond the limit) are no touch.
		if (!down || lifted) return false;
		int id = FreeFingerID();
		for (Finger& free : mFingers) {
			if (free.mID == 0) {
				free = {event.touchId, event.fingerId, id};
				slot = &free;
				break;
			}
		}
		if (!slot) return false;
	}
	float x = event.x * mWidth * mScale;
	float y = event.y * mHeight * mScale;
	mPost(TOUCH_DEVICE, TOUCH_SENSOR, slot->mID, !lifted, x, y);
	if (lifted) slot->mID = 0;
	return true;
}

void KovaTouchInput::CancelAll() {
	bool any = mMouseDown || GetFingerCount() > 0;
	mMouseDown = false;
	for (Finger& finger : mFingers) finger.mID = 0;
	if (any) mCancel(TOUCH_DEVICE, TOUCH_SENSOR);
}

bool KovaTouchInput::HandleEvent(const SDL_Event& event) {
	switch (event.type) {
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
			if (event.button.which == SDL_TOUCH_MOUSEID) return false;
			if (event.button.button != SDL_BUTTON_LEFT) return false;
			return MouseButton(event.type == SDL_MOUSEBUTTONDOWN, (float)event.button.x, (float)event.button.y);
		case SDL_MOUSEMOTION:
			if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
			return MouseMotion((float)event.motion.x, (float)event.motion.y);
		case SDL_FINGERDOWN:
			return HandleFinger(event.tfinger, true, false);
		case SDL_FINGERMOTION:
			return HandleFinger(event.tfinger, false, false);
		case SDL_FINGERUP:
			return HandleFinger(event.tfinger, false, true);
		default:
			return false;
	}
}
