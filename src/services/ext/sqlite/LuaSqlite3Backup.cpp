// LuaSqlite3Backup.cpp: backups between two open databases. Both database objects know their
// unfinished backups, so closing either one finishes the backup first.
#include <services/ext/sqlite/LuaSqlite3Backup.h>
#include <services/ext/sqlite/LuaSqlite3Db.h>
#include <lua.hpp>
#include <climits>
#include <new>
#include <services/ext/LuaExtUserdata.h>

namespace {

const char* const kMetatable = "sqlite3.backup";

LuaSqlite3Backup* ToBackup(lua_State* L) {
	return CheckExtUserdata<LuaSqlite3Backup>(L, 1, kMetatable);
}

LuaSqlite3Backup* CheckBackup(lua_State* L) {
	LuaSqlite3Backup* backup = ToBackup(L);
	if (!backup->mBackup) luaL_error(L, "attempt to use closed sqlite backup");
	return backup;
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua type: sqlite3.backup
/// Area: Extension modules
/// An online copy of one database into another, made page by page.
/// Made by: sqlite3.backup_init(target, targetName, source, sourceName), such as sqlite3.backup_init(sqlite3.open_memory(), "main", sqlite3.open_memory(), "main")
/// Its methods raise "attempt to use closed sqlite backup" once it is finished.
/// Example:
///     local backup = sqlite3.backup_init(fileDb, "main", memoryDb, "main")
///     if backup then backup:step(-1) backup:finish() end

/// Lua: backup:step([pages: integer = -1]) -> code: integer
/// Copies up to that many pages, or all that remain when negative; returns sqlite3.OK (more to
/// copy), DONE, BUSY, LOCKED or an error code. Raises "attempt to use closed sqlite backup" on
/// a finished backup, "attempt to use closed sqlite database" when one of its databases is
/// closed, and "attempt to step an sqlite backup while it steps" from a callback that runs
/// inside its own step.
/// Param: pages: the most pages to copy in this step; absent or below 0 copies all that remain
/// Return: code: sqlite3.OK when pages remain, sqlite3.DONE when all are copied, sqlite3.BUSY or sqlite3.LOCKED to try again later, or an error code
int _step(lua_State* L) {
	LuaSqlite3Backup* backup = CheckBackup(L);
	if (backup->mStepping) return luaL_error(L, "attempt to step an sqlite backup while it steps");
	lua_Number pages = luaL_optnumber(L, 2, -1);
	int n = pages >= INT_MAX ? INT_MAX : pages >= 0 ? (int)pages : -1;
	LuaSqlite3Db* target = backup->mDbs[0];
	LuaSqlite3Db* source = backup->mDbs[1];
	target->CheckUsable(L);
	source->CheckUsable(L);
	// The source's busy handler may run; neither database can close meanwhile.
	lua_State* outerTarget = target->Enter(L);
	lua_State* outerSource = source->Enter(L);
	backup->mStepping = true;
	int code = sqlite3_backup_step(backup->mBackup, n);
	backup->mStepping = false;
	source->mConnection->mState = outerSource;
	target->mConnection->mState = outerTarget;
	lua_pushnumber(L, code);
	return 1;
}

/// Lua: backup:remaining() -> pages: integer
/// The pages still to copy, as of the last step.
/// Return: pages: the number of pages still to copy, as of the last step
int _remaining(lua_State* L) {
	lua_pushnumber(L, sqlite3_backup_remaining(CheckBackup(L)->mBackup));
	return 1;
}

/// Lua: backup:pagecount() -> pages: integer
/// The source database's page count, as of the last step.
/// Return: pages: the source database's number of pages, as of the last step; 0 before the first
int _pagecount(lua_State* L) {
	lua_pushnumber(L, sqlite3_backup_pagecount(CheckBackup(L)->mBackup));
	return 1;
}

/// Lua: backup:finish() -> code: integer
/// Ends the backup and frees it; the result of its last step (sqlite3.OK once done). Collecting
/// the object finishes it too. Called from inside its own step (a busy handler, say) it raises "attempt to finish an sqlite backup while it steps".
/// Return: code: sqlite3.OK when the backup ended well, else the error code of its last step; sqlite3.OK on a finished backup
int _finish(lua_State* L) {
	LuaSqlite3Backup* backup = ToBackup(L);
	if (backup->mStepping) return luaL_error(L, "attempt to finish an sqlite backup while it steps");
	lua_pushnumber(L, backup->Finish(L));
	return 1;
}

int _tostring(lua_State* L) {
	LuaSqlite3Backup* backup = ToBackup(L);
	if (backup->mBackup) lua_pushfstring(L, "sqlite backup (%p)", (void*)backup->mBackup);
	else lua_pushliteral(L, "sqlite backup (finished)");
	return 1;
}

int _gc(lua_State* L) {
	LuaSqlite3Backup* backup = ToBackup(L);
	backup->Finish(L);
	backup->~LuaSqlite3Backup();
	return 0;
}

const luaL_Reg kMethods[] = {
	{ "step", _step },
	{ "remaining", _remaining },
	{ "pagecount", _pagecount },
	{ "finish", _finish },
	{ "__tostring", _tostring },
	{ "__gc", _gc },
	{ nullptr, nullptr },
};

} // namespace

LuaSqlite3Backup::LuaSqlite3Backup() : mRefs { LUA_NOREF, LUA_NOREF } {}

void LuaSqlite3Backup::Register(lua_State* L) {
	luaL_newmetatable(L, kMetatable);
	luaL_register(L, nullptr, kMethods);
	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	lua_pop(L, 1);
}

/// Lua module: sqlite3

/// Lua: sqlite3.backup_init(target: sqlite3.db, targetName: string, source: sqlite3.db, sourceName: string) -> backup: sqlite3.backup?
/// Starts copying the source database called sourceName ("main", "temp" or an attached name)
/// into the target's targetName; nothing when SQLite refuses (see target:errmsg()). A closed
/// database raises "attempt to use closed sqlite database", a name that is not a string an
/// argument error.
/// Param: target: the open database to copy into
/// Param: targetName: the name of the database in target to overwrite: "main", "temp" or an attached name
/// Param: source: the open database to copy from
/// Param: sourceName: the name of the database in source to copy: "main", "temp" or an attached name
/// Return: backup: the started backup; nil when SQLite refuses it (target:errmsg() tells why)
int LuaSqlite3Backup::_backup_init(lua_State* L) {
	LuaSqlite3Db* target = LuaSqlite3Db::CheckOpen(L, 1);
	const char* targetName = luaL_checkstring(L, 2);
	LuaSqlite3Db* source = LuaSqlite3Db::CheckOpen(L, 3);
	const char* sourceName = luaL_checkstring(L, 4);
	target->CheckUsable(L);
	source->CheckUsable(L);
	// The userdata comes first so that a memory error cannot strand a started backup.
	auto* backup = new (NewExtUserdata<LuaSqlite3Backup>(L)) LuaSqlite3Backup();
	luaL_getmetatable(L, kMetatable);
	lua_setmetatable(L, -2);
	backup->mBackup = sqlite3_backup_init(target->mDb, targetName, source->mDb, sourceName);
	if (!backup->mBackup) return 0;
	backup->mDbs[0] = target;
	backup->mDbs[1] = source;
	for (int i = 0; i < 2; ++i) {
		lua_pushvalue(L, i == 0 ? 1 : 3);
		backup->mRefs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
		backup->mDbs[i]->mBackups.insert(backup);
	}
	return 1;
}

int LuaSqlite3Backup::Finish(lua_State* L) {
	int code = SQLITE_OK;
	if (mBackup) {
		code = sqlite3_backup_finish(mBackup);
		mBackup = nullptr;
	}
	for (int i = 0; i < 2; ++i) {
		if (mDbs[i]) mDbs[i]->mBackups.erase(this);
		mDbs[i] = nullptr;
		if (mRefs[i] != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, mRefs[i]);
		mRefs[i] = LUA_NOREF;
	}
	return code;
}
