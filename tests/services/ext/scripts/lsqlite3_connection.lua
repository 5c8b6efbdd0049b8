-- lsqlite3_connection.lua: objects open_ptr makes on one connection share it whole. SQL run
-- through any of them calls the functions, collations and hooks any of them registered, a
-- hook may not use its connection through any of them, and the object that registered a
-- callback may be collected while the callback runs for another object's SQL.

local a = assert(sqlite3.open_memory())
local b = sqlite3.open_ptr(a:get_ptr())
a:exec("create table t (n integer, s text); insert into t values (1, 'x'), (2, 'y'), (3, 'z')")

-- Registered through a, run through b: by exec, by a prepared statement and by the row
-- iterators. Once they got 0 hook calls and "Lua function not called".
local updates, commits, traced = 0, 0, 0
a:update_hook(function() updates = updates + 1 end)
a:commit_hook(function() commits = commits + 1 end)
a:trace(function() traced = traced + 1 end)
assert(a:create_function("twice", 1, function(ctx, n) ctx:result(n * 2) end))
assert(a:create_aggregate("joined", 1, function(ctx, s)
	ctx:set_aggregate_data((ctx:get_aggregate_data() or "") .. s)
end, function(ctx) ctx:result(ctx:get_aggregate_data()) end))
a:create_collation("backwards", function(x, y) return x < y and 1 or x > y and -1 or 0 end)

assert(b:exec("insert into t values (4, 'w')") == sqlite3.OK)
assert(updates == 1 and commits == 1 and traced == 1, updates .. " " .. commits .. " " .. traced)
local stmt = assert(b:prepare("select twice(n) from t where n = 2"))
assert(stmt:step() == sqlite3.ROW and stmt:get_value(0) == 4, b:errmsg())
stmt:finalize()
for s in b:urows("select joined(s) from (select s from t order by n)") do assert(s == "xyzw", s) end
local order = {}
for s in b:urows("select s from t order by s collate backwards") do order[#order + 1] = s end
assert(table.concat(order) == "zyxw", table.concat(order))

-- The rule that a hook may not use its connection holds through every object on it.
local refused = {}
a:commit_hook(function()
	for name, call in pairs({
		exec = function() return b:exec("select 1") end,
		prepare = function() return b:prepare("select 1") end,
		hook = function() return b:update_hook(nil) end,
		own = function() return a:exec("select 1") end,
	}) do
		local ok, err = pcall(call)
		refused[name] = not ok and tostring(err) or "ran"
	end
	refused.close = b:close()
end)
assert(b:exec("insert into t values (5, 'v')") == sqlite3.OK)
for _, name in ipairs({ "exec", "prepare", "hook", "own" }) do
	assert(refused[name]:find("inside its own hook", 1, true), name .. ": " .. refused[name])
end
assert(refused.close == sqlite3.BUSY and b:isopen())
a:commit_hook(nil)

-- Another connection stays usable inside a hook, and a callback (not a hook) may use every
-- object of its connection.
local other = assert(sqlite3.open_memory())
local seen
a:update_hook(function() seen = other:exec("create table o (v)") end)
assert(b:exec("update t set n = n where n = 1") == sqlite3.OK and seen == sqlite3.OK)
a:update_hook(nil)
other:close()
assert(a:create_function("count_via_b", 0, function(ctx)
	for n in b:urows("select count(*) from t") do ctx:result(n) end
end))
for n in a:urows("select count_via_b()") do assert(n == 5, n) end

-- The registering object collected during its own callback, run through b: the callback
-- finishes, and later calls answer that its object is closed (its hook is gone).
local gone = setmetatable({}, { __mode = "k" })
local function attach(register)
	local c = sqlite3.open_ptr(a:get_ptr())
	gone[c] = true
	register(c)
end
local function collect()
	collectgarbage()
	collectgarbage()
	return next(gone) == nil
end
local collectedInside = {}
attach(function(c)
	c:create_function("collects", 0, function(ctx)
		collectedInside["function"] = collect()
		ctx:result(7)
	end)
end)
for n in b:urows("select collects()") do assert(n == 7, n) end
assert(b:exec("select collects()") == sqlite3.ERROR and b:errmsg():find("closed", 1, true), b:errmsg())
local hookCalls = 0
attach(function(c)
	c:update_hook(function()
		hookCalls = hookCalls + 1
		collectedInside.hook = collect()
	end)
end)
assert(b:exec("delete from t where n = 5") == sqlite3.OK)
assert(b:exec("delete from t where n = 4") == sqlite3.OK)
assert(hookCalls == 1, hookCalls)
assert(collectedInside["function"] and collectedInside.hook, "the registering objects were collected")

assert(a:close() == sqlite3.OK and b:close() == sqlite3.OK)
require("kovatest").done()
