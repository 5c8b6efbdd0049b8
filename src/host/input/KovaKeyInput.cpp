// KovaKeyInput.cpp: SDL key events posted to the engine's input queue, each key paired: down
// once, then up once.
#include <host/input/KovaKeyInput.h>
#include <aku/AKU.h>
#include <core/lua/KOVALuaState.h>
#include <lua.hpp>

uint32_t KovaKeyInput::SensorKey(SDL_Keycode key) {
	if (key == SDLK_UNKNOWN) return NO_KEY;
	for (const NamedKey& named : NAMED_KEYS) {
		if (named.mKey == key || named.mOtherKey == key) return named.mCode;
	}
	return key > 0 && key < 256 ? (uint32_t)key : NO_KEY;
}

SDL_Keycode KovaKeyInput::KeyFor(uint32_t code) {
	for (const NamedKey& named : NAMED_KEYS) {
		if (named.mCode == code) return named.mKey;
	}
	// The rest of the table is character keys, which SDL reports by their character.
	return code > 0 && code < 256 ? (SDL_Keycode)code : SDLK_UNKNOWN;
}

namespace {

/// Lua module: kova.keys
/// Area: Input
/// Made by: require("kova.keys")
/// The codes the "keyboard" sensor reports for the named keys (require "kova.keys"); the
/// engine's library copies them into KOVAKeyboard. Character keys report their lower-case
/// character's code (string.byte("a")).
/// Constants: KEY_BACKSPACE, KEY_TAB, KEY_RETURN, KEY_ESCAPE, KEY_SPACE, KEY_DELETE: the editing keys (8, 9, 13, 27, 32, 127; RETURN is the keypad's Enter too)
/// Constants: KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12: the function keys (128 to 139)
/// Constants: KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_HOME, KEY_END, KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_INSERT: the arrows and moving keys (140 to 148)
/// Constants: KEY_SHIFT, KEY_CONTROL, KEY_ALT: the modifier keys, left or right
int OpenKeyNames(lua_State* L) {
	lua_newtable(L);
	for (const KovaKeyInput::NamedKey& named : KovaKeyInput::NAMED_KEYS) {
		lua_pushfstring(L, "KEY_%s", named.mName);
		lua_pushinteger(L, (lua_Integer)named.mCode);
		lua_settable(L, -3);
	}
	return 1;
}

} // namespace

void KovaKeyInput::PreloadKeyNames(lua_State* L) {
	if (L) KOVALuaState(L).PreloadCFunction(OpenKeyNames, "kova.keys", false);
}

KovaKeyInput::KovaKeyInput(PostFunc post) : mPost(post ? post : AKUPostKeyboardEvent) {}

uint8_t KovaKeyInput::KeyBit(SDL_Keycode key) {
	for (const NamedKey& named : NAMED_KEYS) {
		if (named.mOtherKey != SDLK_UNKNOWN && named.mOtherKey == key) return OTHER_KEY;
	}
	return FIRST_KEY;
}

bool KovaKeyInput::AnyHeld() const {
	for (uint8_t keys : mHeld) {
		if (keys) return true;
	}
	return false;
}

bool KovaKeyInput::HandleEvent(const SDL_Event& event) {
	if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
	// A repeat is no press, even of a key the game has not heard go down (held while an
	// overlay had the keys).
	if (event.key.repeat) return false;
	uint32_t code = SensorKey(event.key.keysym.sym);
	if (code >= mHeld.size()) return false;
	uint8_t bit = KeyBit(event.key.keysym.sym);
	bool down = event.type == SDL_KEYDOWN;
	uint8_t before = mHeld[code];
	if (((before & bit) != 0) == down) return false;
	mHeld[code] = down ? (uint8_t)(before | bit) : (uint8_t)(before & ~bit);
	// The code changes only with the first key down and the last one up.
	if ((before != 0) == (mHeld[code] != 0)) return false;
	mPost(KEYBOARD_DEVICE, KEYBOARD_SENSOR, code, down);
	return true;
}

void KovaKeyInput::ReleaseAll() {
	for (uint32_t code = 0; code < mHeld.size(); ++code) {
		if (!mHeld[code]) continue;
		mHeld[code] = 0;
		mPost(KEYBOARD_DEVICE, KEYBOARD_SENSOR, code, false);
	}
}
