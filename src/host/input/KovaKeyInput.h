// KovaKeyInput.h: the desktop keyboard's keys as events of the "keyboard" sensor, which the
// desktop adds to the phone's input configuration (the phone has no physical keys), and the
// codes of the keys that have no character, kept here once and named for Lua in kova.lua.
#pragma once
#include <sim/input/KOVAKeyboardSensor.h>
#include <SDL.h>
#include <array>
#include <cstddef>
#include <cstdint>

struct lua_State;

class KovaKeyInput {
public:
	/// Where the host's input configuration puts the keyboard sensor (after the touch sensor).
	static constexpr uint8_t KEYBOARD_DEVICE = 0;
	static constexpr uint8_t KEYBOARD_SENSOR = 4;
	/// No sensor key: the event is not posted.
	static constexpr uint32_t NO_KEY = 0xFFFFFFFF;

	/// A key scripts name: KOVAKeyboard.KEY_<mName> is mCode, the code the sensor reports for
	/// the SDL key mKey (and for mOtherKey, the same key elsewhere on the keyboard).
	struct NamedKey {
		const char* mName;
		uint32_t mCode;
		SDL_Keycode mKey;
		SDL_Keycode mOtherKey;
	};
	/// Keys with a character are their (lower-case) character code, as SDL gives it; the keys
	/// without one take codes 128-159, control codes that no key's character is. Shift,
	/// control and alt are the sensor's own codes past the characters.
	static constexpr NamedKey NAMED_KEYS[] = {
		{"BACKSPACE", 8, SDLK_BACKSPACE, SDLK_UNKNOWN},
		{"TAB", 9, SDLK_TAB, SDLK_UNKNOWN},
		{"RETURN", 13, SDLK_RETURN, SDLK_KP_ENTER},
		{"ESCAPE", 27, SDLK_ESCAPE, SDLK_UNKNOWN},
		{"SPACE", 32, SDLK_SPACE, SDLK_UNKNOWN},
		{"DELETE", 127, SDLK_DELETE, SDLK_UNKNOWN},
		{"F1", 128, SDLK_F1, SDLK_UNKNOWN},
		{"F2", 129, SDLK_F2, SDLK_UNKNOWN},
		{"F3", 130, SDLK_F3, SDLK_UNKNOWN},
		{"F4", 131, SDLK_F4, SDLK_UNKNOWN},
		{"F5", 132, SDLK_F5, SDLK_UNKNOWN},
		{"F6", 133, SDLK_F6, SDLK_UNKNOWN},
		{"F7", 134, SDLK_F7, SDLK_UNKNOWN},
		{"F8", 135, SDLK_F8, SDLK_UNKNOWN},
		{"F9", 136, SDLK_F9, SDLK_UNKNOWN},
		{"F10", 137, SDLK_F10, SDLK_UNKNOWN},
		{"F11", 138, SDLK_F11, SDLK_UNKNOWN},
		{"F12", 139, SDLK_F12, SDLK_UNKNOWN},
		{"LEFT", 140, SDLK_LEFT, SDLK_UNKNOWN},
		{"RIGHT", 141, SDLK_RIGHT, SDLK_UNKNOWN},
		{"UP", 142, SDLK_UP, SDLK_UNKNOWN},
		{"DOWN", 143, SDLK_DOWN, SDLK_UNKNOWN},
		{"HOME", 144, SDLK_HOME, SDLK_UNKNOWN},
		{"END", 145, SDLK_END, SDLK_UNKNOWN},
		{"PAGE_UP", 146, SDLK_PAGEUP, SDLK_UNKNOWN},
		{"PAGE_DOWN", 147, SDLK_PAGEDOWN, SDLK_UNKNOWN},
		{"INSERT", 148, SDLK_INSERT, SDLK_UNKNOWN},
		{"SHIFT", KOVAKeyboardSensor::SHIFT, SDLK_LSHIFT, SDLK_RSHIFT},
		{"CONTROL", KOVAKeyboardSensor::CONTROL, SDLK_LCTRL, SDLK_RCTRL},
		{"ALT", KOVAKeyboardSensor::ALT, SDLK_LALT, SDLK_RALT},
	};

	/// The sensor's key for an SDL key: a named key's code, else a character key's code
	/// (0-255); NO_KEY otherwise.
	static uint32_t SensorKey(SDL_Keycode key);
	/// The SDL key that reports code (the first of a named key's two); SDLK_UNKNOWN for a
	/// code outside the sensor's table.
	static SDL_Keycode KeyFor(uint32_t code);
	/// Makes require("kova.keys") give {KEY_LEFT = 140, ...}, every named key by its name
	/// (kova.lua publishes them as KOVAKeyboard).
	static void PreloadKeyNames(lua_State* L);

	/// How key events reach the engine; AKUPostKeyboardEvent unless a test installs another.
	typedef void (*PostFunc)(uint8_t device, uint8_t sensor, uint32_t key, bool down);

private:
	/// Which of the keys that report a code hold it, as the game was told: bit 0 the named
	/// key's mKey (or the one key of a character), bit 1 its mOtherKey. The game heard the
	/// code go down while any bit is set.
	static constexpr uint8_t FIRST_KEY = 1;
	static constexpr uint8_t OTHER_KEY = 2;
	static uint8_t KeyBit(SDL_Keycode key);

	PostFunc mPost;
	std::array<uint8_t, KOVAKeyboardSensor::TOTAL_KEYS> mHeld = {};

public:
	explicit KovaKeyInput(PostFunc post = nullptr);

	/// Posts a key press or release of an SDL key event; true when the game was told anything.
	/// The game hears of a key going up only when it heard of it going down (a key that went
	/// down in an overlay, or was released for the game already, comes up unheard), and of a
	/// key going down once until it goes up (repeats are not posts). Two keys that report one
	/// code (left and right shift, return and the keypad's enter) hold it together: it goes
	/// down with the first and up with the last of them.
	bool HandleEvent(const SDL_Event& event);
	/// Every key the game holds goes up, as when the keys are taken away from it.
	void ReleaseAll();
	bool IsHeld(uint32_t code) const { return code < mHeld.size() && mHeld[code] != 0; }
	bool AnyHeld() const;
};
