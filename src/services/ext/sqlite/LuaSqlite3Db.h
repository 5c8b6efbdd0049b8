// LuaSqlite3Db.h: a database of the sqlite3 module (metatable "sqlite3.db"): statements,
// exec with a row callback, row iterators, SQL functions and collations written in Lua,
// hooks, and errors. Lua callbacks run in protected mode inside SQLite; an error they raise
// stops the SQLite call and is raised once that call has returned.
#pragma once
#include <services/ext/LuaPendingError.h>
#include <lua.hpp>
#include <sqlite3.h>
#include <memory>
#include <vector>

class LuaSqlite3Db;

/// A Lua SQL function, aggregate or collation registered on a database (owned by it).
struct LuaSqlite3Function {
	LuaSqlite3Db* mDb;
	int mFunction;  ///< the function, the aggregate's step or the collation's compare
	int mFinal;     ///< the aggregate's final function; LUA_NOREF otherwise
	int mUserData;  ///< the value user_data() answers
};

class LuaSqlite3Db {
public:
	enum Hook { COMMIT, ROLLBACK, UPDATE, TRACE, PROGRESS, BUSY, HOOK_COUNT };

	sqlite3* mDb = nullptr;        ///< null once closed
	lua_State* mState = nullptr;   ///< the state of the SQLite call running now; callbacks run in it
	LuaPendingError mError;
	int mHookFunction[HOOK_COUNT];
	int mHookData[HOOK_COUNT];
	std::vector<std::unique_ptr<LuaSqlite3Function>> mFunctions;

	LuaSqlite3Db();

	/// Registers the metatable "sqlite3.db".
	static void Register(lua_State* L);
	/// Opens a database file (":memory:" for one in memory) and pushes it, or nil, the
	/// error code and the message.
	static int Open(lua_State* L, const char* filename);
	/// Argument at the index as an open database; raises otherwise.
	static LuaSqlite3Db* CheckOpen(lua_State* L, int index);

	/// Marks the start of an SQLite call made for the state L (its callbacks run in L).
	void Enter(lua_State* L) { mState = L; }
	/// After that call: raises the error a callback raised during it, if any.
	void Leave(lua_State* L) { mError.RaiseIfSet(L); }

	/// Runs body(L) in protected mode on the current state: false when no call is running,
	/// an earlier callback failed or this one raised (its error is kept for Leave).
	template <typename Body>
	bool Protected(Body& body);

	/// Drops the Lua references of the hooks, functions and collations (a kept callback error
	/// stays, to be raised by Leave).
	void ReleaseReferences(lua_State* L);
};

template <typename Body>
bool LuaSqlite3Db::Protected(Body& body) {
	lua_State* L = mState;
	if (!L || mError.IsSet()) return false;
	lua_CFunction run = [](lua_State* L) -> int {
		Body* b = (Body*)lua_touserdata(L, 1);
		lua_settop(L, 0);
		(*b)(L);
		return 0;
	};
	if (lua_cpcall(L, run, &body) != 0) {
		mError.Capture(L);
		return false;
	}
	return true;
}
