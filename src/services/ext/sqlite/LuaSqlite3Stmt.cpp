// LuaSqlite3Stmt.cpp: statement methods and row iterators.
#include <services/ext/sqlite/LuaSqlite3Stmt.h>
#include <services/ext/sqlite/LuaSqlite3.h>
#include <services/ext/sqlite/LuaSqlite3Db.h>
#include <lua.hpp>
#include <climits>
#include <new>
#include <services/ext/LuaExtUserdata.h>

namespace {

const char* const kMetatable = "sqlite3.stmt";

LuaSqlite3Stmt* ToStmt(lua_State* L, int index) {
	return CheckExtUserdata<LuaSqlite3Stmt>(L, index, kMetatable);
}

LuaSqlite3Stmt* CheckStmt(lua_State* L, int index = 1) {
	LuaSqlite3Stmt* stmt = ToStmt(L, index);
	if (!stmt->mStmt || !stmt->mDb) luaL_error(L, "attempt to use closed sqlite statement");
	if (!stmt->mDb->mDb) luaL_error(L, "attempt to use closed sqlite database");
	return stmt;
}

/// Steps the statement for the state L, raising a collation's error afterwards. A Lua
/// callback run by the step cannot step, reset or finalize the statement again: those
/// answer sqlite3.MISUSE.
int Step(lua_State* L, LuaSqlite3Stmt* stmt) {
	if (stmt->mRunning) return SQLITE_MISUSE;
	LuaSqlite3Db* db = stmt->mDb;
	db->CheckUsable(L);
	lua_State* outer = db->Enter(L);
	stmt->mRunning = true;
	int code = sqlite3_step(stmt->mStmt);
	stmt->mRunning = false;
	db->Leave(L, outer);
	return code;
}

/// A 0-based column index at the stack index, checked against the column count.
int CheckColumn(lua_State* L, LuaSqlite3Stmt* stmt, int index) {
	lua_Number n = luaL_checknumber(L, index);
	int count = sqlite3_column_count(stmt->mStmt);
	luaL_argcheck(L, n >= 0 && n < count, index, "column index out of range");
	return (int)n;
}

void PushDeclType(lua_State* L, sqlite3_stmt* s, int i) {
	const char* type = sqlite3_column_decltype(s, i);
	if (type) lua_pushstring(L, type); else lua_pushnil(L);
}

/// Pushes one value per column; the third form of get_* (u-prefixed).
template <typename PushOne>
int PushEach(lua_State* L, sqlite3_stmt* s, PushOne pushOne) {
	int count = sqlite3_column_count(s);
	luaL_checkstack(L, count, "too many columns");
	for (int i = 0; i < count; ++i) pushOne(i);
	return count;
}

/// Pushes a table of one value per column, 1 up.
template <typename PushOne>
int PushArray(lua_State* L, sqlite3_stmt* s, PushOne pushOne) {
	int count = sqlite3_column_count(s);
	lua_createtable(L, count, 0);
	for (int i = 0; i < count; ++i) {
		pushOne(i);
		lua_rawseti(L, -2, i + 1);
	}
	return 1;
}

/// Pushes a table of one value per column, keyed by column name.
template <typename PushOne>
int PushNamed(lua_State* L, sqlite3_stmt* s, PushOne pushOne) {
	int count = sqlite3_column_count(s);
	lua_createtable(L, 0, count);
	for (int i = 0; i < count; ++i) {
		lua_pushstring(L, sqlite3_column_name(s, i));
		pushOne(i);
		lua_rawset(L, -3);
	}
	return 1;
}

/// The row iterator: upvalues are the statement, the row mode and the finalize flag.
int IterateRows(lua_State* L) {
	LuaSqlite3Stmt* stmt = ToStmt(L, lua_upvalueindex(1));
	if (!stmt->mStmt) return 0;
	if (!stmt->mDb || !stmt->mDb->mDb) return luaL_error(L, "attempt to use closed sqlite database");
	if (stmt->mRunning) return luaL_error(L, "attempt to step a running sqlite statement");
	auto mode = (LuaSqlite3Stmt::RowMode)(int)lua_tonumber(L, lua_upvalueindex(2));
	bool finalizeAtEnd = lua_toboolean(L, lua_upvalueindex(3)) != 0;
	int code = Step(L, stmt);
	sqlite3_stmt* s = stmt->mStmt;
	auto value = [&](int i) { LuaSqlite3::PushColumn(L, s, i); };
	if (code == SQLITE_ROW) {
		switch (mode) {
			case LuaSqlite3Stmt::ROWS_ARRAY: return PushArray(L, s, value);
			case LuaSqlite3Stmt::ROWS_NAMED: return PushNamed(L, s, value);
			default: return PushEach(L, s, value);
		}
	}
	if (code == SQLITE_DONE) {
		if (finalizeAtEnd) stmt->Finalize(L); else sqlite3_reset(s);
		return 0;
	}
	lua_pushstring(L, sqlite3_errmsg(stmt->mDb->mDb));
	if (finalizeAtEnd) stmt->Finalize(L); else sqlite3_reset(s);
	return lua_error(L);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua type: sqlite3.stmt
/// Area: Extension modules
/// A prepared SQL statement: bind its parameters, step through its rows and read their columns.
/// Its methods raise "attempt to use closed sqlite statement" once it is finalized (except isopen
/// and finalize), and "attempt to use closed sqlite database" once its database is closed;
/// collecting it finalizes it.
/// Made by: db:prepare(sql), such as db:prepare("SELECT ? AS a")

/// Lua: stmt:isopen() -> open: boolean
/// True until the statement is finalized.
/// Return: open: true until the statement is finalized
int _isopen(lua_State* L) {
	lua_pushboolean(L, ToStmt(L, 1)->mStmt != nullptr);
	return 1;
}

/// Lua: stmt:step() -> code: integer
/// Runs the statement to its next row: sqlite3.ROW (a row is ready), sqlite3.DONE, or an error
/// code; sqlite3.MISUSE when called from a callback of its own step.
/// Return: code: sqlite3.ROW when a row is ready, sqlite3.DONE when the statement has finished, or an error code
int _step(lua_State* L) {
	LuaSqlite3Stmt* stmt = CheckStmt(L);
	lua_pushnumber(L, Step(L, stmt));
	return 1;
}

/// Lua: stmt:reset() -> code: integer
/// Rewinds the statement to run again, keeping its bindings.
/// Return: code: sqlite3.OK, or the error code of the last step when it failed; sqlite3.MISUSE from a callback of its own step
int _reset(lua_State* L) {
	LuaSqlite3Stmt* stmt = CheckStmt(L);
	stmt->mDb->CheckUsable(L);
	lua_pushnumber(L, stmt->mRunning ? SQLITE_MISUSE : sqlite3_reset(stmt->mStmt));
	return 1;
}

/// Lua: stmt:finalize() -> code: integer
/// Frees the statement; returns the result code of its last step.
/// Return: code: sqlite3.OK, or the error code of the last step when it failed; sqlite3.OK again on a finalized statement; sqlite3.MISUSE from a callback of its own step
int _finalize(lua_State* L) {
	LuaSqlite3Stmt* stmt = ToStmt(L, 1);
	if (stmt->mDb) stmt->mDb->CheckUsable(L);
	lua_pushnumber(L, stmt->mRunning ? SQLITE_MISUSE : stmt->Finalize(L));
	return 1;
}

/// Lua: stmt:bind(n: integer, [value: nil|boolean|number|string]) -> code: integer
/// Binds parameter n (from 1): nil as NULL, a boolean as 1 or 0, a whole number as an integer,
/// another number as a float, a string as text. Another type raises an error.
/// Param: n: the parameter's index, from 1; below 1 or above 2,147,483,647 raises an argument error
/// Param: value: the value to bind; nil or absent binds NULL
/// Return: code: sqlite3.OK, sqlite3.RANGE for an index past the last parameter, or another result code
int _bind(lua_State* L) {
	LuaSqlite3Stmt* stmt = CheckStmt(L);
	lua_Number n = luaL_checknumber(L, 2);
	luaL_argcheck(L, n >= 1 && n <= INT_MAX, 2, "parameter index out of range");
	lua_pushnumber(L, LuaSqlite3::BindValue(L, stmt->mStmt, (int)n, 3));
	return 1;
}

/// Lua: stmt:bind_blob(n: integer, blob: string) -> code: integer
/// Binds the string's bytes to parameter n (from 1) as a blob.
/// Param: n: the parameter's index, from 1; below 1 or above 2,147,483,647 raises an argument error
/// Param: blob: the bytes to bind as a blob
/// Return: code: sqlite3.OK, sqlite3.RANGE for an index past the last parameter, or another result code
int _bind_blob(lua_State* L) {
	LuaSqlite3Stmt* stmt = CheckStmt(L);
	lua_Number n = luaL_checknumber(L, 2);
	luaL_argcheck(L, n >= 1 && n <= INT_MAX, 2, "parameter index out of range");
	size_t size;
	const char* blob = luaL_checklstring(L, 3, &size);
	lua_pushnumber(L, sqlite3_bind_blob64(stmt->mStmt, (int)n, blob, size, SQLITE_TRANSIENT));
	return 1;
}

/// Lua: stmt:bind_values(...: nil|boolean|number|string) -> code: integer
/// Binds the values to parameters 1, 2, ... as bind does; a count other than the statement's
/// parameter count raises "incorrect number of parameters to bind (1 given, 2 to bind)" (the
/// counts), and a value of another type "nil, boolean, number or string expected".
/// Param: ...: one value for each parameter in order, bound as bind binds it
/// Return: code: sqlite3.OK, or the result code of the first binding that failed
int _bind_values(lua_State* L) {
	LuaSqlite3Stmt* stmt = CheckStmt(L);
	int count = lua_gettop(L) - 1;
	if (count != sqlite3_bind_parameter_count(stmt->mStmt)) {
		return luaL_error(L, "incorrect number of parameters to bind (%d given, %d to bind)",
			count, sqlite3_bind_parameter_count(stmt->mStmt));
	}
	for (int i = 1; i <= count; ++i) {
		int code = LuaSqlite3::BindValue(L, stmt->mStmt, i, i + 1);
		if (code != SQLITE_OK) {
			lua_pushnumber(L, code);
			return 1;
		}
	}
	lua_pushnumber(L, SQLITE_OK);
	return 1;
}

/// Lua: stmt:bind_names(values: table) -> code: integer
/// Binds each named parameter (:x, $x or @x) to values.x and each unnamed one to values[n].
/// A values that is not a table raises an argument error.
/// Param: values: the values by parameter name without its prefix (values.x for :x, $x and @x), and by index from 1 for the others; a missing one binds NULL
/// Return: code: sqlite3.OK, or the result code of the first binding that failed
int _bind_names(lua_State* L) {
	LuaSqlite3Stmt* stmt = CheckStmt(L);
	luaL_checktype(L, 2, LUA_TTABLE);
	int count = sqlite3_bind_parameter_count(stmt->mStmt);
	for (int i = 1; i <= count; ++i) {
		const char* name = sqlite3_bind_parameter_name(stmt->mStmt, i);
		if (name && (name[0] == ':' || name[0] == '$' || name[0] == '@')) lua_getfield(L, 2, name + 1);
		else lua_rawgeti(L, 2, i);
		int code = LuaSqlite3::BindValue(L, stmt->mStmt, i, lua_gettop(L));
		lua_pop(L, 1);
		if (code != SQLITE_OK) {
			lua_pushnumber(L, code);
			return 1;
		}
	}
	lua_pushnumber(L, SQLITE_OK);
	return 1;
}

/// Lua: stmt:bind_parameter_count() -> count: integer
/// The number of parameters of the statement.
/// Return: count: the number of parameters the statement has (the largest index)
int _bind_parameter_count(lua_State* L) {
	lua_pushnumber(L, sqlite3_bind_parameter_count(CheckStmt(L)->mStmt));
	return 1;
}

/// Lua: stmt:bind_parameter_name(n: integer) -> name: string?
/// The name of parameter n (from 1) with its prefix (":x"); nil for an unnamed one.
/// An n that is not a number raises an argument error.
/// Param: n: the parameter's index, from 1
/// Return: name: the parameter's name with its prefix, such as ":x"; nil for an unnamed parameter or an index out of range
int _bind_parameter_name(lua_State* L) {
	LuaSqlite3Stmt* stmt = CheckStmt(L);
	lua_Number n = luaL_checknumber(L, 2);
	const char* name = n >= 1 && n <= INT_MAX ? sqlite3_bind_parameter_name(stmt->mStmt, (int)n) : nullptr;
	if (name) lua_pushstring(L, name); else lua_pushnil(L);
	return 1;
}

/// Lua: stmt:columns() -> count: integer
/// The number of columns of the statement's result.
/// Return: count: the number of columns of the result; 0 for a statement that gives no rows
int _columns(lua_State* L) {
	lua_pushnumber(L, sqlite3_column_count(CheckStmt(L)->mStmt));
	return 1;
}

/// Lua: stmt:get_value(n: integer) -> value: any
/// The value of column n (from 0) of the current row: a number, a string (text and blobs) or nil.
/// Param: n: the column's index, from 0; out of range raises an argument error
/// Return: value: a number for an integer or float, a string for text or a blob; nil for NULL or when no row is ready
int _get_value(lua_State* L) {
	LuaSqlite3Stmt* stmt = CheckStmt(L);
	LuaSqlite3::PushColumn(L, stmt->mStmt, CheckColumn(L, stmt, 2));
	return 1;
}

/// Lua: stmt:get_name(n: integer) -> name: string
/// The name of column n (from 0).
/// Param: n: the column's index, from 0; out of range raises an argument error
/// Return: name: the column's name, as AS gives it or SQLite makes it
int _get_name(lua_State* L) {
	LuaSqlite3Stmt* stmt = CheckStmt(L);
	lua_pushstring(L, sqlite3_column_name(stmt->mStmt, CheckColumn(L, stmt, 2)));
	return 1;
}

/// Lua: stmt:get_type(n: integer) -> type: string?
/// The declared type of column n (from 0); nil for an expression.
/// Param: n: the column's index, from 0; out of range raises an argument error
/// Return: type: the type the column was declared with, such as "INTEGER"; nil for an expression or a column declared without a type
int _get_type(lua_State* L) {
	LuaSqlite3Stmt* stmt = CheckStmt(L);
	PushDeclType(L, stmt->mStmt, CheckColumn(L, stmt, 2));
	return 1;
}

#define KOVA_SQLITE_ROW_GETTERS(suffix, pushOneExpr)                                           \
	int _get_##suffix##s(lua_State* L) {                                                     \
		sqlite3_stmt* s = CheckStmt(L)->mStmt;                                               \
		return PushArray(L, s, [&](int i) { pushOneExpr; });                                 \
	}                                                                                        \
	int _get_u##suffix##s(lua_State* L) {                                                    \
		sqlite3_stmt* s = CheckStmt(L)->mStmt;                                               \
		return PushEach(L, s, [&](int i) { pushOneExpr; });                                  \
	}

