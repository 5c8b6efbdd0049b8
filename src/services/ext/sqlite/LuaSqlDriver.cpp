// LuaSqlDriver.cpp: runs LuaSQL's opener and publishes its table.
#include <services/ext/sqlite/LuaSqlDriver.h>
#include <lua.hpp>

// Declared here: Debian's header for it leaves out the C linkage.
extern "C" int luaopen_luasql_sqlite3(lua_State* L);

/// Lua module: luasql
/// Area: Extension modules
/// LuaSQL's SQLite driver from the system's lua-sql-sqlite3 package, preloaded as the global
/// luasql and as require("luasql.sqlite3"). luasql.sqlite3() makes an environment whose
/// env:connect(path) opens a connection with execute, commit, rollback, setautocommit and
/// cursors, as LuaSQL's manual describes them (Debian's lua-sql-doc package holds it).
/// Field: _VERSION: string: the driver's name and version
/// Field: _COPYRIGHT: string: the driver's copyright line
/// Field: _DESCRIPTION: string: what the driver is
/// Field: _CLIENTVERSION: string: the SQLite version the driver was built against
/// Example:
///     local env = luasql.sqlite3()
///     local con = env:connect("save.db")
///     local cur = con:execute("SELECT name FROM scores")
///     print(cur:fetch())
///     cur:close() con:close() env:close()

/// Lua: luasql.sqlite3() -> env: userdata
/// A new LuaSQL environment for SQLite; env:connect(path) opens a database and returns a
/// connection (or nil and a message), env:close() ends it.
/// Return: env: a new LuaSQL environment for SQLite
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
