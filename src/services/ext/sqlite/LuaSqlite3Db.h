// LuaSqlite3Db.h: a database of the sqlite3 module (metatable "sqlite3.db"): statements,
// exec with a row callback, row iterators, SQL functions and collations written in Lua,
// hooks, and errors. Lua callbacks run in protected mode inside SQLite: an SQL function's
// error fails its statement with the Lua message, an exec row callback's error aborts the
// exec, a hook's error is ignored, and a collation's error is raised once SQLite's call has
// returned.
#pragma once
#include <services/ext/LuaPendingError.h>
#include <lua.hpp>
#include <sqlite3.h>
#include <memory>
#include <unordered_set>
#include <vector>

class LuaSqlite3Db;
class LuaSqlite3Stmt;
class LuaSqlite3Backup;
struct LuaSqlite3Connection;

/// A Lua SQL function, aggregate or collation registered on a database. Owned by the
/// database object that registered it, then (once that object closes while another object
/// made by open_ptr keeps the connection) by the connection, with mDb null.
struct LuaSqlite3Function {
	LuaSqlite3Db* mDb;  ///< the registering database object; null once it has closed
	int mFunction;      ///< the function, the aggregate's step or the collation's compare
	int mFinal;         ///< the aggregate's final function; LUA_NOREF otherwise
	int mUserData;      ///< the value user_data() answers
	bool mAggregate;    ///< made by create_aggregate: its context keeps aggregate data
};

class LuaSqlite3Db {
public:
	enum Hook { COMMIT, ROLLBACK, UPDATE, TRACE, PROGRESS, BUSY, HOOK_COUNT };

	sqlite3* mDb = nullptr;                   ///< null once closed
	LuaSqlite3Connection* mConnection = nullptr;  ///< shared with open_ptr's objects; null once closed
	lua_State* mState = nullptr;   ///< the state of the SQLite call running now; callbacks run in it
	LuaPendingError mError;        ///< a collation's error, raised when SQLite's call returns
	int mHookDepth = 0;            ///< hooks of this object running now (nested)
	int mHookFunction[HOOK_COUNT];
	int mHookData[HOOK_COUNT];
	std::vector<std::unique_ptr<LuaSqlite3Function>> mFunctions;
	/// Open statements prepared on this object (each keeps this object alive); close
	/// finalizes them.
	std::unordered_set<LuaSqlite3Stmt*> mStatements;
	/// Unfinished backups reading or writing this database; close finishes them.
	std::unordered_set<LuaSqlite3Backup*> mBackups;

	LuaSqlite3Db();

	/// Registers the metatable "sqlite3.db".
	static void Register(lua_State* L);
	/// Opens a database file (":memory:" for one in memory) with sqlite3_open_v2's flags and
	/// pushes it, or nil, the error code and the message.
	static int Open(lua_State* L, const char* filename, int flags);
	/// Pushes a new database object on the open connection handle, which must be one this
	/// module opened and has not closed (raises otherwise). The connection closes when its
	/// last object does.
	static int OpenPointer(lua_State* L, void* handle);
	/// Argument at the index as an open database; raises otherwise.
	static LuaSqlite3Db* CheckOpen(lua_State* L, int index);

	/// Raises while one of this object's hooks runs: SQLite forbids a hook to use its own
	/// connection (running SQL, preparing, stepping, changing hooks or functions).
	void CheckUsable(lua_State* L) const {
		if (mHookDepth > 0) luaL_error(L, "attempt to use an sqlite database inside its own hook");
	}

	/// Marks the start of an SQLite call made for the state L (its callbacks run in L);
	/// answers the state of the call it nests in, for Leave.
	lua_State* Enter(lua_State* L) {
		lua_State* outer = mState;
		mState = L;
		return outer;
	}
	/// After that call: back to the outer call's state, then raises the error a collation
	/// raised during it, if any.
	void Leave(lua_State* L, lua_State* outer) {
		mState = outer;
		mError.RaiseIfSet(L);
	}

	/// Runs body(L) in protected mode on the current state. Answers 0 when it ran, 1 when it
	/// did not (no call is running, or a collation failed earlier in this call), 2 when it
	/// raised: the error value is then on top of mState's stack for the caller to pop.
	template <typename Body>
	int Protected(Body& body);

	/// Finalizes this object's statements (those of row iterators only, when tempOnly).
	void FinalizeStatements(lua_State* L, bool tempOnly);
	/// Closes this object: finalizes its statements, finishes its backups, drops its Lua
	/// references (in L), and closes the connection unless another object still uses it.
	/// Callbacks fired by the close (rollback hook) run only when callbacks is true.
	/// Answers SQLite's result code.
	int Close(lua_State* L, bool callbacks = true);
};

template <typename Body>
int LuaSqlite3Db::Protected(Body& body) {
	lua_State* L = mState;
	if (!L || mError.IsSet()) return 1;
	lua_CFunction run = [](lua_State* L) -> int {
		Body* b = (Body*)lua_touserdata(L, 1);
		lua_settop(L, 0);
		(*b)(L);
		return 0;
	};
	return lua_cpcall(L, run, &body) != 0 ? 2 : 0;
}
