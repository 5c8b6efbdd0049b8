// LuaSqlite3Db.cpp: database methods, hooks, and the SQL functions and collations that call
// Lua.
#include <services/ext/sqlite/LuaSqlite3Db.h>
#include <services/ext/sqlite/LuaSqlite3.h>
#include <services/ext/sqlite/LuaSqlite3Backup.h>
#include <services/ext/sqlite/LuaSqlite3Context.h>
#include <services/ext/sqlite/LuaSqlite3Stmt.h>
#include <lua.hpp>
#include <climits>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <services/ext/LuaExtUserdata.h>

namespace {

const char* const kMetatable = "sqlite3.db";

void Unref(lua_State* L, int& ref) {
	if (ref != LUA_NOREF && ref != LUA_REFNIL) luaL_unref(L, LUA_REGISTRYINDEX, ref);
	ref = LUA_NOREF;
}

int RefValue(lua_State* L, int index) {
	lua_pushvalue(L, index);
	return luaL_ref(L, LUA_REGISTRYINDEX);
}

void PushRef(lua_State* L, int ref) {
	if (ref == LUA_NOREF || ref == LUA_REFNIL) lua_pushnil(L);
	else lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

LuaSqlite3Db* CheckDb(lua_State* L) {
	return LuaSqlite3Db::CheckOpen(L, 1);
}

int CheckInt(lua_State* L, int index) {
	lua_Number n = luaL_checknumber(L, index);
	luaL_argcheck(L, n >= INT_MIN && n <= INT_MAX, index, "number out of range");
	return (int)n;
}

//----------------------------------------------------------------//
// Connections shared through get_ptr and open_ptr

/// Guards the table below and each connection's object count. Nothing calls into SQLite, or
/// into Lua, while holding it: SQLite calls take the connection's own mutex, and a call that
/// held this one around them would take the two in the opposite order to a collection that
/// closes an object from a callback of SQL running on another connection (the SQL holds that
/// connection's mutex, the close takes this one).
std::mutex& ConnectionMutex() {
	static std::mutex mutex;
	return mutex;
}

/// Holds a connection's own SQLite mutex (recursive; none when SQLite runs unserialized),
/// which guards what its objects share with SQLite's calls on it: the hooks' owners and the
/// functions' objects. Taken before ConnectionMutex, never after it.
class ConnectionLock {
public:
	explicit ConnectionLock(sqlite3* handle) : mMutex(sqlite3_db_mutex(handle)) { sqlite3_mutex_enter(mMutex); }
	~ConnectionLock() { sqlite3_mutex_leave(mMutex); }
	ConnectionLock(const ConnectionLock&) = delete;
	ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
	sqlite3_mutex* mMutex;
};

/// The connections this module opened and has not closed, by handle: open_ptr accepts no
/// other pointer. Never destroyed: a Lua state may close during the process's exit.
std::unordered_map<sqlite3*, LuaSqlite3Connection*>& Connections() {
	static auto* connections = new std::unordered_map<sqlite3*, LuaSqlite3Connection*>();
	return *connections;
}

//----------------------------------------------------------------//
// Callbacks from SQLite

/// Pops the error a callback raised and answers its text.
std::string PopError(lua_State* L) {
	const char* text = lua_tostring(L, -1);
	std::string message = text ? text : "error in Lua function (no error message)";
	lua_pop(L, 1);
	return message;
}

struct ExecCallback {
	LuaSqlite3Db* mDb;
	int mFunction;
	int mData;
};

int ExecRow(void* data, int columns, char** values, char** names) {
	auto* exec = (ExecCallback*)data;
	int result = 0;
	auto body = [&](lua_State* L) {
		PushRef(L, exec->mFunction);
		PushRef(L, exec->mData);
		lua_pushnumber(L, columns);
		lua_createtable(L, columns, 0);
		for (int i = 0; i < columns; ++i) {
			if (values[i]) lua_pushstring(L, values[i]); else lua_pushnil(L);
			lua_rawseti(L, -2, i + 1);
		}
		lua_createtable(L, columns, 0);
		for (int i = 0; i < columns; ++i) {
			lua_pushstring(L, names[i]);
			lua_rawseti(L, -2, i + 1);
		}
		lua_call(L, 4, 1);
		// A non-zero number stops the query; anything else goes on.
		result = lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) != 0 ? 1 : 0;
	};
	LuaSqlite3Connection* connection = exec->mDb->mConnection;
	int run = connection->Protected(body, exec->mDb->mRegistry);
	// An error in the callback aborts the query: exec answers sqlite3.ABORT.
	if (run == 2) lua_pop(connection->mState, 1);
	return run == 0 ? result : 1;
}

/// Runs an SQL function's Lua part; an error it raises fails the statement with its message.
/// pushCall(L, fn, context) pushes the function and its context (recorded in context before
/// the call), then calls it: the context expires however the call ends, an error included,
/// as a script may have kept it. Answers the connection it ran on, null when its database
/// object was closed.
template <typename PushCall>
LuaSqlite3Connection* CallFunction(sqlite3_context* ctx, PushCall pushCall) {
	auto* fn = (LuaSqlite3Function*)sqlite3_user_data(ctx);
	if (!fn->mDb) {
		sqlite3_result_error(ctx, "the function's sqlite database object is closed", -1);
		return nullptr;
	}
	// The object that registered the function may be collected during the call (the SQL
	// runs through another object of the connection); the connection outlives the call.
	LuaSqlite3Connection* connection = fn->mDb->mConnection;
	LuaSqlite3Context* context = nullptr;
	auto body = [&](lua_State* L) { pushCall(L, fn, context); };
	int run = connection->Protected(body, fn->mDb->mRegistry);
	if (context) context->Expire();
	if (run == 2) {
		sqlite3_result_error(ctx, PopError(connection->mState).c_str(), -1);
	} else if (run == 1) {
		sqlite3_result_error(ctx, "Lua function not called", -1);
	}
	return connection;
}

void CallScalar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
	CallFunction(ctx, [&](lua_State* L, LuaSqlite3Function* fn, LuaSqlite3Context*& context) {
		luaL_checkstack(L, argc + 2, "too many arguments");
		PushRef(L, fn->mFunction);
		context = LuaSqlite3Context::Push(L, ctx, fn);
		for (int i = 0; i < argc; ++i) LuaSqlite3::PushValue(L, argv[i]);
		lua_call(L, argc + 1, 0);
	});
}

