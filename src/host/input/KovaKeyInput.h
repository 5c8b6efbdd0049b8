// KovaKeyInput.h: the desktop keyboard's keys as events of the "keyboard" sensor, which the
// desktop adds to the phone's input configuration (the phone has no physical keys).
#pragma once
#include <SDL.h>
#include <cstdint>

namespace KovaKeyInput {

/// Where the host's input configuration puts the keyboard sensor (after the touch sensor).
constexpr uint8_t KEYBOARD_DEVICE = 0;
constexpr uint8_t KEYBOARD_SENSOR = 4;
/// No sensor key: the event is not posted.
constexpr uint32_t NO_KEY = 0xFFFFFFFF;

/// The sensor's key for an SDL key: character keys by their (lower-case) code, 0-255;
/// either shift, control or alt key as the sensor's SHIFT, CONTROL and ALT; NO_KEY otherwise.
uint32_t SensorKey(SDL_Keycode key);

/// Posts a key press or release (repeats are not posts: the key stays down); true when the
/// event was a key event.
bool HandleEvent(const SDL_Event& event);

} // namespace KovaKeyInput