/// Lua: stmt:idata() -> values: any[]
/// The same as stmt:get_values.
/// Return: values: the current row's values in an array from 1; NULL leaves a hole

/// Lua: stmt:get_uvalues() -> ...: any
/// The current row's values as separate results.
/// Return: ...: the current row's values, one result per column, nil for NULL

/// Lua: stmt:get_values() -> values: any[]
/// The current row's values in an array from 1.
/// Return: values: the current row's values in an array from 1; NULL leaves a hole
KOVA_SQLITE_ROW_GETTERS(value, LuaSqlite3::PushColumn(L, s, i))
/// Lua: stmt:inames() -> names: string[]
/// The same as stmt:get_names.
/// Return: names: the column names in an array from 1

/// Lua: stmt:get_unames() -> ...: string
/// The column names as separate results.
/// Return: ...: the column names, one result per column

/// Lua: stmt:get_names() -> names: string[]
/// The column names in an array from 1.
/// Return: names: the column names in an array from 1
KOVA_SQLITE_ROW_GETTERS(name, lua_pushstring(L, sqlite3_column_name(s, i)))
/// Lua: stmt:itypes() -> types: string[]
/// The same as stmt:get_types.
/// Return: types: the columns' declared types in an array from 1; an undeclared one leaves a hole

/// Lua: stmt:get_utypes() -> ...: string?
/// The columns' declared types as separate results (nil for an expression).
/// Return: ...: the columns' declared types, one result per column; nil for an expression or a column declared without a type