void CallFinal(sqlite3_context* ctx) {
	LuaSqlite3Connection* connection = CallFunction(ctx, [&](lua_State* L, LuaSqlite3Function* fn, LuaSqlite3Context*& context) {
		PushRef(L, fn->mFinal);
		context = LuaSqlite3Context::Push(L, ctx, fn);
		lua_call(L, 1, 0);
	});
	if (connection && connection->mState) LuaSqlite3Context::ReleaseAggregateData(connection->mState, ctx);
}

int Collate(void* data, int sizeA, const void* a, int sizeB, const void* b) {
	auto* fn = (LuaSqlite3Function*)data;
	if (!fn->mDb) return 0;
	int result = 0;
	auto body = [&](lua_State* L) {
		PushRef(L, fn->mFunction);
		lua_pushlstring(L, (const char*)a, (size_t)sizeA);
		lua_pushlstring(L, (const char*)b, (size_t)sizeB);
		lua_call(L, 2, 1);
		lua_Number n = lua_tonumber(L, -1);
		result = n < 0 ? -1 : n > 0 ? 1 : 0;
	};
	LuaSqlite3Connection* connection = fn->mDb->mConnection;
	int run = connection->Protected(body, fn->mDb->mRegistry);
	// Kept, and raised once SQLite's call has returned; no more Lua runs in that call.
	if (run == 2) connection->mError.Capture(connection->mState);
	return run == 0 ? result : 0;
}

/// Calls a hook's function with its data value and the extra arguments pushArgs pushes;
/// answers whether it returned a true value. An error in the hook answers onError.
template <typename PushArgs>
bool CallHook(LuaSqlite3Db* db, LuaSqlite3Db::Hook hook, int extra, PushArgs pushArgs, bool onError = false) {
	bool truthy = false;
	auto body = [&](lua_State* L) {
		PushRef(L, db->mHookFunction[hook]);
		PushRef(L, db->mHookData[hook]);
		pushArgs(L);
		lua_call(L, 1 + extra, 1);
		truthy = lua_toboolean(L, -1) != 0;
	};
	// The hook's object may be collected while its hook runs for SQL run through another
	// object: only the connection is used once the hook has started.
	LuaSqlite3Connection* connection = db->mConnection;
	++connection->mHookDepth;
	if (connection->Protected(body, db->mRegistry) == 2) {
		lua_pop(connection->mState, 1);
		truthy = onError;
	}
	--connection->mHookDepth;
	return truthy;
}

void NoArgs(lua_State*) {}

/// A true result turns the commit into a rollback.
int CommitHook(void* data) {
	return CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::COMMIT, 0, NoArgs) ? 1 : 0;
}

void RollbackHook(void* data) {
	CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::ROLLBACK, 0, NoArgs);
}

void UpdateHook(void* data, int op, const char* database, const char* table, sqlite3_int64 rowid) {
	CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::UPDATE, 4, [&](lua_State* L) {
		lua_pushnumber(L, op);
		lua_pushstring(L, database);
		lua_pushstring(L, table);
		lua_pushnumber(L, (lua_Number)rowid);
	});
}

/// The hook sees a statement's text with its bound values in place (a trigger's "-- name"
/// line as it is).
int TraceHook(unsigned type, void* data, void* stmt, void* sql) {
	if (type != SQLITE_TRACE_STMT) return 0;
	const char* text = (const char*)sql;
	char* expanded = text[0] == '-' && text[1] == '-' ? nullptr : sqlite3_expanded_sql((sqlite3_stmt*)stmt);
	CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::TRACE, 1, [&](lua_State* L) {
		lua_pushstring(L, expanded ? expanded : text);
	});
	sqlite3_free(expanded);
	return 0;
}

