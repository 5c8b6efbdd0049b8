// PlainLuaState.h: a bare Lua state (standard libraries only) for the extension modules' C++
// tests, which open the module under test themselves.
#pragma once
#include <lua.hpp>
#include <string>

struct PlainLuaState {
	lua_State* L = luaL_newstate();

	/// Opens the standard libraries, then the module through its opener.
	explicit PlainLuaState(lua_CFunction opener) {
		luaL_openlibs(L);
		lua_pushcfunction(L, opener);
		lua_call(L, 0, 0);
	}
	~PlainLuaState() { lua_close(L); }
	PlainLuaState(const PlainLuaState&) = delete;
	PlainLuaState& operator=(const PlainLuaState&) = delete;

	/// Runs a chunk; its error text, empty when it ran cleanly.
	std::string Run(const std::string& code) {
		if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
			std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
			lua_pop(L, 1);
			return error;
		}
		return std::string();
	}
};
