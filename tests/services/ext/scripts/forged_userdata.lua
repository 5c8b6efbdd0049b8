-- forged_userdata.lua: a userdata a script gives a module's metatable (debug.setmetatable) is
-- refused by every method of that module's objects, and __gc and __tostring read nothing of
-- it: a zero-byte proxy or an io file is never read as a database, statement, context,
-- backup, digest or curl handle (each was read past its block, or as the wrong struct, and
-- crashed the host).

local db = assert(sqlite3.open_memory())
db:exec("create table t (n integer)")
local stmt = assert(db:prepare("select n from t"))
local other = assert(sqlite3.open_memory())
local backup = assert(sqlite3.backup_init(other, "main", db, "main"))
local ctxMeta
db:create_function("grab", 0, function(ctx) ctxMeta = debug.getmetatable(ctx); ctx:result_null() end)
db:exec("select grab()")
assert(ctxMeta, "no context metatable")

local objects = {
	{ "database", debug.getmetatable(db) },
	{ "statement", debug.getmetatable(stmt) },
	{ "context", ctxMeta },
	{ "backup", debug.getmetatable(backup) },
	{ "digest", debug.getmetatable(crypto.evp.new("sha1")) },
	{ "hmac", debug.getmetatable(crypto.hmac.new("sha1", "key")) },
	{ "curl", debug.getmetatable(curl.new()) },
}

local forged = 0
for _, case in ipairs(objects) do
	local name, meta = case[1], case[2]
	assert(type(meta) == "table", name .. ": no metatable")
	local methods = type(meta.__index) == "table" and meta.__index or meta
	local fakes = { newproxy(false), io.tmpfile() }
	for _, fake in ipairs(fakes) do
		debug.setmetatable(fake, meta)
		for key, fn in pairs(methods) do
			if type(fn) == "function" and not tostring(key):find("^__") then
				assert(not pcall(fn, fake), name .. ":" .. tostring(key) .. " took a forged userdata")
				forged = forged + 1
			end
		end
		-- Metamethods refuse it or do nothing; either way they read nothing.
		for _, key in ipairs({ "__gc", "__tostring", "__close" }) do
			if type(meta[key]) == "function" then pcall(meta[key], fake) end
		end
		debug.setmetatable(fake, nil)
	end
end
assert(forged > 0)

-- The real objects still work.
assert(db:exec("insert into t values (1)") == sqlite3.OK)
assert(stmt:step() == sqlite3.ROW and stmt:get_value(0) == 1)
stmt:finalize()
backup:step(-1)
backup:finish()
db:close()
other:close()

require("kovatest").done()