/// Lua: stmt:get_types() -> types: string[]
/// The columns' declared types in an array from 1 (nil for an expression, leaving a hole).
/// Return: types: the columns' declared types in an array from 1; an undeclared one leaves a hole
KOVA_SQLITE_ROW_GETTERS(type, PushDeclType(L, s, i))
#undef KOVA_SQLITE_ROW_GETTERS

/// Lua: stmt:data() -> values: table
/// The same as stmt:get_named_values.
/// Return: values: the current row's values keyed by column name; NULL leaves the key out

/// Lua: stmt:get_named_values() -> values: table
/// The current row's values in a table keyed by column name.
/// Return: values: the current row's values keyed by column name; NULL leaves the key out
int _get_named_values(lua_State* L) {
	sqlite3_stmt* s = CheckStmt(L)->mStmt;
	return PushNamed(L, s, [&](int i) { LuaSqlite3::PushColumn(L, s, i); });
}

/// Lua: stmt:type() -> types: table
/// The same as stmt:get_named_types.
/// Return: types: the columns' declared types keyed by column name; an undeclared one leaves the key out

/// Lua: stmt:get_named_types() -> types: table
/// The columns' declared types in a table keyed by column name.
/// Return: types: the columns' declared types keyed by column name; an undeclared one leaves the key out
int _get_named_types(lua_State* L) {
	sqlite3_stmt* s = CheckStmt(L)->mStmt;
	return PushNamed(L, s, [&](int i) { PushDeclType(L, s, i); });
}

