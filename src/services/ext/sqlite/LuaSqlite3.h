// LuaSqlite3.h: the sqlite3 module (the lsqlite3 module API written on libsqlite3): the
// global table `sqlite3` (also require "lsqlite3") with open, open_memory, open_ptr,
// backup_init, complete, version, lversion, temp_directory and the constants; databases,
// statements, backups and function contexts are in their own files.
#pragma once
#include <sqlite3.h>

struct lua_State;

/// Registers the module table and the metatables; leaves the table on the stack.
int luaopen_lsqlite3(lua_State* L);

/// Value conversions shared by databases, statements and function contexts.
class LuaSqlite3 {
public:
	/// Pushes column i of the statement's current row (integer and float as numbers, text and
	/// blob as strings, NULL as nil).
	static void PushColumn(lua_State* L, sqlite3_stmt* stmt, int i);
	/// Pushes an SQL function argument the same way.
	static void PushValue(lua_State* L, sqlite3_value* value);
	/// Binds the Lua value at the index to parameter i (1 up): nil (or none) as NULL, a
	/// boolean as 1 or 0, a whole number as an integer, other numbers as floats, a string as
	/// text; raises an argument error for other types. Returns SQLite's result code.
	static int BindValue(lua_State* L, sqlite3_stmt* stmt, int i, int index);
	/// Pushes nil, the result code and the message; returns 3.
	static int PushFailure(lua_State* L, int code, const char* message);
};
