// LuaSqlite3Db.cpp: database methods, hooks, and the SQL functions and collations that call
// Lua.
#include <services/ext/sqlite/LuaSqlite3Db.h>
#include <services/ext/sqlite/LuaSqlite3.h>
#include <services/ext/sqlite/LuaSqlite3Context.h>
#include <services/ext/sqlite/LuaSqlite3Stmt.h>
#include <lua.hpp>
#include <climits>
#include <new>
#include <string>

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
// Callbacks from SQLite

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
	return exec->mDb->Protected(body) ? result : 1;
}

void CallScalar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
	auto* fn = (LuaSqlite3Function*)sqlite3_user_data(ctx);
	LuaSqlite3Context* context = nullptr;
	auto body = [&](lua_State* L) {
		PushRef(L, fn->mFunction);
		context = LuaSqlite3Context::Push(L, ctx, fn);
		for (int i = 0; i < argc; ++i) LuaSqlite3::PushValue(L, argv[i]);
		lua_call(L, argc + 1, 0);
	};
	bool ok = fn->mDb->Protected(body);
	if (context) context->Expire();
	if (!ok) sqlite3_result_error(ctx, "error in Lua function", -1);
}

void CallStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
	CallScalar(ctx, argc, argv);
}

void CallFinal(sqlite3_context* ctx) {
	auto* fn = (LuaSqlite3Function*)sqlite3_user_data(ctx);
	LuaSqlite3Context* context = nullptr;
	auto body = [&](lua_State* L) {
		PushRef(L, fn->mFinal);
		context = LuaSqlite3Context::Push(L, ctx, fn);
		lua_call(L, 1, 0);
	};
	bool ok = fn->mDb->Protected(body);
	if (context) context->Expire();
	if (fn->mDb->mState) LuaSqlite3Context::ReleaseAggregateData(fn->mDb->mState, ctx);
	if (!ok) sqlite3_result_error(ctx, "error in Lua function", -1);
}

int Collate(void* data, int sizeA, const void* a, int sizeB, const void* b) {
	auto* fn = (LuaSqlite3Function*)data;
	int result = 0;
	auto body = [&](lua_State* L) {
		PushRef(L, fn->mFunction);
		lua_pushlstring(L, (const char*)a, (size_t)sizeA);
		lua_pushlstring(L, (const char*)b, (size_t)sizeB);
		lua_call(L, 2, 1);
		lua_Number n = lua_tonumber(L, -1);
		result = n < 0 ? -1 : n > 0 ? 1 : 0;
	};
	return fn->mDb->Protected(body) ? result : 0;
}

/// Calls a hook's function with its data value and the extra arguments pushEach pushes;
/// answers whether the call succeeded and, in truthy, whether it returned a true value.
template <typename PushArgs>
bool CallHook(LuaSqlite3Db* db, LuaSqlite3Db::Hook hook, int extra, PushArgs pushArgs, bool& truthy) {
	truthy = false;
	auto body = [&](lua_State* L) {
		PushRef(L, db->mHookFunction[hook]);
		PushRef(L, db->mHookData[hook]);
		pushArgs(L);
		lua_call(L, 1 + extra, 1);
		truthy = lua_toboolean(L, -1) != 0;
	};
	return db->Protected(body);
}

int CommitHook(void* data) {
	bool rollback;
	// A failed hook rolls the transaction back.
	if (!CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::COMMIT, 0, [](lua_State*) {}, rollback)) return 1;
	return rollback ? 1 : 0;
}

void RollbackHook(void* data) {
	bool ignored;
	CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::ROLLBACK, 0, [](lua_State*) {}, ignored);
}

void UpdateHook(void* data, int op, const char* database, const char* table, sqlite3_int64 rowid) {
	bool ignored;
	CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::UPDATE, 4, [&](lua_State* L) {
		lua_pushnumber(L, op);
		lua_pushstring(L, database);
		lua_pushstring(L, table);
		lua_pushnumber(L, (lua_Number)rowid);
	}, ignored);
}

int TraceHook(unsigned type, void* data, void* stmt, void* sql) {
	if (type != SQLITE_TRACE_STMT) return 0;
	bool ignored;
	CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::TRACE, 1, [&](lua_State* L) {
		lua_pushstring(L, (const char*)sql);
	}, ignored);
	return 0;
}

int ProgressHook(void* data) {
	bool interrupt;
	// A failed handler interrupts the operation.
	if (!CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::PROGRESS, 0, [](lua_State*) {}, interrupt)) return 1;
	return interrupt ? 1 : 0;
}

