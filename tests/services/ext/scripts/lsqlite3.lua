-- lsqlite3.lua: the sqlite3 module on an in-memory database: statements, binding, row
-- iterators, exec callbacks, SQL functions, aggregates, collations, hooks and errors.

local function fails(pattern, f, ...)
	local ok, err = pcall(f, ...)
	assert(not ok, "expected an error matching " .. pattern)
	assert(tostring(err):find(pattern, 1, true), "unexpected error: " .. tostring(err))
end

assert(require("lsqlite3") == sqlite3)
assert(sqlite3.OK == 0 and sqlite3.ROW == 100 and sqlite3.DONE == 101)
assert(sqlite3.complete("select 1;") and not sqlite3.complete("select 1"))
assert(sqlite3.version():match("^3%."))

local db = assert(sqlite3.open_memory())
assert(db:isopen())
assert(db:exec("create table t (id integer primary key, name text, score real, data blob)") == sqlite3.OK)

-- Prepared statements and binding.
local insert = assert(db:prepare("insert into t (name, score, data) values (?, ?, ?)"))
assert(insert:bind_parameter_count() == 3)
for _, row in ipairs({ { "ann", 1.5, "\0\1" }, { "bob", 2, nil }, { "cy", nil, "x" } }) do
	assert(insert:bind_values(row[1], row[2], row[3]) == sqlite3.OK)
	assert(insert:step() == sqlite3.DONE)
	assert(insert:reset() == sqlite3.OK)
end
assert(db:last_insert_rowid() == 3 and insert:last_insert_rowid() == 3)
assert(db:changes() == 1 and db:total_changes() == 3)
assert(insert:bind(1, "dee") == sqlite3.OK and insert:bind(2, true) == sqlite3.OK)
assert(insert:bind_blob(3, "b\0b") == sqlite3.OK)
assert(insert:step() == sqlite3.DONE)
assert(insert:finalize() == sqlite3.OK and not insert:isopen())
fails("closed sqlite statement", insert.step, insert)

