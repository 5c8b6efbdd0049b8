// LuaSqlite3.cpp: the sqlite3 module table and the value conversions.
#include <services/ext/sqlite/LuaSqlite3.h>
#include <services/ext/sqlite/LuaSqlite3Backup.h>
#include <services/ext/sqlite/LuaSqlite3Context.h>
#include <services/ext/sqlite/LuaSqlite3Db.h>
#include <services/ext/sqlite/LuaSqlite3Stmt.h>
#include <services/ext/LuaNumber.h>
#include <lua.hpp>
#include <climits>
#include <string>

namespace {

struct Constant {
	const char* mName;
	int mValue;
};

const Constant kConstants[] = {
	// Result codes.
	{ "OK", SQLITE_OK }, { "ERROR", SQLITE_ERROR }, { "INTERNAL", SQLITE_INTERNAL }, { "PERM", SQLITE_PERM },
	{ "ABORT", SQLITE_ABORT }, { "BUSY", SQLITE_BUSY }, { "LOCKED", SQLITE_LOCKED }, { "NOMEM", SQLITE_NOMEM },
	{ "READONLY", SQLITE_READONLY }, { "INTERRUPT", SQLITE_INTERRUPT }, { "IOERR", SQLITE_IOERR },
	{ "CORRUPT", SQLITE_CORRUPT }, { "NOTFOUND", SQLITE_NOTFOUND }, { "FULL", SQLITE_FULL },
	{ "CANTOPEN", SQLITE_CANTOPEN }, { "PROTOCOL", SQLITE_PROTOCOL }, { "EMPTY", SQLITE_EMPTY },
	{ "SCHEMA", SQLITE_SCHEMA }, { "TOOBIG", SQLITE_TOOBIG }, { "CONSTRAINT", SQLITE_CONSTRAINT },
	{ "MISMATCH", SQLITE_MISMATCH }, { "MISUSE", SQLITE_MISUSE }, { "NOLFS", SQLITE_NOLFS },
	{ "FORMAT", SQLITE_FORMAT }, { "RANGE", SQLITE_RANGE }, { "NOTADB", SQLITE_NOTADB },
	{ "ROW", SQLITE_ROW }, { "DONE", SQLITE_DONE },
	// Value types, as get_value's SQLite types.
	{ "INTEGER", SQLITE_INTEGER }, { "FLOAT", SQLITE_FLOAT }, { "TEXT", SQLITE_TEXT },
	{ "BLOB", SQLITE_BLOB }, { "NULL", SQLITE_NULL },
	// Flags of open.
	{ "OPEN_READONLY", SQLITE_OPEN_READONLY }, { "OPEN_READWRITE", SQLITE_OPEN_READWRITE },
	{ "OPEN_CREATE", SQLITE_OPEN_CREATE }, { "OPEN_URI", SQLITE_OPEN_URI },
	{ "OPEN_MEMORY", SQLITE_OPEN_MEMORY }, { "OPEN_NOMUTEX", SQLITE_OPEN_NOMUTEX },
	{ "OPEN_FULLMUTEX", SQLITE_OPEN_FULLMUTEX }, { "OPEN_SHAREDCACHE", SQLITE_OPEN_SHAREDCACHE },
	{ "OPEN_PRIVATECACHE", SQLITE_OPEN_PRIVATECACHE },
	// Authorizer actions (INSERT, UPDATE and DELETE are also the update hook's operations).
	{ "CREATE_INDEX", SQLITE_CREATE_INDEX }, { "CREATE_TABLE", SQLITE_CREATE_TABLE },
	{ "CREATE_TEMP_INDEX", SQLITE_CREATE_TEMP_INDEX }, { "CREATE_TEMP_TABLE", SQLITE_CREATE_TEMP_TABLE },
	{ "CREATE_TEMP_TRIGGER", SQLITE_CREATE_TEMP_TRIGGER }, { "CREATE_TEMP_VIEW", SQLITE_CREATE_TEMP_VIEW },
	{ "CREATE_TRIGGER", SQLITE_CREATE_TRIGGER }, { "CREATE_VIEW", SQLITE_CREATE_VIEW },
	{ "DELETE", SQLITE_DELETE }, { "DROP_INDEX", SQLITE_DROP_INDEX }, { "DROP_TABLE", SQLITE_DROP_TABLE },
	{ "DROP_TEMP_INDEX", SQLITE_DROP_TEMP_INDEX }, { "DROP_TEMP_TABLE", SQLITE_DROP_TEMP_TABLE },
	{ "DROP_TEMP_TRIGGER", SQLITE_DROP_TEMP_TRIGGER }, { "DROP_TEMP_VIEW", SQLITE_DROP_TEMP_VIEW },
	{ "DROP_TRIGGER", SQLITE_DROP_TRIGGER }, { "DROP_VIEW", SQLITE_DROP_VIEW }, { "INSERT", SQLITE_INSERT },
	{ "PRAGMA", SQLITE_PRAGMA }, { "READ", SQLITE_READ }, { "SELECT", SQLITE_SELECT },
	{ "TRANSACTION", SQLITE_TRANSACTION }, { "UPDATE", SQLITE_UPDATE }, { "ATTACH", SQLITE_ATTACH },
	{ "DETACH", SQLITE_DETACH }, { "ALTER_TABLE", SQLITE_ALTER_TABLE }, { "REINDEX", SQLITE_REINDEX },
	{ "ANALYZE", SQLITE_ANALYZE }, { "CREATE_VTABLE", SQLITE_CREATE_VTABLE },
	{ "DROP_VTABLE", SQLITE_DROP_VTABLE }, { "FUNCTION", SQLITE_FUNCTION }, { "SAVEPOINT", SQLITE_SAVEPOINT },
};

/// The flags open passes on to SQLite; the others are SQLite's own (VFS) business.
constexpr int kOpenFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
	SQLITE_OPEN_URI | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_FULLMUTEX |
	SQLITE_OPEN_SHAREDCACHE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOFOLLOW;
constexpr int kDefaultOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

/// The module's version: the lsqlite3 release whose API it follows.
const char* const kModuleVersion = "0.9.5";

/// Lua module: sqlite3
/// Area: Extension modules
/// SQLite databases from scripts: open a file or memory database, run SQL, prepare statements
/// and iterate rows, add SQL functions and hooks. The global sqlite3, also loaded by
/// require("sqlite3") and require("lsqlite3"); its API follows lsqlite3 0.9.5. Functions that
/// fail return nil, a result code and a message; wrong argument types raise Lua errors.
/// Constants: OK, ERROR, INTERNAL, PERM, ABORT, BUSY, LOCKED, NOMEM, READONLY, INTERRUPT, IOERR, CORRUPT, NOTFOUND, FULL, CANTOPEN, PROTOCOL, EMPTY, SCHEMA, TOOBIG, CONSTRAINT, MISMATCH, MISUSE, NOLFS, FORMAT, RANGE, NOTADB: result codes (OK is 0)
/// Constants: ROW, DONE: result codes of stmt:step: a row is ready; the statement has finished
/// Constants: INTEGER, FLOAT, TEXT, BLOB, NULL: SQLite's storage types of a value
/// Constants: OPEN_READONLY, OPEN_READWRITE, OPEN_CREATE, OPEN_URI, OPEN_MEMORY, OPEN_NOMUTEX, OPEN_FULLMUTEX, OPEN_SHAREDCACHE, OPEN_PRIVATECACHE: flags of sqlite3.open, added together
/// Constants: CREATE_INDEX, CREATE_TABLE, CREATE_TEMP_INDEX, CREATE_TEMP_TABLE, CREATE_TEMP_TRIGGER, CREATE_TEMP_VIEW, CREATE_TRIGGER, CREATE_VIEW, DROP_INDEX, DROP_TABLE, DROP_TEMP_INDEX, DROP_TEMP_TABLE, DROP_TEMP_TRIGGER, DROP_TEMP_VIEW, DROP_TRIGGER, DROP_VIEW, PRAGMA, READ, SELECT, TRANSACTION, ATTACH, DETACH, ALTER_TABLE, REINDEX, ANALYZE, CREATE_VTABLE, DROP_VTABLE, FUNCTION, SAVEPOINT: SQLite's action codes of statements
/// Constants: INSERT, UPDATE, DELETE: action codes, and the operations db:update_hook's function is given
/// Example:
///     local db = sqlite3.open_memory()
///     db:exec("CREATE TABLE scores (name TEXT, points INTEGER)")
///     db:exec("INSERT INTO scores VALUES ('ada', 120)")
///     for row in db:nrows("SELECT * FROM scores") do print(row.name, row.points) end
///     db:close()

/// Lua: sqlite3.open(filename: string, [flags: integer]) -> db: sqlite3.db|nil, code: integer?, message: string?
/// Opens (and by default creates) a database file; flags adds OPEN_ constants (default
/// OPEN_READWRITE + OPEN_CREATE). On failure returns nil, the result code and a message.
/// Param: filename: the path of the database file, ":memory:" for a new database in memory, or a "file:" URI when flags hold OPEN_URI
/// Param: flags: the OPEN_ constants added together; absent means OPEN_READWRITE + OPEN_CREATE; a number below 0 or above 2,147,483,647 raises an argument error
/// Return: db: the open database; nil when SQLite cannot open it
/// Return: code: the result code of SQLite when db is nil
/// Return: message: the error message of SQLite when db is nil
int _open(lua_State* L) {
	const char* filename = luaL_checkstring(L, 1);
	lua_Number flags = luaL_optnumber(L, 2, kDefaultOpenFlags);
	luaL_argcheck(L, flags >= 0 && flags <= INT_MAX, 2, "invalid flags");
	return LuaSqlite3Db::Open(L, filename, (int)flags & kOpenFlags);
}

/// Lua: sqlite3.open_memory() -> db: sqlite3.db|nil, code: integer?, message: string?
/// Opens a new empty database held in memory; on failure nil, the result code and a message.
/// Return: db: a new empty database in memory; nil when SQLite cannot make one
/// Return: code: the result code of SQLite when db is nil
/// Return: message: the error message of SQLite when db is nil
int _open_memory(lua_State* L) {
	return LuaSqlite3Db::Open(L, ":memory:", kDefaultOpenFlags);
}

/// Lua: sqlite3.open_ptr(handle: lightuserdata) -> db: sqlite3.db
/// A second database object on a connection that is still open, given by db:get_ptr() (in any
/// Lua state of the process). Another value raises an error.
/// Param: handle: a connection handle from db:get_ptr() whose connection this module still holds open; another pointer raises an argument error
/// Return: db: a new database object on that same connection
int _open_ptr(lua_State* L) {
	luaL_checktype(L, 1, LUA_TLIGHTUSERDATA);
	return LuaSqlite3Db::OpenPointer(L, lua_touserdata(L, 1));
}

/// Lua: sqlite3.temp_directory([dir: string?]) -> previous: string?
/// Returns the folder SQLite kept temporary files in (nil: its default); with an argument, sets
/// it first (nil goes back to the default).
/// Param: dir: the folder for SQLite's temporary files; nil goes back to SQLite's default; absent changes nothing
/// Return: previous: the folder set before this call; nil when it was SQLite's default
int _temp_directory(lua_State* L) {
	std::string previous = sqlite3_temp_directory ? sqlite3_temp_directory : "";
	bool hadPrevious = sqlite3_temp_directory != nullptr;
	if (!lua_isnone(L, 1)) {
		const char* dir = luaL_optstring(L, 1, nullptr);
		char* copy = dir ? sqlite3_mprintf("%s", dir) : nullptr;
		if (dir && !copy) return luaL_error(L, "out of memory");
		sqlite3_free(sqlite3_temp_directory);
		sqlite3_temp_directory = copy;
	}
	if (hadPrevious) lua_pushlstring(L, previous.data(), previous.size());
	else lua_pushnil(L);
	return 1;
}

/// Lua: sqlite3.complete(sql: string) -> complete: boolean
/// True when the text ends with a complete SQL statement (a semicolon outside strings,
/// comments and triggers). A value that is not a string raises an argument error.
/// Param: sql: the SQL text to check
/// Return: complete: true when the text ends with a complete SQL statement
int _complete(lua_State* L) {
	lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)) != 0);
	return 1;
}

/// Lua: sqlite3.version() -> version: string
/// The SQLite library's version, such as "3.40.1".
/// Return: version: the SQLite library's version, such as "3.40.1"
int _version(lua_State* L) {
	lua_pushstring(L, sqlite3_libversion());
	return 1;
}

/// Lua: sqlite3.lversion() -> version: string
/// The version of the lsqlite3 API this module follows ("0.9.5").
/// Return: version: the lsqlite3 API version this module follows, "0.9.5"
int _lversion(lua_State* L) {
	lua_pushstring(L, kModuleVersion);
	return 1;
}

const luaL_Reg kFunctions[] = {
	{ "open", _open },
	{ "open_memory", _open_memory },
	{ "open_ptr", _open_ptr },
	{ "backup_init", LuaSqlite3Backup::_backup_init },
	{ "temp_directory", _temp_directory },
	{ "lversion", _lversion },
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
	LuaSqlite3Backup::Register(L);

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