/// A true result interrupts the operation, as does an error in the handler: the operation
/// answers sqlite3.INTERRUPT.
int ProgressHook(void* data) {
	return CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::PROGRESS, 0, NoArgs, true) ? 1 : 0;
}

/// A true result retries.
int BusyHook(void* data, int tries) {
	return CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::BUSY, 1, [&](lua_State* L) {
		lua_pushnumber(L, tries);
	}) ? 1 : 0;
}

/// Points the hook at the database object in SQLite (null: removes it).
void InstallHook(sqlite3* handle, LuaSqlite3Db::Hook hook, LuaSqlite3Db* db, int progressSteps = 0) {
	switch (hook) {
		case LuaSqlite3Db::COMMIT: sqlite3_commit_hook(handle, db ? CommitHook : nullptr, db); break;
		case LuaSqlite3Db::ROLLBACK: sqlite3_rollback_hook(handle, db ? RollbackHook : nullptr, db); break;
		case LuaSqlite3Db::UPDATE: sqlite3_update_hook(handle, db ? UpdateHook : nullptr, db); break;
		case LuaSqlite3Db::TRACE: sqlite3_trace_v2(handle, db ? SQLITE_TRACE_STMT : 0, db ? TraceHook : nullptr, db); break;
		case LuaSqlite3Db::PROGRESS: sqlite3_progress_handler(handle, progressSteps, db ? ProgressHook : nullptr, db); break;
		case LuaSqlite3Db::BUSY: sqlite3_busy_handler(handle, db ? BusyHook : nullptr, db); break;
		default: break;
	}
}