int BusyHook(void* data, int tries) {
	bool retry;
	if (!CallHook((LuaSqlite3Db*)data, LuaSqlite3Db::BUSY, 1, [&](lua_State* L) { lua_pushnumber(L, tries); }, retry)) {
		return 0;
	}
	return retry ? 1 : 0;
}

/// Keeps the hook's function (argument at fnIndex, nil to remove) and data value; answers
/// whether a function is set.
bool StoreHook(lua_State* L, LuaSqlite3Db* db, LuaSqlite3Db::Hook hook, int fnIndex) {
	Unref(L, db->mHookFunction[hook]);
	Unref(L, db->mHookData[hook]);
	if (lua_isnoneornil(L, fnIndex)) return false;
	luaL_checktype(L, fnIndex, LUA_TFUNCTION);
	db->mHookFunction[hook] = RefValue(L, fnIndex);
	if (!lua_isnoneornil(L, fnIndex + 1)) db->mHookData[hook] = RefValue(L, fnIndex + 1);
	return true;
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: db:isopen() -> true while the database is open
int _isopen(lua_State* L) {
	auto* db = (LuaSqlite3Db*)luaL_checkudata(L, 1, kMetatable);
	lua_pushboolean(L, db->mDb != nullptr);
	return 1;
}

/// Lua: db:close() -> result code (BUSY while statements are not finalized)
int _close(lua_State* L) {
	auto* db = (LuaSqlite3Db*)luaL_checkudata(L, 1, kMetatable);
	if (!db->mDb) {
		lua_pushnumber(L, SQLITE_OK);
		return 1;
	}
	db->Enter(L);
	int code = sqlite3_close(db->mDb);
	if (code == SQLITE_OK) {
		db->mDb = nullptr;
		db->ReleaseReferences(L);
	}
	db->Leave(L);
	lua_pushnumber(L, code);
	return 1;
}

/// Lua: db:exec(sql [, fn [, udata]]) -> result code; fn(udata, columns, values, names) is
/// called for every row and stops the query by returning a non-zero number
int _exec(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	const char* sql = luaL_checkstring(L, 2);
	ExecCallback exec { db, LUA_NOREF, LUA_NOREF };
	if (!lua_isnoneornil(L, 3)) {
		luaL_checktype(L, 3, LUA_TFUNCTION);
		exec.mFunction = RefValue(L, 3);
		if (!lua_isnoneornil(L, 4)) exec.mData = RefValue(L, 4);
	}
	db->Enter(L);
	int code = sqlite3_exec(db->mDb, sql, exec.mFunction == LUA_NOREF ? nullptr : ExecRow, &exec, nullptr);
	Unref(L, exec.mFunction);
	Unref(L, exec.mData);
	db->Leave(L);
	lua_pushnumber(L, code);
	return 1;
}

/// Lua: db:prepare(sql) -> statement | nil, error code, error message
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
	if (LuaSqlite3Stmt::Prepare(L, 1, sql, size) != 1) {
		return luaL_error(L, "%s", lua_tostring(L, -1));
	}
	return LuaSqlite3Stmt::PushIterator(L, lua_gettop(L), mode, true);
}

/// Lua: db:rows(sql) -> iterator giving each row as an array of its values
int _rows(lua_State* L) { return RowsOf(L, LuaSqlite3Stmt::ROWS_ARRAY); }
/// Lua: db:nrows(sql) -> iterator giving each row as a table keyed by column name
int _nrows(lua_State* L) { return RowsOf(L, LuaSqlite3Stmt::ROWS_NAMED); }
/// Lua: db:urows(sql) -> iterator giving each row's values as separate results
int _urows(lua_State* L) { return RowsOf(L, LuaSqlite3Stmt::ROWS_UNPACKED); }

/// Lua: db:errcode() -> the last result code; also db:error_code()
int _errcode(lua_State* L) {
	lua_pushnumber(L, sqlite3_errcode(CheckDb(L)->mDb));
	return 1;
}

/// Lua: db:errmsg() -> the last error message; also db:error_message()
int _errmsg(lua_State* L) {
	lua_pushstring(L, sqlite3_errmsg(CheckDb(L)->mDb));
	return 1;
}

/// Lua: db:changes() -> rows changed by the last statement
int _changes(lua_State* L) {
	lua_pushnumber(L, sqlite3_changes(CheckDb(L)->mDb));
	return 1;
}

/// Lua: db:total_changes() -> rows changed since the database was opened
int _total_changes(lua_State* L) {
	lua_pushnumber(L, sqlite3_total_changes(CheckDb(L)->mDb));
	return 1;
}