local named = assert(db:prepare("select name from t where score > :min and id <= $max"))
assert(named:bind_parameter_name(1) == ":min" and named:bind_parameter_name(3) == nil)
assert(named:bind_names({ min = 1, max = 3 }) == sqlite3.OK)
local names = {}
for name in named:urows() do names[#names + 1] = name end
assert(table.concat(names, ",") == "ann,bob")
-- A statement's iterator resets it at the end, so it can run again.
assert(named:step() == sqlite3.ROW and named:get_value(0) == "ann")
named:finalize()

-- Reading the current row: columns count from 0.
local reader = assert(db:prepare("select id, name, score, data from t where id = 1"))
assert(reader:columns() == 4 and reader:step() == sqlite3.ROW)
assert(reader:get_name(1) == "name" and reader:get_type(2):lower() == "real")
assert(reader:get_value(0) == 1 and reader:get_value(3) == "\0\1")
local values = reader:get_values()
assert(values[2] == "ann" and values[3] == 1.5)
local id, name = reader:get_uvalues()
assert(id == 1 and name == "ann")
assert(reader:get_named_values().score == 1.5 and reader:get_named_types().data:lower() == "blob")
assert(table.concat(reader:get_names(), ",") == "id,name,score,data")
assert(select(2, reader:get_utypes()):lower() == "text")
fails("column index out of range", reader.get_value, reader, 4)
assert(reader:step() == sqlite3.DONE)
reader:finalize()

-- Database iterators.
local rows = {}
for row in db:rows("select id, name from t order by id") do rows[#rows + 1] = row[1] .. row[2] end
assert(table.concat(rows, ",") == "1ann,2bob,3cy,4dee")
local scores = {}
for row in db:nrows("select name, score from t where score is not null order by id") do
	scores[#scores + 1] = row.name .. "=" .. row.score
end
assert(table.concat(scores, ",") == "ann=1.5,bob=2,dee=1")
local count = 0
for id, name in db:urows("select id, name from t") do count = count + 1 end
assert(count == 4)
fails("no such table", db.rows, db, "select * from nowhere")

-- exec with a row callback; a non-zero number stops the query.
local seen = {}
assert(db:exec("select id, name from t order by id", function(udata, n, vals, cols)
	assert(udata == "u" and n == 2 and cols[1] == "id" and cols[2] == "name")
	seen[#seen + 1] = vals[2]
	return #seen == 2 and 1 or 0
end, "u") == sqlite3.ABORT)
assert(table.concat(seen, ",") == "ann,bob")

-- Errors.
local bad, code, message = db:prepare("selec 1")
assert(bad == nil and code == sqlite3.ERROR and message:find("syntax error"), tostring(message))
assert(db:exec("insert into missing values (1)") == sqlite3.ERROR)
assert(db:errcode() == sqlite3.ERROR and db:error_code() == sqlite3.ERROR)
assert(db:errmsg():find("no such table") and db:error_message() == db:errmsg())
fails("nil, boolean, number or string expected", function()
	local s = db:prepare("select ?")
	s:bind(1, {})
end)

-- SQL functions written in Lua.
assert(db:create_function("twice", 1, function(ctx, x) ctx:result(x * 2) end))
assert(db:create_function("greet", -1, function(ctx, ...)
	ctx:result_text(ctx:user_data() .. table.concat({ ... }, " "))
end, "hello "))
assert(db:create_function("broken", 0, function(ctx) ctx:result_error("bad input") end))
local s = db:prepare("select twice(21), twice(0.25), greet('a', 'b')")
assert(s:step() == sqlite3.ROW)
assert(s:get_value(0) == 42 and s:get_value(1) == 0.5 and s:get_value(2) == "hello a b")
s:finalize()
assert(db:exec("select broken()") == sqlite3.ERROR and db:errmsg() == "bad input")

-- An aggregate keeps its data between rows.
assert(db:create_aggregate("joined", 1, function(ctx, value)
	local acc = ctx:get_aggregate_data() or {}
	acc[#acc + 1] = value
	ctx:set_aggregate_data(acc)
end, function(ctx)
	ctx:result(table.concat(ctx:get_aggregate_data() or {}, "+"))
end))
for joined in db:urows("select joined(name) from (select name from t order by id)") do
	assert(joined == "ann+bob+cy+dee", joined)
end

-- A context is valid only during its call.
local kept
db:create_function("keep", 0, function(ctx) kept = ctx; ctx:result_null() end)
db:exec("select keep()")
fails("after its call", kept.result, kept, 1)

-- Collations.
db:create_collation("reverse", function(a, b) return a < b and 1 or a > b and -1 or 0 end)
local ordered = {}
for name in db:urows("select name from t order by name collate reverse") do ordered[#ordered + 1] = name end
assert(table.concat(ordered, ",") == "dee,cy,bob,ann")

-- Hooks.
local updates = {}
db:update_hook(function(udata, op, database, tbl, rowid)
	updates[#updates + 1] = udata .. op .. database .. tbl .. rowid
end, ":")
local commits, rollbacks, traced = 0, 0, {}
db:commit_hook(function() commits = commits + 1 end)
db:rollback_hook(function() rollbacks = rollbacks + 1 end)
db:trace(function(udata, sql) traced[#traced + 1] = sql end)
db:exec("update t set score = 9 where id = 2")
assert(updates[1] == ":" .. sqlite3.UPDATE .. "maint2", updates[1])
assert(commits == 1 and traced[1] == "update t set score = 9 where id = 2")
db:exec("begin; delete from t where id = 4; rollback")
assert(updates[2] == ":" .. sqlite3.DELETE .. "maint4" and rollbacks == 1)
-- A commit hook returning true turns the commit into a rollback.
db:commit_hook(function() return true end)
assert(db:exec("insert into t (name) values ('eve')") == sqlite3.CONSTRAINT)
assert(db:exec("select count(*) from t", function(_, _, vals) assert(vals[1] == "4") return 0 end) == sqlite3.OK)
db:commit_hook(nil)
db:update_hook(nil)
db:trace(nil)
db:rollback_hook(nil)

-- A progress handler returning true interrupts; busy_timeout and busy_handler are accepted.
db:progress_handler(1, function() return true end)
assert(db:exec("select count(*) from t") == sqlite3.INTERRUPT)
db:progress_handler(0, nil)
db:busy_timeout(10)
db:busy_handler(function(udata, tries) return false end)

-- A collation's error stops SQLite's call and surfaces once it returns (the other callbacks'
-- errors are in lsqlite3_callbacks.lua).
db:create_collation("raising", function() error("from collation") end)
fails("from collation", db.exec, db, "select name from t order by name collate raising")
assert(db:exec("select 1") == sqlite3.OK, "the database works on after callback errors")

-- Closing finalizes the statements still open.
local open = db:prepare("select 1")
assert(db:close() == sqlite3.OK and not db:isopen() and not open:isopen())
fails("closed sqlite database", db.exec, db, "select 1")
fails("closed sqlite statement", open.step, open)

-- Closing rolls back an open transaction; an error in the rollback hook is ignored.
local pending = sqlite3.open_memory()
pending:exec("create table x (a); begin; insert into x values (1)")
local rolledBack = false
pending:rollback_hook(function() rolledBack = true error("from rollback") end)
assert(pending:close() == sqlite3.OK and rolledBack and not pending:isopen())

-- A file database that cannot be opened.
local none, ecode, emsg = sqlite3.open("/nonexistent/folder/db.sqlite")
assert(none == nil and ecode == sqlite3.CANTOPEN and type(emsg) == "string")

-- Collected databases and statements close themselves.
for i = 1, 3 do
	local temp = sqlite3.open_memory()
	temp:prepare("select 1")
end
collectgarbage()
collectgarbage()

require("kovatest").done()
