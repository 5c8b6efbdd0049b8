// LuaSqlite3Backup.h: an online backup between two databases of the sqlite3 module
// (metatable "sqlite3.backup"), made by sqlite3.backup_init; step copies pages.
#pragma once
#include <sqlite3.h>

struct lua_State;
class LuaSqlite3Db;

class LuaSqlite3Backup {
public:
	sqlite3_backup* mBackup = nullptr;  ///< null once finished
	/// The target and source database objects, kept alive by mRefs until finished.
	LuaSqlite3Db* mDbs[2] = { nullptr, nullptr };
	int mRefs[2];
	bool mStepping = false;  ///< inside sqlite3_backup_step (the busy handler may reach us)

	LuaSqlite3Backup();

	/// Registers the metatable "sqlite3.backup".
	static void Register(lua_State* L);
	/// (the reason is in the target's errcode and errmsg)
	static int _backup_init(lua_State* L);

	/// Finishes the backup (once), leaving both databases; answers SQLite's code.
	int Finish(lua_State* L);
};