/// Lua: db:last_insert_rowid() -> the row id of the last insert
int _last_insert_rowid(lua_State* L) {
	lua_pushnumber(L, (lua_Number)sqlite3_last_insert_rowid(CheckDb(L)->mDb));
	return 1;
}

/// Lua: db:interrupt() -> nothing; stops the running operation
int _interrupt(lua_State* L) {
	sqlite3_interrupt(CheckDb(L)->mDb);
	return 0;
}

int CreateFunction(lua_State* L, bool aggregate) {
	LuaSqlite3Db* db = CheckDb(L);
	const char* name = luaL_checkstring(L, 2);
	int nargs = CheckInt(L, 3);
	luaL_checktype(L, 4, LUA_TFUNCTION);
	int dataIndex = 5;
	if (aggregate) {
		luaL_checktype(L, 5, LUA_TFUNCTION);
		dataIndex = 6;
	}
	std::unique_ptr<LuaSqlite3Function> fn(new LuaSqlite3Function { db, LUA_NOREF, LUA_NOREF, LUA_NOREF });
	fn->mFunction = RefValue(L, 4);
	if (aggregate) fn->mFinal = RefValue(L, 5);
	if (!lua_isnoneornil(L, dataIndex)) fn->mUserData = RefValue(L, dataIndex);
	int code = aggregate
		? sqlite3_create_function_v2(db->mDb, name, nargs, SQLITE_UTF8, fn.get(), nullptr, CallStep, CallFinal, nullptr)
		: sqlite3_create_function_v2(db->mDb, name, nargs, SQLITE_UTF8, fn.get(), CallScalar, nullptr, nullptr, nullptr);
	if (code != SQLITE_OK) {
		Unref(L, fn->mFunction);
		Unref(L, fn->mFinal);
		Unref(L, fn->mUserData);
		return LuaSqlite3::PushFailure(L, code, sqlite3_errmsg(db->mDb));
	}
	// Kept until the database closes: SQLite may still call a replaced function's
	// statements.
	db->mFunctions.push_back(std::move(fn));
	lua_pushboolean(L, 1);
	return 1;
}

/// Lua: db:create_function(name, nargs, fn [, udata]) -> true | nil, code, message;
/// fn(ctx, ...) sets its result through ctx
int _create_function(lua_State* L) { return CreateFunction(L, false); }

/// Lua: db:create_aggregate(name, nargs, step, final [, udata]) -> true | nil, code, message;
/// step(ctx, ...) per row, final(ctx) sets the result
int _create_aggregate(lua_State* L) { return CreateFunction(L, true); }

/// Lua: db:create_collation(name, fn) -> true | nil, code, message; fn(a, b) returns a
/// number below, equal to or above 0
int _create_collation(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	const char* name = luaL_checkstring(L, 2);
	luaL_checktype(L, 3, LUA_TFUNCTION);
	std::unique_ptr<LuaSqlite3Function> fn(new LuaSqlite3Function { db, LUA_NOREF, LUA_NOREF, LUA_NOREF });
	fn->mFunction = RefValue(L, 3);
	int code = sqlite3_create_collation_v2(db->mDb, name, SQLITE_UTF8, fn.get(), Collate, nullptr);
	if (code != SQLITE_OK) {
		Unref(L, fn->mFunction);
		return LuaSqlite3::PushFailure(L, code, sqlite3_errmsg(db->mDb));
	}
	db->mFunctions.push_back(std::move(fn));
	lua_pushboolean(L, 1);
	return 1;
}

/// Lua: db:commit_hook(fn [, udata]) -> nothing; fn(udata) returning true turns the commit
/// into a rollback; nil removes the hook
int _commit_hook(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	bool set = StoreHook(L, db, LuaSqlite3Db::COMMIT, 2);
	sqlite3_commit_hook(db->mDb, set ? CommitHook : nullptr, db);
	return 0;
}

/// Lua: db:rollback_hook(fn [, udata]) -> nothing; fn(udata)
int _rollback_hook(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	bool set = StoreHook(L, db, LuaSqlite3Db::ROLLBACK, 2);
	sqlite3_rollback_hook(db->mDb, set ? RollbackHook : nullptr, db);
	return 0;
}

/// Lua: db:update_hook(fn [, udata]) -> nothing; fn(udata, op, database, table, rowid) with
/// op sqlite3.INSERT, UPDATE or DELETE
int _update_hook(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	bool set = StoreHook(L, db, LuaSqlite3Db::UPDATE, 2);
	sqlite3_update_hook(db->mDb, set ? UpdateHook : nullptr, db);
	return 0;
}

