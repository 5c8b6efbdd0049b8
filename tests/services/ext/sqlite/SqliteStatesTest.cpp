// SqliteStatesTest.cpp: a connection handed by get_ptr to another Lua state (another context)
// through open_ptr: each state's functions and hooks run only for SQL run from that state,
// since their references live in its registry.
#include "../PlainLuaState.h"
#include <services/ext/sqlite/LuaSqlite3.h>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <string>

namespace {

TEST(SqliteStatesTest, CallbacksRunOnlyForSqlFromTheStateThatRegisteredThem) {
	PlainLuaState first(luaopen_lsqlite3), second(luaopen_lsqlite3);
	ASSERT_EQ(first.Run(R"lua(
		db = assert(sqlite3.open_memory())
		db:exec("create table t (n)")
		updates = 0
		db:update_hook(function() updates = updates + 1 end)
		db:create_function("seven", 0, function(ctx) ctx:result(7) end)
	)lua"), "");
	lua_getglobal(first.L, "db");
	lua_getfield(first.L, -1, "get_ptr");
	lua_insert(first.L, -2);
	lua_call(first.L, 1, 1);
	lua_pushlightuserdata(second.L, lua_touserdata(first.L, -1));
	lua_setglobal(second.L, "ptr");
	lua_pop(first.L, 1);

	// From the second state: the first state's hook and function do not run there.
	EXPECT_EQ(second.Run(R"lua(
		other = sqlite3.open_ptr(ptr)
		assert(other:exec("insert into t values (1)") == sqlite3.OK)
		assert(other:exec("select seven()") == sqlite3.ERROR, other:errmsg())
		assert(other:errmsg():find("not called", 1, true), other:errmsg())
	)lua"), "");
	// From the first: both run.
	EXPECT_EQ(first.Run(R"lua(
		assert(updates == 0, updates)
		assert(db:exec("insert into t values (2)") == sqlite3.OK and updates == 1, updates)
		for n in db:urows("select seven()") do assert(n == 7) end
	)lua"), "");
	EXPECT_EQ(second.Run("assert(other:close() == sqlite3.OK)"), "");
	EXPECT_EQ(first.Run("assert(db:close() == sqlite3.OK)"), "");
}

// An object collected inside SQL running on its connection drops its hook while that SQL holds
// the connection's SQLite mutex; setting a hook takes the same locks. Both take them in one
// order (ThreadSanitizer reported the module's own mutex taken on both sides of SQLite's).
TEST(SqliteStatesTest, ObjectsCollectedInsideSqlAndHooksSetTakeTheLocksInOneOrder) {
	PlainLuaState state(luaopen_lsqlite3);
	EXPECT_EQ(state.Run(R"lua(
		local a = assert(sqlite3.open_memory())
		local b = sqlite3.open_ptr(a:get_ptr())
		a:exec("create table t (n)")
		local commits = 0
		local function attach()
			local c = sqlite3.open_ptr(a:get_ptr())
			c:commit_hook(function() commits = commits + 1 end)
		end
		b:update_hook(function() collectgarbage() collectgarbage() end)
		for i = 1, 3 do
			attach()
			assert(b:exec("insert into t values (1)") == sqlite3.OK)
		end
		-- each commit hook went with its object, before its insert committed
		assert(commits == 0, commits)
		assert(b:exec("insert into t values (2)") == sqlite3.OK and commits == 0, commits)
		assert(a:close() == sqlite3.OK and b:close() == sqlite3.OK)
	)lua"), "");
}

} // namespace