int RowsOf(lua_State* L, LuaSqlite3Stmt::RowMode mode) {
	CheckStmt(L);
	return LuaSqlite3Stmt::PushIterator(L, 1, mode, false);
}

/// Lua: stmt:rows() -> iterator: fun(): any[]
/// An iterator over the remaining rows, each an array of its values; the statement is reset at
/// the end, and a failed step raises an error.
/// Return: iterator: gives the next row as an array of its values from 1 (NULL leaves a hole), nothing after the last row, resetting the statement then
int _rows(lua_State* L) { return RowsOf(L, LuaSqlite3Stmt::ROWS_ARRAY); }
/// Lua: stmt:nrows() -> iterator: fun(): table
/// An iterator over the remaining rows, each a table keyed by column name.
/// Return: iterator: gives the next row as a table of its values keyed by column name (NULL leaves the key out), nothing after the last row
int _nrows(lua_State* L) { return RowsOf(L, LuaSqlite3Stmt::ROWS_NAMED); }
/// Lua: stmt:urows() -> iterator: fun(): any
/// An iterator over the remaining rows giving each row's values as separate results.
/// Return: iterator: gives the next row's values as separate results, nothing after the last row; a row whose first value is NULL ends a generic for
int _urows(lua_State* L) { return RowsOf(L, LuaSqlite3Stmt::ROWS_UNPACKED); }

