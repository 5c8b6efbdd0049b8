// LuaSqlite3Db.h: a database of the sqlite3 module (metatable "sqlite3.db"): statements,
// exec with a row callback, row iterators, SQL functions and collations written in Lua,
// hooks, and errors. Lua callbacks run in protected mode inside SQLite: an SQL function's
// error fails its statement with the Lua message, an exec row callback's error aborts the
// exec, a progress handler's error interrupts the operation, another hook's error is ignored,
// and a collation's error is raised once SQLite's call has returned. The objects open_ptr
// makes on one connection share it whole: SQL run through any of them calls the functions,
// collations and hooks any of them registered.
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
	/// Shared with open_ptr's objects on the same handle; null once closed. Lives until the
	/// last of them closes.
	LuaSqlite3Connection* mConnection = nullptr;
	/// The registry of the Lua state that made this object, where its callbacks' references
	/// live: they run only in a call made from that state (open_ptr may hand the handle to
	/// another context's state).
	const void* mRegistry = nullptr;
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

	/// Raises while a hook on this object's connection runs: SQLite forbids a hook to use its
	/// own connection (running SQL, preparing, stepping, changing hooks or functions), through
	/// whichever object.
	void CheckUsable(lua_State* L) const;

	/// Marks the start of an SQLite call on the connection made for the state L (callbacks
	/// run in L); answers the state of the call it nests in, for Leave.
	lua_State* Enter(lua_State* L);
	/// After that call: back to the outer call's state, then raises the error a collation
	/// raised during it, if any.
	void Leave(lua_State* L, lua_State* outer);

	/// Finalizes this object's statements (those of row iterators only, when tempOnly).
	void FinalizeStatements(lua_State* L, bool tempOnly);
	/// Closes this object: finalizes its statements, finishes its backups, drops its Lua
	/// references (in L), and closes the connection unless another object still uses it.
	/// Callbacks fired by the close (rollback hook) run only when callbacks is true.
	/// Answers SQLite's result code.
	int Close(lua_State* L, bool callbacks = true);
};

/// What the database objects on one connection share. The object count is guarded by the
/// module's connection mutex; the hooks' owners and the orphans by the connection's own SQLite
/// mutex; the call state by the Lua thread that uses the connection.
struct LuaSqlite3Connection {
	int mObjects = 1;                                         ///< open database objects on it
	LuaSqlite3Db* mHookOwner[LuaSqlite3Db::HOOK_COUNT] = {};  ///< the object each hook calls
	/// Functions of closed objects that SQLite may still call (they answer an error).
	std::vector<std::unique_ptr<LuaSqlite3Function>> mOrphans;
	/// The state of the SQLite call running on the connection now, through any of its
	/// objects; every callback runs in it. Null outside calls.
	lua_State* mState = nullptr;
	LuaPendingError mError;  ///< a collation's error, raised when SQLite's call returns
	int mHookDepth = 0;      ///< hooks running now on the connection (nested)

	/// Runs body(L) in protected mode on the current state. Answers 0 when it ran, 1 when it
	/// did not (no call is running, a collation failed earlier in this call, or the call runs
	/// in a Lua state whose registry is not registry, the callback owner's), 2 when it raised:
	/// the error value is then on top of mState's stack for the caller to pop.
	template <typename Body>
	int Protected(Body& body, const void* registry);

	/// The registry table of L's Lua state (shared by its coroutines), as an identity.
	static const void* RegistryOf(lua_State* L) {
		lua_pushvalue(L, LUA_REGISTRYINDEX);
		const void* registry = lua_topointer(L, -1);
		lua_pop(L, 1);
		return registry;
	}
};

inline void LuaSqlite3Db::CheckUsable(lua_State* L) const {
	if (mConnection && mConnection->mHookDepth > 0) {
		luaL_error(L, "attempt to use an sqlite database inside its own hook");
	}
}

inline lua_State* LuaSqlite3Db::Enter(lua_State* L) {
	lua_State* outer = mConnection->mState;
	mConnection->mState = L;
	return outer;
}

inline void LuaSqlite3Db::Leave(lua_State* L, lua_State* outer) {
	mConnection->mState = outer;
	mConnection->mError.RaiseIfSet(L);
}

template <typename Body>
int LuaSqlite3Connection::Protected(Body& body, const void* registry) {
	lua_State* L = mState;
	if (!L || mError.IsSet() || RegistryOf(L) != registry) return 1;
	lua_CFunction run = [](lua_State* L) -> int {
		Body* b = (Body*)lua_touserdata(L, 1);
		lua_settop(L, 0);
		(*b)(L);
		return 0;
	};
	return lua_cpcall(L, run, &body) != 0 ? 2 : 0;
}
