// LuaSqlDriver.h: opens LuaSQL's SQLite 3 driver (a linked library) as scripts know it: the
// global table `luasql` with `luasql.sqlite3()`, also reachable as require "luasql.sqlite3".
#pragma once

struct lua_State;

int luaopen_luasql_driver(lua_State* L);