/// Lua: stmt:last_insert_rowid() -> rowid: integer
/// The row id of the last successful INSERT on the statement's connection.
/// Return: rowid: the row id of the last successful INSERT on the statement's connection; 0 when there was none
int _last_insert_rowid(lua_State* L) {
	lua_pushnumber(L, (lua_Number)sqlite3_last_insert_rowid(CheckStmt(L)->mDb->mDb));
	return 1;
}

int _tostring(lua_State* L) {
	LuaSqlite3Stmt* stmt = ToStmt(L, 1);
	if (stmt->mStmt) lua_pushfstring(L, "sqlite statement (%p)", (void*)stmt->mStmt);
	else lua_pushliteral(L, "sqlite statement (finalized)");
	return 1;
}

int _gc(lua_State* L) {
	LuaSqlite3Stmt* stmt = ToStmt(L, 1);
	stmt->Finalize(L);
	stmt->~LuaSqlite3Stmt();
	return 0;
}

const luaL_Reg kMethods[] = {
	{ "isopen", _isopen },
	{ "step", _step },
	{ "reset", _reset },
	{ "finalize", _finalize },
	{ "bind", _bind },
	{ "bind_blob", _bind_blob },
	{ "bind_values", _bind_values },
	{ "bind_names", _bind_names },
	{ "bind_parameter_count", _bind_parameter_count },
	{ "bind_parameter_name", _bind_parameter_name },
	{ "columns", _columns },
	{ "get_value", _get_value },
	{ "get_name", _get_name },
	{ "get_type", _get_type },
	{ "get_values", _get_values },
	{ "get_uvalues", _get_uvalues },
	{ "get_names", _get_names },
	{ "get_unames", _get_unames },
	{ "get_types", _get_types },
	{ "get_utypes", _get_utypes },
	{ "get_named_values", _get_named_values },
	{ "get_named_types", _get_named_types },
	{ "rows", _rows },
	{ "nrows", _nrows },
	{ "urows", _urows },
	{ "last_insert_rowid", _last_insert_rowid },
	// Older names of the row readers.
	{ "idata", _get_values },
	{ "inames", _get_names },
	{ "itypes", _get_types },
	{ "data", _get_named_values },
	{ "type", _get_named_types },
	{ "__tostring", _tostring },
	{ "__gc", _gc },
	{ nullptr, nullptr },
};

} // namespace

