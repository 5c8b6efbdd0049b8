// KovaKeyInput.cpp: SDL key events posted to the engine's input queue.
#include <host/input/KovaKeyInput.h>
#include <aku/AKU.h>
#include <sim/input/KOVAKeyboardSensor.h>

namespace KovaKeyInput {

uint32_t SensorKey(SDL_Keycode key) {
	switch (key) {
		case SDLK_LSHIFT:
		case SDLK_RSHIFT:
			return KOVAKeyboardSensor::SHIFT;
		case SDLK_LCTRL:
		case SDLK_RCTRL:
			return KOVAKeyboardSensor::CONTROL;
		case SDLK_LALT:
		case SDLK_RALT:
			return KOVAKeyboardSensor::ALT;
		default:
			return key >= 0 && key < 256 ? (uint32_t)key : NO_KEY;
	}
}

bool HandleEvent(const SDL_Event& event) {
	if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
	if (event.key.repeat) return true;
	uint32_t key = SensorKey(event.key.keysym.sym);
	if (key != NO_KEY) AKUPostKeyboardEvent(KEYBOARD_DEVICE, KEYBOARD_SENSOR, key, event.type == SDL_KEYDOWN);
	return true;
}

} // namespace KovaKeyInput
