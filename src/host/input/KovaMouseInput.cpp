// KovaMouseInput.cpp: SDL mouse events posted to the pointer, button and wheel sensors, each
// button paired: down once, then up once.
#include <host/input/KovaMouseInput.h>
#include <aku/AKU.h>
#include <cmath>
#include <initializer_list>

void KovaMouseInput::DefineSensors() {
	AKUAddPointerSensor(MOUSE_DEVICE, POINTER_SENSOR, POINTER_NAME);
	AKUAddButtonSensor(MOUSE_DEVICE, LEFT_SENSOR, LEFT_NAME);
	AKUAddButtonSensor(MOUSE_DEVICE, RIGHT_SENSOR, RIGHT_NAME);
	AKUAddButtonSensor(MOUSE_DEVICE, MIDDLE_SENSOR, MIDDLE_NAME);
	AKUAddWheelSensor(MOUSE_DEVICE, WHEEL_SENSOR, WHEEL_NAME);
}

KovaMouseInput::KovaMouseInput(PointerFunc pointer, ButtonFunc button, WheelFunc wheel)
	: mPointer(pointer ? pointer : AKUPostPointerEvent),
	  mButton(button ? button : AKUPostButtonEvent),
	  mWheel(wheel ? wheel : AKUPostWheelEvent) {}

uint8_t KovaMouseInput::SensorOf(uint8_t button) {
	switch (button) {
		case SDL_BUTTON_LEFT: return LEFT_SENSOR;
		case SDL_BUTTON_RIGHT: return RIGHT_SENSOR;
		case SDL_BUTTON_MIDDLE: return MIDDLE_SENSOR;
		default: return SENSOR_END;
	}
}

bool KovaMouseInput::Point(float x, float y) {
	int32_t px = (int32_t)std::lround(x * mScale), py = (int32_t)std::lround(y * mScale);
	if (mHavePointer && px == mX && py == mY) return false;
	mHavePointer = true;
	mX = px;
	mY = py;
	mPointer(MOUSE_DEVICE, POINTER_SENSOR, px, py);
	return true;
}

bool KovaMouseInput::HandleEvent(const SDL_Event& event) {
	switch (event.type) {
		case SDL_MOUSEMOTION:
			if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
			return Point((float)event.motion.x, (float)event.motion.y);
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP: {
			if (event.button.which == SDL_TOUCH_MOUSEID) return false;
			uint8_t sensor = SensorOf(event.button.button);
			if (sensor == SENSOR_END) return false;
			bool down = event.type == SDL_MOUSEBUTTONDOWN;
			uint32_t mask = SDL_BUTTON(event.button.button);
			// Not a release of a press the game never heard (made in an alert, or outside
			// the window), nor a second press.
			if (((mHeld & mask) != 0) == down) return false;
			// The click's callback finds the pointer where the click was.
			Point((float)event.button.x, (float)event.button.y);
			mHeld = down ? mHeld | mask : mHeld & ~mask;
			mButton(MOUSE_DEVICE, sensor, down);
			return true;
		}
		case SDL_MOUSEWHEEL: {
			if (event.wheel.which == SDL_TOUCH_MOUSEID) return false;
			// preciseY carries the fractions of a smooth wheel or touchpad; whole notches
			// otherwise.
			float delta = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : (float)event.wheel.y;
			if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
			if (delta == 0.0f || !std::isfinite(delta)) return false;
			mWheel(MOUSE_DEVICE, WHEEL_SENSOR, delta);
			return true;
		}
		default:
			return false;
	}
}

void KovaMouseInput::ReleaseAll() {
	for (uint8_t button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE}) {
		if (!(mHeld & SDL_BUTTON(button))) continue;
		mHeld &= ~SDL_BUTTON(button);
		mButton(MOUSE_DEVICE, SensorOf(button), false);
	}
}