LuaSqlite3Stmt::LuaSqlite3Stmt() : mDbRef(LUA_NOREF) {}

void LuaSqlite3Stmt::Register(lua_State* L) {
	luaL_newmetatable(L, kMetatable);
	luaL_register(L, nullptr, kMethods);
	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	lua_pop(L, 1);
}

int LuaSqlite3Stmt::Finalize(lua_State* L) {
	int code = SQLITE_OK;
	if (mStmt) {
		code = sqlite3_finalize(mStmt);
		mStmt = nullptr;
	}
	if (mDb) mDb->mStatements.erase(this);
	mDb = nullptr;
	if (mDbRef != LUA_NOREF) {
		luaL_unref(L, LUA_REGISTRYINDEX, mDbRef);
		mDbRef = LUA_NOREF;
	}
	return code;
}

int LuaSqlite3Stmt::Prepare(lua_State* L, int dbIndex, const char* sql, size_t size, bool temp) {
	LuaSqlite3Db* db = LuaSqlite3Db::CheckOpen(L, dbIndex);
	db->CheckUsable(L);
	if (size > INT_MAX) return luaL_argerror(L, 2, "SQL text too long");
	// The userdata comes first so that a memory error cannot strand a prepared statement.
	void* memory = NewExtUserdata<LuaSqlite3Stmt>(L);
	LuaSqlite3Stmt* stmt = new (memory) LuaSqlite3Stmt();
	luaL_getmetatable(L, kMetatable);
	lua_setmetatable(L, -2);
	sqlite3_stmt* prepared = nullptr;
	const char* tail = nullptr;
	lua_State* outer = db->Enter(L);
	int code = sqlite3_prepare_v2(db->mDb, sql, (int)size, &prepared, &tail);
	db->Leave(L, outer);
	if (code != SQLITE_OK) {
		lua_pop(L, 1);
		return LuaSqlite3::PushFailure(L, code, sqlite3_errmsg(db->mDb));
	}
	if (!prepared) {
		lua_pop(L, 1);
		return LuaSqlite3::PushFailure(L, SQLITE_MISUSE, "no SQL statement in the text");
	}
	stmt->mStmt = prepared;
	stmt->mDb = db;
	stmt->mTemp = temp;
	db->mStatements.insert(stmt);
	lua_pushvalue(L, dbIndex);
	stmt->mDbRef = luaL_ref(L, LUA_REGISTRYINDEX);
	lua_pushlstring(L, tail, tail ? (size_t)(sql + size - tail) : 0);
	return 2;
}

int LuaSqlite3Stmt::PushIterator(lua_State* L, int index, RowMode mode, bool finalizeAtEnd) {
	lua_pushvalue(L, index);
	lua_pushnumber(L, mode);
	lua_pushboolean(L, finalizeAtEnd);
	lua_pushcclosure(L, IterateRows, 3);
	return 1;
}
