// LuaSqlDriver.cpp: runs LuaSQL's opener and publishes its table.
#include <services/ext/sqlite/LuaSqlDriver.h>
#include <lua.hpp>

// Declared here: Debian's header for it leaves out the C linkage.
extern "C" int luaopen_luasql_sqlite3(lua_State* L);

int luaopen_luasql_driver(lua_State* L) {
	lua_pushcfunction(L, luaopen_luasql_sqlite3);
	lua_call(L, 0, 1);
	lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
	lua_pushvalue(L, -2);
	lua_setfield(L, -2, "luasql.sqlite3");
	lua_pop(L, 1);
	lua_pushvalue(L, -1);
	lua_setglobal(L, "luasql");
	return 1;
}