/// Lua: db:trace(fn [, udata]) -> nothing; fn(udata, sql) as each statement starts
int _trace(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	bool set = StoreHook(L, db, LuaSqlite3Db::TRACE, 2);
	sqlite3_trace_v2(db->mDb, set ? SQLITE_TRACE_STMT : 0, set ? TraceHook : nullptr, db);
	return 0;
}

/// Lua: db:progress_handler(n, fn [, udata]) -> nothing; fn(udata) every n virtual machine
/// steps, returning true interrupts the operation
int _progress_handler(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	int steps = CheckInt(L, 2);
	bool set = StoreHook(L, db, LuaSqlite3Db::PROGRESS, 3);
	sqlite3_progress_handler(db->mDb, steps, set ? ProgressHook : nullptr, db);
	return 0;
}

/// Lua: db:busy_handler(fn [, udata]) -> nothing; fn(udata, tries) returning true retries
int _busy_handler(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	bool set = StoreHook(L, db, LuaSqlite3Db::BUSY, 2);
	sqlite3_busy_handler(db->mDb, set ? BusyHook : nullptr, db);
	return 0;
}

/// Lua: db:busy_timeout(ms) -> nothing; replaces the busy handler
int _busy_timeout(lua_State* L) {
	LuaSqlite3Db* db = CheckDb(L);
	int ms = CheckInt(L, 2);
	Unref(L, db->mHookFunction[LuaSqlite3Db::BUSY]);
	Unref(L, db->mHookData[LuaSqlite3Db::BUSY]);
	sqlite3_busy_timeout(db->mDb, ms);
	return 0;
}

int _tostring(lua_State* L) {
	auto* db = (LuaSqlite3Db*)luaL_checkudata(L, 1, kMetatable);
	if (db->mDb) lua_pushfstring(L, "sqlite database (%p)", (void*)db->mDb);
	else lua_pushliteral(L, "sqlite database (closed)");
	return 1;
}

int _gc(lua_State* L) {
	auto* db = (LuaSqlite3Db*)luaL_checkudata(L, 1, kMetatable);
	if (db->mDb) {
		// No Lua runs from here: hooks fired by the close see no state.
		db->mState = nullptr;
		// Statements collected in the same cycle may still be open: SQLite frees the
		// connection once the last one is finalized.
		sqlite3_close_v2(db->mDb);
		db->mDb = nullptr;
	}
	db->ReleaseReferences(L);
	db->mError.Clear(L);
	db->~LuaSqlite3Db();
	return 0;
}

const luaL_Reg kMethods[] = {
	{ "isopen", _isopen },
	{ "close", _close },
	{ "exec", _exec },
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
	{ "__tostring", _tostring },
	{ "__gc", _gc },
	{ nullptr, nullptr },
};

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

int LuaSqlite3Db::Open(lua_State* L, const char* filename) {
	struct Closer {
		void operator()(sqlite3* handle) const { sqlite3_close(handle); }
	};
	sqlite3* opened = nullptr;
	int code = sqlite3_open(filename, &opened);
	std::unique_ptr<sqlite3, Closer> handle(opened);
	if (code != SQLITE_OK) {
		std::string message = handle ? sqlite3_errmsg(handle.get()) : sqlite3_errstr(code);
		handle.reset();
		return LuaSqlite3::PushFailure(L, code, message.c_str());
	}
	void* memory = lua_newuserdata(L, sizeof(LuaSqlite3Db));
	LuaSqlite3Db* db = new (memory) LuaSqlite3Db();
	luaL_getmetatable(L, kMetatable);
	lua_setmetatable(L, -2);
	db->mDb = handle.release();
	return 1;
}

LuaSqlite3Db* LuaSqlite3Db::CheckOpen(lua_State* L, int index) {
	auto* db = (LuaSqlite3Db*)luaL_checkudata(L, index, kMetatable);
	if (!db->mDb) luaL_error(L, "attempt to use closed sqlite database");
	return db;
}

void LuaSqlite3Db::ReleaseReferences(lua_State* L) {
	for (int i = 0; i < HOOK_COUNT; ++i) {
		Unref(L, mHookFunction[i]);
		Unref(L, mHookData[i]);
	}
	for (auto& fn : mFunctions) {
		Unref(L, fn->mFunction);
		Unref(L, fn->mFinal);
		Unref(L, fn->mUserData);
	}
	mFunctions.clear();
}
