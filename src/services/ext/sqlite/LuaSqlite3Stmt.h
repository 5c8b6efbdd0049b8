// LuaSqlite3Stmt.h: a prepared statement of the sqlite3 module (metatable "sqlite3.stmt"):
// binding, stepping, reading the current row (columns count from 0) and row iterators.
#pragma once
#include <sqlite3.h>
#include <cstddef>

struct lua_State;
class LuaSqlite3Db;

class LuaSqlite3Stmt {
public:
	enum RowMode { ROWS_ARRAY, ROWS_NAMED, ROWS_UNPACKED };

	sqlite3_stmt* mStmt = nullptr;  ///< null once finalized
	LuaSqlite3Db* mDb = nullptr;    ///< kept alive by mDbRef until finalized; null after
	int mDbRef;                     ///< registry reference of the database's userdata
	bool mTemp = false;             ///< made by the database's rows, nrows or urows
	bool mRunning = false;          ///< inside sqlite3_step (a Lua callback may reach us)

	LuaSqlite3Stmt();

	/// Registers the metatable "sqlite3.stmt".
	static void Register(lua_State* L);
	/// Prepares the first statement of sql on the database at dbIndex and pushes it and the
	/// text after it (returns 2), or pushes nil, the error code and the message (returns 3).
	/// temp marks the statements of the database's row iterators.
	static int Prepare(lua_State* L, int dbIndex, const char* sql, size_t size, bool temp = false);
	/// Finalizes the statement (once) and lets go of its database; answers SQLite's code.
	int Finalize(lua_State* L);
	/// Pushes an iterator over the rows of the statement at the index; at the end it
	/// finalizes the statement when finalizeAtEnd, else resets it.
	static int PushIterator(lua_State* L, int index, RowMode mode, bool finalizeAtEnd);
};
