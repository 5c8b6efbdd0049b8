-- lsqlite3_results.lua: what the sqlite3 module's functions return, counts included: opening
-- with flags, failures, the connection handle, file names, extensions and the temporary
-- folder.
local t = require("kovatest")

local db = assert(sqlite3.open_memory())
db:exec("create table t (n integer)")

-- Results per call: name, call, expected results (n = their count).
local cases = {
	{ "create_function", function() return db:create_function("f", 1, function(ctx, x) ctx:result(x) end) end, t.pack(true) },
	{ "create_function refused", function() return db:create_function("g", -2, function() end) end, t.pack(false) },
	{ "create_aggregate", function() return db:create_aggregate("a", 1, function() end, function() end) end, t.pack(true) },
	{ "create_collation", function() return db:create_collation("c", function() return 0 end) end, t.pack() },
	{ "commit_hook", function() return db:commit_hook(function() end) end, t.pack() },
	{ "rollback_hook", function() return db:rollback_hook(nil) end, t.pack() },
	{ "update_hook", function() return db:update_hook(nil) end, t.pack() },
	{ "trace", function() return db:trace(nil) end, t.pack() },
	{ "progress_handler", function() return db:progress_handler(10, nil) end, t.pack() },
	{ "busy_handler", function() return db:busy_handler(nil) end, t.pack() },
	{ "busy_timeout", function() return db:busy_timeout(5) end, t.pack() },
	{ "interrupt", function() return db:interrupt() end, t.pack() },
	{ "close_vm", function() return db:close_vm() end, t.pack() },
	{ "exec", function() return db:exec("insert into t values (1)") end, t.pack(sqlite3.OK) },
	{ "exec failing", function() return db:exec("insert into nowhere values (1)") end, t.pack(sqlite3.ERROR) },
	{ "changes", function() return db:changes() end, t.pack(1) },
	{ "db_filename of memory", function() return db:db_filename("main") end, t.pack("") },
	{ "db_filename of nothing", function() return db:db_filename("nowhere") end, t.pack(nil) },
	{ "load_extension off", function() return db:load_extension() end, t.pack(true) },
	{ "complete", function() return sqlite3.complete("select 1;") end, t.pack(true) },
}
for _, case in ipairs(cases) do
	t.results(t.pack(case[2]()), case[3], case[1])
end

-- prepare answers the statement and the text after it.
local first, tail = db:prepare("select 1; select 2")
assert(first:step() == sqlite3.ROW and tail == " select 2", tail)
first:finalize()
local second, none2 = db:prepare(tail)
assert(second:step() == sqlite3.ROW and second:get_value(0) == 2 and none2 == "")
second:finalize()

-- The trace hook sees a statement with its bound values in place.
local traced
db:trace(function(_, sql) traced = sql end)
local bound = db:prepare("select ?, ?")
bound:bind_values(42, "it's")
bound:step()
assert(traced == "select 42, 'it''s'", traced)
bound:finalize()
db:trace(nil)

-- Failures answer nil, the code and SQLite's message.
local stmt, code, message = db:prepare("selec 1")
assert(stmt == nil and code == sqlite3.ERROR and message:find("syntax error"))
local none, ocode, omessage = sqlite3.open("/nonexistent/folder/x.db")
assert(none == nil and ocode == sqlite3.CANTOPEN and type(omessage) == "string")
-- A missing extension: false and the loader's message.
local loaded, lmessage = db:load_extension("/nonexistent/extension.so")
assert(loaded == false and type(lmessage) == "string" and #lmessage > 0)
-- Loading an extension through SQL stays off.
assert(db:exec("select load_extension('/nonexistent/extension.so')") == sqlite3.ERROR)
assert(db:errmsg():find("not authorized"), db:errmsg())

-- Open flags: a read-only open of a missing file fails, a created file reopened read-only
-- refuses writes, and the file name is the database's.
local path = os.tmpname()
os.remove(path)
local r, rcode = sqlite3.open(path, sqlite3.OPEN_READONLY)
assert(r == nil and rcode == sqlite3.CANTOPEN)
local file = assert(sqlite3.open(path))
assert(file:exec("create table x (a); insert into x values (7)") == sqlite3.OK)
assert(file:db_filename("main") == path, file:db_filename("main"))
file:close()
local readonly = assert(sqlite3.open(path, sqlite3.OPEN_READONLY))
assert(readonly:exec("insert into x values (8)") == sqlite3.READONLY)
for a in readonly:urows("select a from x") do assert(a == 7) end
readonly:close()
os.remove(path)

-- get_ptr and open_ptr: a second object on the same connection; the connection lasts until
-- both are closed, and a handle of a closed connection is refused.
local ptr = db:get_ptr()
assert(type(ptr) == "userdata" and getmetatable(ptr) == nil)
local other = sqlite3.open_ptr(ptr)
assert(other:get_ptr() == ptr)
for n in other:urows("select count(*) from t") do assert(n == 1) end
assert(db:close() == sqlite3.OK)
assert(other:exec("insert into t values (2)") == sqlite3.OK and other:changes() == 1)
assert(other:close() == sqlite3.OK)
local refused = { pcall(sqlite3.open_ptr, ptr) }
assert(not refused[1] and refused[2]:find("not a valid SQLite3 pointer"), tostring(refused[2]))
for _, bad in ipairs({ "ptr", 1, {}, true, db }) do
	assert(not pcall(sqlite3.open_ptr, bad), "open_ptr took a " .. type(bad))
end

-- temp_directory answers the folder before the call.
local before = sqlite3.temp_directory()
assert(sqlite3.temp_directory("/tmp") == before)
assert(sqlite3.temp_directory(nil) == "/tmp")
assert(sqlite3.temp_directory() == nil)

t.done()
