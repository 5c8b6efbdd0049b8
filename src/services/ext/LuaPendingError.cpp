// LuaPendingError.cpp: keeps a callback's error in the registry until it can be raised.
#include <services/ext/LuaPendingError.h>
#include <lua.hpp>

void LuaPendingError::Capture(lua_State* L) {
	if (IsSet()) {
		lua_pop(L, 1);
		return;
	}
	if (lua_isnil(L, -1)) {
		// luaL_ref gives no reference for nil; keep a readable stand-in.
		lua_pop(L, 1);
		lua_pushliteral(L, "error in callback (nil error value)");
	}
	mRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

void LuaPendingError::Clear(lua_State* L) {
	if (!IsSet()) return;
	luaL_unref(L, LUA_REGISTRYINDEX, mRef);
	mRef = LUA_NOREF;
}

void LuaPendingError::RaiseIfSet(lua_State* L) {
	if (!IsSet()) return;
	lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
	Clear(L);
	lua_error(L);
}
