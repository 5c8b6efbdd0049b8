// KovaTestRunner.cpp: the test module is compiled into the host as bytecode (from
// tests/support/lua/kovatest.lua), so test scripts need nothing on disk beside themselves.
#include <host/test/KovaTestRunner.h>
#include <kovatest_bc.h>
#include <lua.hpp>

namespace {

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
