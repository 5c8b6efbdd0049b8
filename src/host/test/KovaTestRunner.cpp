// KovaTestRunner.cpp: the test module is compiled into the host as bytecode (from
// tests/support/lua/kovatest.lua), so test scripts need nothing on disk beside themselves.
// Its input calls reach the engine through "kovatest.input", the host's posts of a device.
#include <host/test/KovaTestRunner.h>
#include <aku/AKU.h>
#include <aku/AKUPlatform.h>
#include <host/input/KovaKeyInput.h>
#include <host/input/KovaTouchInput.h>
#include <kovatest_bc.h>
#include <lua.hpp>

namespace {

/// touch(id, down, x, y): a touch of the touch sensor, in pixels, as the mouse or a finger posts it.
int PostTouch(lua_State* L) {
	int id = (int)luaL_checkinteger(L, 1);
	bool down = lua_toboolean(L, 2) != 0;
	float x = (float)luaL_checknumber(L, 3);
	float y = (float)luaL_checknumber(L, 4);
	if (id <= 0) return luaL_argerror(L, 1, "touch ids start at 1");
	AKUPostTouchEvent(KovaTouchInput::TOUCH_DEVICE, KovaTouchInput::TOUCH_SENSOR, id, down, x, y);
	return 0;
}

/// cancel(): every touch in progress ends as cancelled.
int PostTouchCancel(lua_State*) {
	AKUPostTouchCancel(KovaTouchInput::TOUCH_DEVICE, KovaTouchInput::TOUCH_SENSOR);
	return 0;
}

/// key(code, down): a key of the keyboard sensor.
int PostKey(lua_State* L) {
	lua_Integer key = luaL_checkinteger(L, 1);
	if (key < 0 || key > 0xFFFF) return luaL_argerror(L, 1, "key code out of range");
	AKUPostKeyboardEvent(KovaKeyInput::KEYBOARD_DEVICE, KovaKeyInput::KEYBOARD_SENSOR, (uint32_t)key,
	                     lua_toboolean(L, 2) != 0);
	return 0;
}

/// text(utf8) -> whether the keyboard's text field took it, as typing on the desktop does.
int PostText(lua_State* L) {
	lua_pushboolean(L, AKUIosKeyboardInsertText(luaL_checkstring(L, 1)));
	return 1;
}

int OpenInputModule(lua_State* L) {
	static const luaL_Reg functions[] = {
		{"touch", PostTouch}, {"cancel", PostTouchCancel}, {"key", PostKey}, {"text", PostText}, {nullptr, nullptr}};
	lua_newtable(L);
	luaL_register(L, nullptr, functions);
	return 1;
}

int OpenTestModule(lua_State* L) {
	if (luaL_loadbuffer(L, (const char*)luaJIT_BC_kovatest, luaJIT_BC_kovatest_SIZE, "=kovatest") != 0) {
		return lua_error(L);
	}
	lua_call(L, 0, 1);
	return 1;
}

} // namespace

void KovaPreloadTestModule(lua_State* L) {
	int top = lua_gettop(L);
	lua_getglobal(L, "package");
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "preload");
		if (lua_istable(L, -1)) {
			lua_pushcfunction(L, OpenTestModule);
			lua_setfield(L, -2, "kovatest");
			lua_pushcfunction(L, OpenInputModule);
			lua_setfield(L, -2, "kovatest.input");
		}
	}
	lua_settop(L, top);
}

std::string KovaUnfinishedTest(lua_State* L) {
	int top = lua_gettop(L);
	const char* check = "return require('kovatest').finish()";
	std::string missing;
	if (luaL_loadstring(L, check) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
		const char* error = lua_tostring(L, -1);
		missing = std::string("cannot read the test module: ") + (error ? error : "?");
	} else if (!lua_isnil(L, -1)) {
		const char* text = lua_tostring(L, -1);
		missing = text ? text : "the test module gave no reason";
	}
	lua_settop(L, top);
	return missing;
}