/// Sets the hook to the function at fnIndex (nil or none removes it) with the data value
/// after it; the progress handler runs every progressSteps virtual machine steps.
void SetHook(lua_State* L, LuaSqlite3Db* db, LuaSqlite3Db::Hook hook, int fnIndex, int progressSteps = 0) {
	db->CheckUsable(L);
	bool set = !lua_isnoneornil(L, fnIndex);
	if (set) luaL_checktype(L, fnIndex, LUA_TFUNCTION);
	Unref(L, db->mHookFunction[hook]);
	Unref(L, db->mHookData[hook]);
	if (set) {
		db->mHookFunction[hook] = RefValue(L, fnIndex);
		if (!lua_isnoneornil(L, fnIndex + 1)) db->mHookData[hook] = RefValue(L, fnIndex + 1);
	}
	ConnectionLock lock(db->mDb);
	db->mConnection->mHookOwner[hook] = set ? db : nullptr;
	InstallHook(db->mDb, hook, set ? db : nullptr, progressSteps);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua type: sqlite3.db
/// Area: Extension modules
/// An open SQLite database connection. Its methods raise "attempt to use closed sqlite database"
/// once it is closed (except isopen and close); collecting it closes it.
/// Made by: sqlite3.open(filename), sqlite3.open_memory(), sqlite3.open_ptr(handle)
/// Example:
///     local db = sqlite3.open("save.db")
///     local stmt = db:prepare("INSERT INTO scores VALUES (?, ?)")
///     stmt:bind_values("ada", 120)
///     stmt:step()
///     stmt:finalize()

/// Lua: db:isopen() -> open: boolean
/// True until the database is closed.
/// Return: open: true until the database object is closed
int _isopen(lua_State* L) {
	auto* db = CheckExtUserdata<LuaSqlite3Db>(L, 1, kMetatable);
	lua_pushboolean(L, db->mDb != nullptr);
	return 1;
}

/// Lua: db:close() -> code: integer
/// Finalizes the database's statements and closes it; returns the result code. Called from a
/// callback of SQL running on its connection, it returns sqlite3.BUSY and leaves it open.
/// Return: code: the result code, sqlite3.OK once closed; sqlite3.BUSY, leaving it open, when called from a callback of SQL running on the connection
int _close(lua_State* L) {
	auto* db = CheckExtUserdata<LuaSqlite3Db>(L, 1, kMetatable);
	bool running = db->mConnection && db->mConnection->mState;
	lua_pushnumber(L, running ? SQLITE_BUSY : db->Close(L));
	return 1;
}

/// Lua: db:execute(sql: string, [callback: fun(udata: any, cols: integer, values: string[], names: string[]): integer, udata: any]) -> code: integer
/// The same as db:exec.
/// Param: sql: one or more SQL statements, separated by semicolons
/// Param: callback: called for each result row with udata, the column count, the values as strings (NULL leaves a hole) and the column names; a non-zero number returned stops the query; absent runs without one
/// Param: udata: the value given to the callback first; absent gives it nil
/// Return: code: the result code: sqlite3.OK, sqlite3.ABORT when the callback stopped the query or raised an error, or an error code

/// Lua: db:exec(sql: string, [callback: fun(udata: any, cols: integer, values: string[], names: string[]): integer, udata: any]) -> code: integer
/// Runs one or more SQL statements and returns the result code; the callback is called for
/// each result row and stops the query by returning a non-zero number. An sql that is not a
/// string, or a callback that is not a function, raises an argument error.
/// Param: sql: one or more SQL statements, separated by semicolons
/// Param: callback: called for each result row with udata, the column count, the values as strings (NULL leaves a hole) and the column names; a non-zero number returned stops the query; absent runs without one
/// Param: udata: the value given to the callback first; absent gives it nil
/// Return: code: the result code: sqlite3.OK, sqlite3.ABORT when the callback stopped the query or raised an error, or an error code
int _exec(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	db->CheckUsable(L);
	const char* sql = luaL_checkstring(L, 2);
	ExecCallback exec { db, LUA_NOREF, LUA_NOREF };
	if (!lua_isnoneornil(L, 3)) {
		luaL_checktype(L, 3, LUA_TFUNCTION);
		exec.mFunction = RefValue(L, 3);
		if (!lua_isnoneornil(L, 4)) exec.mData = RefValue(L, 4);
	}
	lua_State* outer = db->Enter(L);
	int code = sqlite3_exec(db->mDb, sql, exec.mFunction == LUA_NOREF ? nullptr : ExecRow, &exec, nullptr);
	Unref(L, exec.mFunction);
	Unref(L, exec.mData);
	db->Leave(L, outer);
	lua_pushnumber(L, code);
	return 1;
}

/// Lua: db:prepare(sql: string) -> stmt: sqlite3.stmt|nil, tail: string|integer, message: string?
/// Compiles the first statement of the text; returns it and the text after it, or nil, the
/// result code and a message. An sql that is not a string raises an argument error.
/// Param: sql: the SQL text; only its first statement is compiled
/// Return: stmt: the compiled statement; nil when SQLite refuses the text or it holds no statement
/// Return: tail: the text after the first statement ("" when none); the result code when stmt is nil
/// Return: message: the error message of SQLite when stmt is nil
int _prepare(lua_State* L) {
	CheckDb(L);
	size_t size;
	const char* sql = luaL_checklstring(L, 2, &size);
	return LuaSqlite3Stmt::Prepare(L, 1, sql, size);
}

int RowsOf(lua_State* L, LuaSqlite3Stmt::RowMode mode) {
	CheckDb(L);
	size_t size;
	const char* sql = luaL_checklstring(L, 2, &size);
	if (LuaSqlite3Stmt::Prepare(L, 1, sql, size, true) != 2) {
		return luaL_error(L, "%s", lua_tostring(L, -1));
	}
	return LuaSqlite3Stmt::PushIterator(L, lua_gettop(L) - 1, mode, true);
}

/// Lua: db:rows(sql: string) -> iterator: fun(): any[]
/// An iterator for a generic for over the query's rows, each an array of its values; a failed
/// prepare or step raises an error, an sql that is not a string an argument error.
/// Param: sql: the query; only its first statement runs
/// Return: iterator: gives the next row as an array of its values from 1 (NULL leaves a hole), nothing after the last row, finalizing the statement then
int _rows(lua_State* L) { return RowsOf(L, LuaSqlite3Stmt::ROWS_ARRAY); }
/// Lua: db:nrows(sql: string) -> iterator: fun(): table
/// An iterator over the query's rows, each a table keyed by column name; errors as rows.
/// An sql that is not a string raises an argument error.
/// Param: sql: the query; only its first statement runs
/// Return: iterator: gives the next row as a table of its values keyed by column name (NULL leaves the key out), nothing after the last row
int _nrows(lua_State* L) { return RowsOf(L, LuaSqlite3Stmt::ROWS_NAMED); }
/// Lua: db:urows(sql: string) -> iterator: fun(): any
/// An iterator over the query's rows giving the values of each row as separate results; errors
/// as rows (a failed prepare or step raises an error, an sql that is not a string an argument error).
/// Param: sql: the query; only its first statement runs
/// Return: iterator: gives the next row's values as separate results, nothing after the last row; a row whose first value is NULL ends a generic for
int _urows(lua_State* L) { return RowsOf(L, LuaSqlite3Stmt::ROWS_UNPACKED); }

/// Lua: db:error_code() -> code: integer
/// The same as db:errcode.
/// Return: code: the result code of the last failed call on the connection; sqlite3.OK when none failed

/// Lua: db:errcode() -> code: integer
/// The result code of the last failed call on the connection (sqlite3.OK when none failed).
/// Return: code: the result code of the last failed call on the connection; sqlite3.OK when none failed
int _errcode(lua_State* L) {
	lua_pushnumber(L, sqlite3_errcode(CheckDb(L)->mDb));
	return 1;
}

/// Lua: db:error_message() -> message: string
/// The same as db:errmsg.
/// Return: message: the English message of the last failed call on the connection

/// Lua: db:errmsg() -> message: string
/// The English message of the last failed call on the connection.
/// Return: message: the English message of the last failed call on the connection
int _errmsg(lua_State* L) {
	lua_pushstring(L, sqlite3_errmsg(CheckDb(L)->mDb));
	return 1;
}

/// Lua: db:changes() -> rows: integer
/// The rows changed by the last INSERT, UPDATE or DELETE.
/// Return: rows: the number of rows the last INSERT, UPDATE or DELETE changed
int _changes(lua_State* L) {
	lua_pushnumber(L, sqlite3_changes(CheckDb(L)->mDb));
	return 1;
}

/// Lua: db:total_changes() -> rows: integer
/// The rows changed since the database was opened.
/// Return: rows: the number of rows changed since the database was opened
int _total_changes(lua_State* L) {
	lua_pushnumber(L, sqlite3_total_changes(CheckDb(L)->mDb));
	return 1;
}

/// Lua: db:last_insert_rowid() -> rowid: integer
/// The row id of the last successful INSERT on the connection.
/// Return: rowid: the row id of the last successful INSERT; 0 when there was none
int _last_insert_rowid(lua_State* L) {
	lua_pushnumber(L, (lua_Number)sqlite3_last_insert_rowid(CheckDb(L)->mDb));
	return 1;
}

/// Lua: db:interrupt() -> nil
/// Makes the running operation stop at its next opportunity, with sqlite3.INTERRUPT.
int _interrupt(lua_State* L) {
	sqlite3_interrupt(CheckDb(L)->mDb);
	return 0;
}

int CreateFunction(lua_State* L, bool aggregate) {
	LuaSqlite3Db* db = CheckDb(L);
	db->CheckUsable(L);
	const char* name = luaL_checkstring(L, 2);
	int nargs = CheckInt(L, 3);
	luaL_checktype(L, 4, LUA_TFUNCTION);
	int dataIndex = 5;
	if (aggregate) {
		luaL_checktype(L, 5, LUA_TFUNCTION);
		dataIndex = 6;
	}
	std::unique_ptr<LuaSqlite3Function> fn(new LuaSqlite3Function { db, LUA_NOREF, LUA_NOREF, LUA_NOREF, false });
	fn->mFunction = RefValue(L, 4);
	if (aggregate) fn->mFinal = RefValue(L, 5);
	fn->mAggregate = aggregate;
	if (!lua_isnoneornil(L, dataIndex)) fn->mUserData = RefValue(L, dataIndex);
	int code = aggregate
		? sqlite3_create_function_v2(db->mDb, name, nargs, SQLITE_UTF8, fn.get(), nullptr, CallScalar, CallFinal, nullptr)
		: sqlite3_create_function_v2(db->mDb, name, nargs, SQLITE_UTF8, fn.get(), CallScalar, nullptr, nullptr, nullptr);
	if (code != SQLITE_OK) {
		Unref(L, fn->mFunction);
		Unref(L, fn->mFinal);
		Unref(L, fn->mUserData);
	} else {
		// Kept until the database closes: SQLite may still call a replaced function's
		// statements.
		db->mFunctions.push_back(std::move(fn));
	}
	lua_pushboolean(L, code == SQLITE_OK);
	return 1;
}

/// Lua: db:create_function(name: string, nargs: integer, fn: fun(ctx: sqlite3.context, ...: any), [udata: any]) -> ok: boolean
/// Adds (or replaces) an SQL function taking nargs arguments (-1: any number); fn sets its
/// result through ctx. Returns false when SQLite refuses it.
/// A name that is not a string or an fn that is not a function raises an argument error.
/// Param: name: the SQL name of the function
/// Param: nargs: the number of SQL arguments it takes, -1 to 127; -1 means any number
/// Param: fn: called for each call in SQL with the context and the SQL arguments; sets the result through ctx
/// Param: udata: the value ctx:user_data() gives; absent means nil
/// Return: ok: true when SQLite took the function; false when it refused it
int _create_function(lua_State* L) { return CreateFunction(L, false); }

/// Lua: db:create_aggregate(name: string, nargs: integer, step: fun(ctx: sqlite3.context, ...: any), final: fun(ctx: sqlite3.context), [udata: any]) -> ok: boolean
/// Adds an aggregate SQL function: step is called per row, final sets the result through ctx.
/// Returns false when SQLite refuses it.
/// A name that is not a string, or a step or final that is not a function, raises an argument error.
/// Param: name: the SQL name of the aggregate
/// Param: nargs: the number of SQL arguments it takes, -1 to 127; -1 means any number
/// Param: step: called for each row of a group with the context and the SQL arguments
/// Param: final: called once at the end of each group with the context; sets the result through ctx
/// Param: udata: the value ctx:user_data() gives; absent means nil
/// Return: ok: true when SQLite took the aggregate; false when it refused it
int _create_aggregate(lua_State* L) { return CreateFunction(L, true); }

/// Lua: db:create_collation(name: string, fn: fun(a: string, b: string): integer) -> nil
/// Adds a collating sequence for COLLATE name: fn returns a number below, equal to or above 0.
/// A name that is not a string, or an fn that is not a function, raises an argument error.
/// Param: name: the collation's name, as COLLATE name uses it
/// Param: fn: compares two texts: a number below 0 when a sorts first, 0 when equal, above 0 when b sorts first; an error it raises is raised again once the SQL call returns
int _create_collation(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	db->CheckUsable(L);
	const char* name = luaL_checkstring(L, 2);
	luaL_checktype(L, 3, LUA_TFUNCTION);
	std::unique_ptr<LuaSqlite3Function> fn(new LuaSqlite3Function { db, LUA_NOREF, LUA_NOREF, LUA_NOREF, false });
	fn->mFunction = RefValue(L, 3);
	if (sqlite3_create_collation_v2(db->mDb, name, SQLITE_UTF8, fn.get(), Collate, nullptr) != SQLITE_OK) {
		Unref(L, fn->mFunction);
	} else {
		db->mFunctions.push_back(std::move(fn));
	}
	return 0;
}

/// Lua: db:commit_hook([fn: fun(udata: any): boolean?, udata: any]) -> nil
/// Calls fn before each commit; returning true turns the commit into a rollback. nil removes it.
/// An fn that is neither nil nor a function raises an argument error.
/// Param: fn: called with udata before each commit; a true result turns the commit into a rollback; nil or absent removes the hook
/// Param: udata: the value given to fn; absent gives it nil
int _commit_hook(lua_State* L) {
	SetHook(L, CheckDb(L), LuaSqlite3Db::COMMIT, 2);
	return 0;
}

/// Lua: db:rollback_hook([fn: fun(udata: any), udata: any]) -> nil
/// Calls fn at each rollback; nil removes it.
/// An fn that is neither nil nor a function raises an argument error.
/// Param: fn: called with udata at each rollback; nil or absent removes the hook
/// Param: udata: the value given to fn; absent gives it nil
int _rollback_hook(lua_State* L) {
	SetHook(L, CheckDb(L), LuaSqlite3Db::ROLLBACK, 2);
	return 0;
}

/// Lua: db:update_hook([fn: fun(udata: any, op: integer, database: string, tbl: string, rowid: integer), udata: any]) -> nil
/// Calls fn for each row inserted, updated or deleted (op sqlite3.INSERT, UPDATE or DELETE); nil
/// removes it. An fn that is neither nil nor a function raises an argument error.
/// Param: fn: called with udata, the operation (sqlite3.INSERT, UPDATE or DELETE), the database's name, the table's name and the row id of each changed row; nil or absent removes the hook
/// Param: udata: the value given to fn first; absent gives it nil
int _update_hook(lua_State* L) {
	SetHook(L, CheckDb(L), LuaSqlite3Db::UPDATE, 2);
	return 0;
}

/// Lua: db:trace([fn: fun(udata: any, sql: string), udata: any]) -> nil
/// Calls fn with each statement's SQL as it starts; nil removes it.
/// An fn that is neither nil nor a function raises an argument error.
/// Param: fn: called with udata and the SQL text of each statement as it starts, bound values in place; nil or absent removes the hook
/// Param: udata: the value given to fn first; absent gives it nil
int _trace(lua_State* L) {
	SetHook(L, CheckDb(L), LuaSqlite3Db::TRACE, 2);
	return 0;
}

/// Lua: db:progress_handler([n: integer, fn: fun(udata: any): boolean?, udata: any]) -> nil
/// Calls fn every n virtual machine steps of a query; returning true (or raising an error)
/// interrupts it. Without arguments, with nil, or with a nil fn the handler is removed.
/// An n that is not a number in the int range, or an fn that is neither nil nor a function, raises an argument error.
/// Param: n: the number of virtual machine steps between calls; below 1 turns the handler off; nil or absent removes it
/// Param: fn: called with udata every n steps; a true result or an error interrupts the query; nil or absent removes the handler
/// Param: udata: the value given to fn; absent gives it nil
int _progress_handler(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	if (lua_isnoneornil(L, 2)) {
		lua_settop(L, 1);
		SetHook(L, db, LuaSqlite3Db::PROGRESS, 3);
		return 0;
	}
	SetHook(L, db, LuaSqlite3Db::PROGRESS, 3, CheckInt(L, 2));
	return 0;
}

/// Lua: db:busy_handler([fn: fun(udata: any, tries: integer): boolean?, udata: any]) -> nil
/// Calls fn when a table is locked; returning true tries again, anything else gives up with
/// sqlite3.BUSY. nil removes it. An fn that is neither nil nor a function raises an argument error.
/// Param: fn: called with udata and the number of earlier calls for the same lock; a true result tries again; nil or absent removes the handler
/// Param: udata: the value given to fn first; absent gives it nil
int _busy_handler(lua_State* L) {
	SetHook(L, CheckDb(L), LuaSqlite3Db::BUSY, 2);
	return 0;
}

/// Lua: db:busy_timeout(ms: integer) -> nil
/// Waits up to ms milliseconds for a lock before giving up; replaces the busy handler.
/// An ms that is not a number in the int range raises an argument error.
/// Param: ms: the longest wait for a lock, in milliseconds; 0 or below turns waiting off
int _busy_timeout(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	int ms = CheckInt(L, 2);
	lua_settop(L, 1);
	SetHook(L, db, LuaSqlite3Db::BUSY, 2);
	sqlite3_busy_timeout(db->mDb, ms);
	return 0;
}

/// Lua: db:close_vm([temponly: boolean = false]) -> nil
/// Finalizes the database's statements; with temponly only those of its row iterators.
/// Param: temponly: true finalizes only the statements of db:rows, db:nrows and db:urows; absent or false finalizes all
int _close_vm(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	db->CheckUsable(L);
	db->FinalizeStatements(L, lua_toboolean(L, 2) != 0);
	return 0;
}

/// Lua: db:get_ptr() -> handle: lightuserdata
/// The connection's handle, for sqlite3.open_ptr.
/// Return: handle: the connection's handle, valid while the connection is open
int _get_ptr(lua_State* L) {
	lua_pushlightuserdata(L, CheckDb(L)->mDb);
	return 1;
}

/// Lua: db:db_filename(name: string) -> filename: string?
/// The file of the attached database called name ("main", "temp", ...): "" for one in memory,
/// nil when there is no such database. A name that is not a string raises an argument error.
/// Param: name: the database's name in the connection: "main", "temp" or an attached name
/// Return: filename: the path of its file; "" for a database in memory or a temporary one; nil when there is no such database
int _db_filename(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	lua_pushstring(L, sqlite3_db_filename(db->mDb, luaL_checkstring(L, 2)));
	return 1;
}

/// Lua: db:load_extension([file: string, entry: string]) -> ok: boolean, message: string?
/// Loads a native SQLite extension library from the file (with its entry point, or the default
/// one); without a file turns extension loading off again. SQL's own load_extension() stays off.
/// Param: file: the path of the extension library; absent turns extension loading off
/// Param: entry: the name of its entry point; absent means SQLite's default name
/// Return: ok: true when the extension loaded or loading was turned off; false on failure
/// Return: message: the error message of SQLite when ok is false; nil when ok is true
int _load_extension(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	db->CheckUsable(L);
	const char* file = luaL_optstring(L, 2, nullptr);
	const char* entry = luaL_optstring(L, 3, nullptr);
	int code;
	char* message = nullptr;
	// Only this call may load extensions: SQL's load_extension() function stays off.
	if (!file) {
		code = sqlite3_db_config(db->mDb, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
	} else {
		sqlite3_db_config(db->mDb, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
		code = sqlite3_load_extension(db->mDb, file, entry, &message);
	}
	if (code == SQLITE_OK) {
		lua_pushboolean(L, 1);
		return 1;
	}
	lua_pushboolean(L, 0);
	lua_pushstring(L, message ? message : sqlite3_errmsg(db->mDb));
	sqlite3_free(message);
	return 2;
}

int _tostring(lua_State* L) {
	auto* db = CheckExtUserdata<LuaSqlite3Db>(L, 1, kMetatable);
	if (db->mDb) lua_pushfstring(L, "sqlite database (%p)", (void*)db->mDb);
	else lua_pushliteral(L, "sqlite database (closed)");
	return 1;
}

int _gc(lua_State* L) {
	auto* db = CheckExtUserdata<LuaSqlite3Db>(L, 1, kMetatable);
	// No Lua runs from here: hooks fired by the close see no state. SQL of another object
	// of the connection may be running (this ran from a callback of it): its call goes on.
	db->Close(L, false);
	db->~LuaSqlite3Db();
	return 0;
}

const luaL_Reg kMethods[] = {
	{ "isopen", _isopen },
	{ "close", _close },
	{ "exec", _exec },
	{ "execute", _exec },
	{ "prepare", _prepare },
	{ "rows", _rows },
	{ "nrows", _nrows },
	{ "urows", _urows },
	{ "errcode", _errcode },
	{ "error_code", _errcode },
	{ "errmsg", _errmsg },
	{ "error_message", _errmsg },
	{ "changes", _changes },
	{ "total_changes", _total_changes },
	{ "last_insert_rowid", _last_insert_rowid },
	{ "interrupt", _interrupt },
	{ "create_function", _create_function },
	{ "create_aggregate", _create_aggregate },
	{ "create_collation", _create_collation },
	{ "commit_hook", _commit_hook },
	{ "rollback_hook", _rollback_hook },
	{ "update_hook", _update_hook },
	{ "trace", _trace },
	{ "progress_handler", _progress_handler },
	{ "busy_handler", _busy_handler },
	{ "busy_timeout", _busy_timeout },
	{ "close_vm", _close_vm },
	{ "get_ptr", _get_ptr },
	{ "db_filename", _db_filename },
	{ "load_extension", _load_extension },
	{ "__tostring", _tostring },
	{ "__gc", _gc },
	{ nullptr, nullptr },
};

/// Registers a connection this module opened; answers its shared part.
LuaSqlite3Connection* AddConnection(sqlite3* handle) {
	auto* connection = new LuaSqlite3Connection();
	std::lock_guard<std::mutex> lock(ConnectionMutex());
	Connections()[handle] = connection;
	return connection;
}

LuaSqlite3Db* PushDb(lua_State* L) {
	LuaSqlite3Db* db = new (NewExtUserdata<LuaSqlite3Db>(L)) LuaSqlite3Db();
	db->mRegistry = LuaSqlite3Connection::RegistryOf(L);
	luaL_getmetatable(L, kMetatable);
	lua_setmetatable(L, -2);
	return db;
}

} // namespace

LuaSqlite3Db::LuaSqlite3Db() {
	for (int i = 0; i < HOOK_COUNT; ++i) {
		mHookFunction[i] = LUA_NOREF;
		mHookData[i] = LUA_NOREF;
	}
}

void LuaSqlite3Db::Register(lua_State* L) {
	luaL_newmetatable(L, kMetatable);
	luaL_register(L, nullptr, kMethods);
	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	lua_pop(L, 1);
}

int LuaSqlite3Db::Open(lua_State* L, const char* filename, int flags) {
	struct Closer {
		void operator()(sqlite3* handle) const { sqlite3_close(handle); }
	};
	sqlite3* opened = nullptr;
	int code = sqlite3_open_v2(filename, &opened, flags, nullptr);
	std::unique_ptr<sqlite3, Closer> handle(opened);
	if (code != SQLITE_OK) {
		std::string message = handle ? sqlite3_errmsg(handle.get()) : sqlite3_errstr(code);
		handle.reset();
		return LuaSqlite3::PushFailure(L, code, message.c_str());
	}
	LuaSqlite3Db* db = PushDb(L);
	db->mConnection = AddConnection(handle.get());
	db->mDb = handle.release();
	return 1;
}

int LuaSqlite3Db::OpenPointer(lua_State* L, void* handle) {
	LuaSqlite3Db* db = PushDb(L);
	{
		std::lock_guard<std::mutex> lock(ConnectionMutex());
		auto found = Connections().find((sqlite3*)handle);
		if (found != Connections().end()) {
			db->mConnection = found->second;
			db->mConnection->mObjects++;
			db->mDb = (sqlite3*)handle;
		}
	}
	if (!db->mDb) return luaL_argerror(L, 1, "not a valid SQLite3 pointer");
	return 1;
}

LuaSqlite3Db* LuaSqlite3Db::CheckOpen(lua_State* L, int index) {
	auto* db = CheckExtUserdata<LuaSqlite3Db>(L, index, kMetatable);
	if (!db->mDb) luaL_error(L, "attempt to use closed sqlite database");
	return db;
}

void LuaSqlite3Db::FinalizeStatements(lua_State* L, bool tempOnly) {
	std::vector<LuaSqlite3Stmt*> statements;
	for (LuaSqlite3Stmt* stmt : mStatements) {
		// A statement stepping now (this runs inside its callback) is left alone.
		if ((!tempOnly || stmt->mTemp) && !stmt->mRunning) statements.push_back(stmt);
	}
	for (LuaSqlite3Stmt* stmt : statements) stmt->Finalize(L);
}

int LuaSqlite3Db::Close(lua_State* L, bool callbacks) {
	if (!mDb) return SQLITE_OK;
	FinalizeStatements(L, false);
	while (!mBackups.empty()) (*mBackups.begin())->Finish(L);

	for (auto& fn : mFunctions) {
		Unref(L, fn->mFunction);
		Unref(L, fn->mFinal);
		Unref(L, fn->mUserData);
	}

	LuaSqlite3Connection* connection = mConnection;
	bool last;
	{
		// The connection's mutex first: while it is held no other object's close can be the
		// last and close the connection under the hooks changed here.
		ConnectionLock connectionLock(mDb);
		{
			std::lock_guard<std::mutex> lock(ConnectionMutex());
			last = --connection->mObjects == 0;
			if (last) Connections().erase(mDb);
		}
		if (!last) {
			// Another object (open_ptr) keeps the connection: nothing on it may call this one.
			for (int hook = 0; hook < HOOK_COUNT; ++hook) {
				if (connection->mHookOwner[hook] != this) continue;
				connection->mHookOwner[hook] = nullptr;
				InstallHook(mDb, (Hook)hook, nullptr);
			}
			for (auto& fn : mFunctions) {
				fn->mDb = nullptr;
				connection->mOrphans.push_back(std::move(fn));
			}
		}
	}
	int code = SQLITE_OK;
	if (last) {
		// Closing rolls back an open transaction, which runs the rollback hook. No call of
		// another object runs: this one was the last.
		lua_State* outer = Enter(callbacks ? L : nullptr);
		code = sqlite3_close(mDb);
		if (code != SQLITE_OK) {
			// Busy with statements made elsewhere: nothing may call back into this object,
			// and SQLite frees the connection once they are finalized. Its functions stay
			// (answering errors) for as long as the process.
			for (int hook = 0; hook < HOOK_COUNT; ++hook) InstallHook(mDb, (Hook)hook, nullptr);
			for (auto& fn : mFunctions) {
				fn->mDb = nullptr;
				fn.release();
			}
			code = sqlite3_close_v2(mDb);
		}
		connection->mState = outer;
		connection->mError.Clear(L);
		delete connection;
	}
	for (int i = 0; i < HOOK_COUNT; ++i) {
		Unref(L, mHookFunction[i]);
		Unref(L, mHookData[i]);
	}
	mFunctions.clear();
	mDb = nullptr;
	mConnection = nullptr;
	return code;
}
