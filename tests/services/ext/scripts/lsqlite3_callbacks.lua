-- lsqlite3_callbacks.lua: errors raised inside Lua callbacks. A function's or aggregate's
-- error fails the statement with the Lua message, an exec row callback's error aborts the
-- exec, a progress handler's error interrupts the statement, and another hook's error is
-- ignored. A callback cannot close its database or finalize the statement running it.

local db = assert(sqlite3.open_memory())
db:exec("create table t (n integer); insert into t values (1), (2), (3)")

db:create_function("raises", 0, function() error("from function") end)
db:create_aggregate("raises_step", 1, function() error("from step") end, function(ctx) ctx:result(0) end)
db:create_aggregate("raises_final", 1, function() end, function() error("from final") end)

-- SQL that runs a failing function: exec answers ERROR with the message in errmsg, and a
-- statement's step answers ERROR alike.
for _, case in ipairs({
	{ "select raises()", "from function" },
	{ "select raises_step(n) from t", "from step" },
	{ "select raises_final(n) from t", "from final" },
}) do
	local sql, message = case[1], case[2]
	assert(db:exec(sql) == sqlite3.ERROR, sql)
	assert(db:errcode() == sqlite3.ERROR and db:errmsg():find(message, 1, true), db:errmsg())
	local stmt = db:prepare(sql)
	assert(stmt:step() == sqlite3.ERROR, sql)
	assert(db:errmsg():find(message, 1, true), db:errmsg())
	stmt:finalize()
end
-- A non-string error value still fails the statement.
db:create_function("raises_table", 0, function() error({}) end)
assert(db:exec("select raises_table()") == sqlite3.ERROR)

-- A context kept by a function that raised is expired as after a call that returned: using
-- it later raises instead of reaching freed aggregate memory.
local keptContexts = {}
local function keepAndRaise(ctx) keptContexts[#keptContexts + 1] = ctx error("kept") end
db:create_function("keeps_raising", 0, keepAndRaise)
db:create_aggregate("keeps_step", 1, keepAndRaise, function(ctx) ctx:result(0) end)
db:create_aggregate("keeps_final", 1, function(ctx) ctx:set_aggregate_data({}) end, keepAndRaise)
for _, sql in ipairs({ "select keeps_raising()", "select keeps_step(n) from t", "select keeps_final(n) from t" }) do
	assert(db:exec(sql) == sqlite3.ERROR, sql)
end
assert(#keptContexts == 3)
for i, ctx in ipairs(keptContexts) do
	for _, use in ipairs({ "set_aggregate_data", "get_aggregate_data", "aggregate_count", "result" }) do
		local ok, err = pcall(ctx[use], ctx, 1)
		assert(not ok and tostring(err):find("after its call", 1, true), i .. " " .. use .. ": " .. tostring(err))
	end
end
collectgarbage()

-- An exec row callback's error aborts the exec after that row.
local rows = 0
assert(db:exec("select n from t", function() rows = rows + 1 error("from row") end) == sqlite3.ABORT)
assert(rows == 1)

-- Hook errors are ignored: the operation goes on as if the hook had returned nothing.
local called = {}
local function failing(name) return function() called[name] = true error("from " .. name) end end
db:commit_hook(failing("commit"))
db:update_hook(failing("update"))
db:trace(failing("trace"))
assert(db:exec("insert into t values (4)") == sqlite3.OK)
db:commit_hook(nil)
db:update_hook(nil)
db:trace(nil)
db:rollback_hook(failing("rollback"))
assert(db:exec("begin; delete from t; rollback") == sqlite3.OK)
db:rollback_hook(nil)
for _, name in ipairs({ "commit", "update", "trace", "rollback" }) do
	assert(called[name], name .. " hook not called")
end
local count
for n in db:urows("select count(*) from t") do count = n end
assert(count == 4, "the insert went in and the delete was rolled back")

-- A progress handler's error interrupts the statement at once, through exec, a statement
-- and a row iterator (once the query ran on to its end, its handler called 170,001 times).
local progressCalls = 0
db:progress_handler(1, function() progressCalls = progressCalls + 1 error("from progress") end)
local long = "with recursive c(i) as (select 1 union all select i + 1 from c where i < 100000) select count(*) from c"
assert(db:exec(long) == sqlite3.INTERRUPT and progressCalls == 1, progressCalls)
local interrupted = db:prepare(long)
assert(interrupted:step() == sqlite3.INTERRUPT and progressCalls == 2, progressCalls)
interrupted:finalize()
assert(not pcall(function() for _ in db:urows(long) do end end))
assert(progressCalls == 3, progressCalls)
-- A handler that returns false lets it run; true interrupts it.
for _, answer in ipairs({ false, true }) do
	db:progress_handler(1000, function() return answer end)
	assert(db:exec(long) == (answer and sqlite3.INTERRUPT or sqlite3.OK), tostring(answer))
end
-- Every removal form takes the handler away (no argument and nil once raised an argument
-- error and left an interrupting handler in place).
for _, remove in ipairs({
	function() db:progress_handler() end,
	function() db:progress_handler(nil) end,
	function() db:progress_handler(1000, nil) end,
	function() db:progress_handler(0, nil) end,
}) do
	db:progress_handler(1000, function() return true end)
	assert(db:exec(long) == sqlite3.INTERRUPT)
	remove()
	assert(db:exec(long) == sqlite3.OK)
end

-- A failing busy handler does not retry: the write answers BUSY.
local path = os.tmpname()
local a, b = assert(sqlite3.open(path)), assert(sqlite3.open(path))
a:exec("create table x (v); begin exclusive; insert into x values (1)")
local tries = 0
b:busy_handler(function() tries = tries + 1 error("from busy") end)
assert(b:exec("insert into x values (2)") == sqlite3.BUSY and tries == 1)
a:close()
b:close()
os.remove(path)

-- Inside its own callbacks a database cannot close and the running statement cannot be
-- finalized, reset or stepped again.
local running
local seen = {}
db:create_function("inside", 0, function(ctx)
	seen.close = db:close()
	seen.finalize = running:finalize()
	seen.reset = running:reset()
	seen.step = running:step()
	seen.closeVm = db:close_vm()
	ctx:result(1)
end)
running = db:prepare("select inside() from t")
assert(running:step() == sqlite3.ROW)
assert(seen.close == sqlite3.BUSY and seen.finalize == sqlite3.MISUSE, tostring(seen.close))
assert(seen.reset == sqlite3.MISUSE and seen.step == sqlite3.MISUSE)
assert(db:isopen() and running:isopen())
running:finalize()

-- A hook cannot use its own database (SQLite forbids it): such calls raise inside the hook.
local refused = {}
db:update_hook(function()
	for name, call in pairs({
		exec = function() return db:exec("select 1") end,
		prepare = function() return db:prepare("select 1") end,
		hook = function() return db:commit_hook(nil) end,
		close = function() return db:close() end,
	}) do
		local ok, result = pcall(call)
		refused[name] = not ok and tostring(result) or result
	end
end)
assert(db:exec("update t set n = n") == sqlite3.OK)
db:update_hook(nil)
for _, name in ipairs({ "exec", "prepare", "hook" }) do
	assert(tostring(refused[name]):find("inside its own hook"), name .. ": " .. tostring(refused[name]))
end
assert(refused.close == sqlite3.BUSY and db:isopen())

-- A callback may use its own database.
db:create_function("nested", 0, function(ctx)
	for n in db:urows("select max(n) from t") do ctx:result(n * 10) end
end)
for v in db:urows("select nested()") do assert(v == 40, v) end

assert(db:close() == sqlite3.OK)
require("kovatest").done()
