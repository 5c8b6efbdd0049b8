// LuaSqlite3Context.cpp: results and aggregate data of SQL functions written in Lua.
#include <services/ext/sqlite/LuaSqlite3Context.h>
#include <services/ext/sqlite/LuaSqlite3Db.h>
#include <services/ext/LuaNumber.h>
#include <lua.hpp>
#include <climits>
#include <new>
#include <services/ext/LuaExtUserdata.h>

namespace {

const char* const kMetatable = "sqlite3.context";

LuaSqlite3Context* CheckContext(lua_State* L) {
	auto* context = CheckExtUserdata<LuaSqlite3Context>(L, 1, kMetatable);
	if (!context->mContext) luaL_error(L, "attempt to use a function context after its call");
	return context;
}

/// The slot SQLite keeps per aggregate row group: a registry reference, 0 for none. Null
/// outside aggregates (SQLite keeps no such slot for plain functions).
int* AggregateSlot(LuaSqlite3Context* context, bool create) {
	if (!context->mFunction->mAggregate) return nullptr;
	return (int*)sqlite3_aggregate_context(context->mContext, create ? (int)sizeof(int) : 0);
}

/// Lua type: sqlite3.context
/// Area: Extension modules
/// What an SQL function made by db:create_function or db:create_aggregate is called with: sets
/// the function's result and keeps an aggregate's data. Valid only during that call.
/// Made by: the engine, as the first argument of the SQL function's Lua functions
/// Its methods raise "attempt to use a function context after its call" once that call returned.

/// Lua: ctx:result([value: nil|boolean|number|string]) -> nil
/// Sets the result: nil as NULL, a whole number as an integer, another number as a float, a
/// boolean as 1 or 0, a string as text. Another type raises "nil, boolean, number or string
/// expected".
/// Param: value: the function's result; nil or absent sets NULL
int _result(lua_State* L) {
	sqlite3_context* ctx = CheckContext(L)->mContext;
	switch (lua_type(L, 2)) {
		case LUA_TNONE:
		case LUA_TNIL: sqlite3_result_null(ctx); break;
		case LUA_TBOOLEAN: sqlite3_result_int(ctx, lua_toboolean(L, 2) ? 1 : 0); break;
		case LUA_TNUMBER: {
			lua_Number n = lua_tonumber(L, 2);
			if (LuaNumberIsInt64(n)) {
				sqlite3_result_int64(ctx, (sqlite3_int64)n);
			} else {
				sqlite3_result_double(ctx, n);
			}
			break;
		}
		case LUA_TSTRING: {
			size_t size;
			const char* s = lua_tolstring(L, 2, &size);
			sqlite3_result_text64(ctx, s, size, SQLITE_TRANSIENT, SQLITE_UTF8);
			break;
		}
		default:
			return luaL_argerror(L, 2, "nil, boolean, number or string expected");
	}
	return 0;
}

/// Lua: ctx:result_null() -> nil
/// Sets the result to NULL.
int _result_null(lua_State* L) {
	sqlite3_result_null(CheckContext(L)->mContext);
	return 0;
}

/// Lua: ctx:result_double(n: number) -> nil
/// The same as ctx:result_number.
/// Param: n: the result, stored as a float

/// Lua: ctx:result_number(n: number) -> nil
/// Sets the result to a float. A value that is not a number raises an argument error.
/// Param: n: the result, stored as a float
int _result_number(lua_State* L) {
	sqlite3_context* ctx = CheckContext(L)->mContext;
	sqlite3_result_double(ctx, luaL_checknumber(L, 2));
	return 0;
}

/// Lua: ctx:result_int(n: integer) -> nil
/// Sets the result to n truncated to a 32-bit integer; out of that range raises an error.
/// Param: n: the result, truncated toward zero; outside -2,147,483,648 to 2,147,483,647 raises an argument error
int _result_int(lua_State* L) {
	sqlite3_context* ctx = CheckContext(L)->mContext;
	lua_Number n = luaL_checknumber(L, 2);
	luaL_argcheck(L, n >= INT_MIN && n <= INT_MAX, 2, "number out of range");
	sqlite3_result_int(ctx, (int)n);
	return 0;
}

/// Lua: ctx:result_text(s: string) -> nil
/// Sets the result to text. A value that is not a string raises an argument error.
/// Param: s: the result text, every byte of it
int _result_text(lua_State* L) {
	sqlite3_context* ctx = CheckContext(L)->mContext;
	size_t size;
	const char* s = luaL_checklstring(L, 2, &size);
	sqlite3_result_text64(ctx, s, size, SQLITE_TRANSIENT, SQLITE_UTF8);
	return 0;
}

/// Lua: ctx:result_blob(s: string) -> nil
/// Sets the result to a blob of the string's bytes.
/// A value that is not a string raises an argument error.
/// Param: s: the bytes of the result blob
int _result_blob(lua_State* L) {
	sqlite3_context* ctx = CheckContext(L)->mContext;
	size_t size;
	const char* s = luaL_checklstring(L, 2, &size);
	sqlite3_result_blob64(ctx, s, size, SQLITE_TRANSIENT);
	return 0;
}

/// Lua: ctx:result_error(message: string) -> nil
/// Makes the SQL statement fail with the message.
/// A message that is not a string raises an argument error.
/// Param: message: the error message the SQL statement fails with
int _result_error(lua_State* L) {
	sqlite3_context* ctx = CheckContext(L)->mContext;
	size_t size;
	const char* s = luaL_checklstring(L, 2, &size);
	sqlite3_result_error(ctx, s, size > INT_MAX ? INT_MAX : (int)size);
	return 0;
}

/// Lua: ctx:user_data() -> udata: any
/// The udata given when the function was created (nil when none).
/// Return: udata: the value given when the function was created; nil when none was
int _user_data(lua_State* L) {
	LuaSqlite3Context* context = CheckContext(L);
	int ref = context->mFunction->mUserData;
	if (ref == LUA_NOREF || ref == LUA_REFNIL) lua_pushnil(L);
	else lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
	return 1;
}

/// Lua: ctx:aggregate_count() -> rows: integer
/// The rows the aggregate has stepped through so far; 0 in a plain function.
/// Return: rows: the number of rows the aggregate's step has seen in this group; 0 in a plain function
int _aggregate_count(lua_State* L) {
	LuaSqlite3Context* context = CheckContext(L);
	lua_pushnumber(L, context->mFunction->mAggregate ? sqlite3_aggregate_count(context->mContext) : 0);
	return 1;
}

/// Lua: ctx:get_aggregate_data() -> data: any
/// The value set_aggregate_data kept for this group; nil until set.
/// Return: data: the value set_aggregate_data kept for this group; nil until set and in a plain function
int _get_aggregate_data(lua_State* L) {
	int* slot = AggregateSlot(CheckContext(L), false);
	if (slot && *slot > 0) lua_rawgeti(L, LUA_REGISTRYINDEX, *slot);
	else lua_pushnil(L);
	return 1;
}

/// Lua: ctx:set_aggregate_data(data: any) -> nil
/// Keeps a value for the aggregate's current group until its final call; in a plain function
/// raises "not an aggregate function".
/// Param: data: the value to keep for the current group until its final call; nil clears it
int _set_aggregate_data(lua_State* L) {
	LuaSqlite3Context* context = CheckContext(L);
	if (!context->mFunction->mAggregate) return luaL_error(L, "not an aggregate function");
	int* slot = AggregateSlot(context, true);
	if (!slot) return luaL_error(L, "out of memory");
	lua_settop(L, 2);
	int ref = lua_isnil(L, 2) ? 0 : luaL_ref(L, LUA_REGISTRYINDEX);
	if (*slot > 0) luaL_unref(L, LUA_REGISTRYINDEX, *slot);
	*slot = ref;
	return 0;
}

int _tostring(lua_State* L) {
	auto* context = CheckExtUserdata<LuaSqlite3Context>(L, 1, kMetatable);
	lua_pushfstring(L, "sqlite function context (%p)", (void*)context);
	return 1;
}

const luaL_Reg kMethods[] = {
	{ "result", _result },
	{ "result_null", _result_null },
	{ "result_number", _result_number },
	{ "result_double", _result_number },
	{ "result_int", _result_int },
	{ "result_text", _result_text },
	{ "result_blob", _result_blob },
	{ "result_error", _result_error },
	{ "user_data", _user_data },
	{ "aggregate_count", _aggregate_count },
	{ "get_aggregate_data", _get_aggregate_data },
	{ "set_aggregate_data", _set_aggregate_data },
	{ "__tostring", _tostring },
	{ nullptr, nullptr },
};

} // namespace

void LuaSqlite3Context::Register(lua_State* L) {
	luaL_newmetatable(L, kMetatable);
	luaL_register(L, nullptr, kMethods);
	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	lua_pop(L, 1);
}

LuaSqlite3Context* LuaSqlite3Context::Push(lua_State* L, sqlite3_context* context, LuaSqlite3Function* function) {
	auto* pushed = new (NewExtUserdata<LuaSqlite3Context>(L)) LuaSqlite3Context();
	pushed->mContext = context;
	pushed->mFunction = function;
	luaL_getmetatable(L, kMetatable);
	lua_setmetatable(L, -2);
	return pushed;
}

void LuaSqlite3Context::ReleaseAggregateData(lua_State* L, sqlite3_context* context) {
	int* slot = (int*)sqlite3_aggregate_context(context, 0);
	if (slot && *slot > 0) {
		luaL_unref(L, LUA_REGISTRYINDEX, *slot);
		*slot = 0;
	}
}
