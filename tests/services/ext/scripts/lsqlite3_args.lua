-- lsqlite3_args.lua: every binding of the sqlite3 module called with wrong argument types
-- and out-of-range numbers either answers or raises a Lua error: none crashes, and the
-- objects keep working afterwards.

local bad = { false, true, {}, 1e300, -1, 0 / 0, print, coroutine.create(print) }

-- Calls fn(self, ...) with each bad value in each of the first three places (the others
-- nil); make() gives a fresh self per call.
local function sweep(what, methods, make)
	local names = {}
	for name, fn in pairs(methods) do
		if type(fn) == "function" and name ~= "__gc" then names[#names + 1] = name end
	end
	table.sort(names)
	for _, name in ipairs(names) do
		for place = 1, 3 do
			for _, value in ipairs(bad) do
				local args = {}
				args[place] = value
				local self = make()
				pcall(methods[name], self, args[1], args[2], args[3])
			end
		end
	end
	return #names
end

local function fresh()
	local db = assert(sqlite3.open_memory())
	db:exec("create table t (n integer, s text); insert into t values (1, 'a')")
	return db
end

local dbMethods = getmetatable(fresh()).__index
assert(sweep("db", dbMethods, fresh) > 30)

local stmtDb = fresh()
local stmtMethods = getmetatable(stmtDb:prepare("select 1")).__index
assert(sweep("statement", stmtMethods, function()
	local s = stmtDb:prepare("select n, s from t where n > ?")
	s:bind(1, 0)
	s:step()
	return s
end) > 30)

local backupSource, backupTarget = fresh(), assert(sqlite3.open_memory())
local backupMethods = getmetatable(sqlite3.backup_init(backupTarget, "main", backupSource, "main")).__index
sweep("backup", backupMethods, function()
	return sqlite3.backup_init(backupTarget, "main", backupSource, "main")
end)

-- Contexts exist only during a call: the sweep runs inside a plain function and an
-- aggregate's step.
local contextDb = fresh()
local function sweepContext(ctx)
	local methods = getmetatable(ctx).__index
	sweep("context", methods, function() return ctx end)
	ctx:result(1)
end
contextDb:create_function("sweep", 0, sweepContext)
contextDb:create_aggregate("sweep_agg", 1, sweepContext, function(ctx) ctx:result(2) end)
contextDb:exec("select sweep(), sweep_agg(n) from t")

-- Module functions, except those that would touch files.
for _, name in ipairs({ "complete", "open_ptr", "backup_init", "version", "lversion" }) do
	for place = 1, 3 do
		for _, value in ipairs(bad) do
			local args = {}
			args[place] = value
			pcall(sqlite3[name], args[1], args[2], args[3])
		end
	end
end
local before = sqlite3.temp_directory()
for _, value in ipairs(bad) do pcall(sqlite3.temp_directory, value) end
sqlite3.temp_directory(before)

-- Wrong-type calls on the wrong object raise.
local db = fresh()
for _, call in ipairs({
	function() return dbMethods.exec(db:prepare("select 1"), "select 1") end,
	function() return stmtMethods.step(db) end,
	function() return db:exec({}) end,
	function() return db:prepare(nil) end,
}) do
	assert(not pcall(call))
end
-- And the database still works.
for n in db:urows("select n from t") do assert(n == 1) end
collectgarbage()
require("kovatest").done()
