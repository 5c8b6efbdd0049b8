// LuaSqlite3.cpp: the sqlite3 module table and the value conversions.
#include <services/ext/sqlite/LuaSqlite3.h>
#include <services/ext/sqlite/LuaSqlite3Context.h>
#include <services/ext/sqlite/LuaSqlite3Db.h>
#include <services/ext/sqlite/LuaSqlite3Stmt.h>
#include <services/ext/LuaNumber.h>
#include <lua.hpp>

namespace {

struct Constant {
	const char* mName;
	int mValue;
};

const Constant kConstants[] = {
	{ "OK", SQLITE_OK }, { "ERROR", SQLITE_ERROR }, { "INTERNAL", SQLITE_INTERNAL }, { "PERM", SQLITE_PERM },
	{ "ABORT", SQLITE_ABORT }, { "BUSY", SQLITE_BUSY }, { "LOCKED", SQLITE_LOCKED }, { "NOMEM", SQLITE_NOMEM },
	{ "READONLY", SQLITE_READONLY }, { "INTERRUPT", SQLITE_INTERRUPT }, { "IOERR", SQLITE_IOERR },
	{ "CORRUPT", SQLITE_CORRUPT }, { "NOTFOUND", SQLITE_NOTFOUND }, { "FULL", SQLITE_FULL },
	{ "CANTOPEN", SQLITE_CANTOPEN }, { "PROTOCOL", SQLITE_PROTOCOL }, { "EMPTY", SQLITE_EMPTY },
	{ "SCHEMA", SQLITE_SCHEMA }, { "TOOBIG", SQLITE_TOOBIG }, { "CONSTRAINT", SQLITE_CONSTRAINT },
	{ "MISMATCH", SQLITE_MISMATCH }, { "MISUSE", SQLITE_MISUSE }, { "NOLFS", SQLITE_NOLFS },
	{ "FORMAT", SQLITE_FORMAT }, { "RANGE", SQLITE_RANGE }, { "NOTADB", SQLITE_NOTADB },
	{ "ROW", SQLITE_ROW }, { "DONE", SQLITE_DONE },
	// Operations reported to update hooks.
	{ "INSERT", SQLITE_INSERT }, { "UPDATE", SQLITE_UPDATE }, { "DELETE", SQLITE_DELETE },
};

/// Lua: sqlite3.open(filename) -> db | nil, error code, error message
int _open(lua_State* L) {
	return LuaSqlite3Db::Open(L, luaL_checkstring(L, 1));
}

/// Lua: sqlite3.open_memory() -> db | nil, error code, error message
int _open_memory(lua_State* L) {
	return LuaSqlite3Db::Open(L, ":memory:");
}

/// Lua: sqlite3.complete(sql) -> true when sql ends with a complete statement
int _complete(lua_State* L) {
	lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)) != 0);
	return 1;
}

/// Lua: sqlite3.version() -> the SQLite library's version text
int _version(lua_State* L) {
	lua_pushstring(L, sqlite3_libversion());
	return 1;
}

const luaL_Reg kFunctions[] = {
	{ "open", _open },
	{ "open_memory", _open_memory },
	{ "complete", _complete },
	{ "version", _version },
	{ nullptr, nullptr },
};

} // namespace

void LuaSqlite3::PushColumn(lua_State* L, sqlite3_stmt* stmt, int i) {
	switch (sqlite3_column_type(stmt, i)) {
		case SQLITE_INTEGER: lua_pushnumber(L, (lua_Number)sqlite3_column_int64(stmt, i)); break;
		case SQLITE_FLOAT: lua_pushnumber(L, sqlite3_column_double(stmt, i)); break;
		case SQLITE_TEXT: {
			const char* text = (const char*)sqlite3_column_text(stmt, i);
			lua_pushlstring(L, text ? text : "", (size_t)sqlite3_column_bytes(stmt, i));
			break;
		}
		case SQLITE_BLOB: {
			const char* blob = (const char*)sqlite3_column_blob(stmt, i);
			lua_pushlstring(L, blob ? blob : "", (size_t)sqlite3_column_bytes(stmt, i));
			break;
		}
		default: lua_pushnil(L); break;
	}
}

void LuaSqlite3::PushValue(lua_State* L, sqlite3_value* value) {
	switch (sqlite3_value_type(value)) {
		case SQLITE_INTEGER: lua_pushnumber(L, (lua_Number)sqlite3_value_int64(value)); break;
		case SQLITE_FLOAT: lua_pushnumber(L, sqlite3_value_double(value)); break;
		case SQLITE_TEXT: {
			const char* text = (const char*)sqlite3_value_text(value);
			lua_pushlstring(L, text ? text : "", (size_t)sqlite3_value_bytes(value));
			break;
		}
		case SQLITE_BLOB: {
			const char* blob = (const char*)sqlite3_value_blob(value);
			lua_pushlstring(L, blob ? blob : "", (size_t)sqlite3_value_bytes(value));
			break;
		}
		default: lua_pushnil(L); break;
	}
}

int LuaSqlite3::BindValue(lua_State* L, sqlite3_stmt* stmt, int i, int index) {
	switch (lua_type(L, index)) {
		case LUA_TNONE:
		case LUA_TNIL:
			return sqlite3_bind_null(stmt, i);
		case LUA_TBOOLEAN:
			return sqlite3_bind_int(stmt, i, lua_toboolean(L, index) ? 1 : 0);
		case LUA_TNUMBER: {
			lua_Number n = lua_tonumber(L, index);
			if (LuaNumberIsInt64(n)) {
				return sqlite3_bind_int64(stmt, i, (sqlite3_int64)n);
			}
			return sqlite3_bind_double(stmt, i, n);
		}
		case LUA_TSTRING: {
			size_t size;
			const char* s = lua_tolstring(L, index, &size);
			return sqlite3_bind_text64(stmt, i, s, size, SQLITE_TRANSIENT, SQLITE_UTF8);
		}
		default:
			return luaL_argerror(L, index, "nil, boolean, number or string expected");
	}
}

int LuaSqlite3::PushFailure(lua_State* L, int code, const char* message) {
	lua_pushnil(L);
	lua_pushnumber(L, code);
	lua_pushstring(L, message ? message : sqlite3_errstr(code));
	return 3;
}

int luaopen_lsqlite3(lua_State* L) {
	LuaSqlite3Db::Register(L);
	LuaSqlite3Stmt::Register(L);
	LuaSqlite3Context::Register(L);

	luaL_register(L, "sqlite3", kFunctions);
	for (const Constant& c : kConstants) {
		lua_pushnumber(L, c.mValue);
		lua_setfield(L, -2, c.mName);
	}
	// Scripts written for the module load it as "lsqlite3".
	lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
	lua_pushvalue(L, -2);
	lua_setfield(L, -2, "lsqlite3");
	lua_pop(L, 1);
	return 1;
}
