-- lsqlite3_close.lua: closing a database with statements still open finalizes them, as does
-- collecting it; close_vm finalizes a database's statements (only its row iterators' with
-- temponly).

local db = assert(sqlite3.open_memory())
db:exec("create table t (n integer); insert into t values (1), (2), (3)")

-- close_vm(true) finalizes the statements of row iterators left before their end only.
local kept = db:prepare("select n from t")
local iterator = db:urows("select n from t")
assert(iterator() == 1)
db:close_vm(true)
assert(kept:isopen() and iterator() == nil)
db:close_vm()
assert(not kept:isopen())

-- Statements in every state: fresh, bound, mid-row, done, and one already finalized.
local statements = {}
for i, sql in ipairs({ "select 1", "select ?", "select n from t", "insert into t values (9)", "select 2" }) do
	statements[i] = assert(db:prepare(sql))
end
statements[2]:bind(1, "x")
assert(statements[3]:step() == sqlite3.ROW)
assert(statements[4]:step() == sqlite3.DONE)
statements[5]:finalize()
local rows = db:rows("select n from t")
assert(rows()[1] == 1)
assert(db:close() == sqlite3.OK and not db:isopen())
for i, stmt in ipairs(statements) do
	assert(not stmt:isopen(), "statement " .. i .. " left open")
	assert(stmt:finalize() == sqlite3.OK)
	assert(not pcall(stmt.step, stmt))
end
assert(rows() == nil, "an iterator of a closed database ends")
assert(db:close() == sqlite3.OK, "closing twice is harmless")

-- A file database closed with a statement mid-row lets go of its read lock: another
-- connection can take the file exclusively.
local path = os.tmpname()
local file = assert(sqlite3.open(path))
file:exec("create table x (a); insert into x values (1)")
local writer = assert(sqlite3.open(path))
local open = file:prepare("select a from x")
assert(open:step() == sqlite3.ROW)
assert(writer:exec("begin exclusive") == sqlite3.BUSY, "the reader holds the file")
assert(file:close() == sqlite3.OK)
assert(writer:exec("begin exclusive; insert into x values (2); commit") == sqlite3.OK)
writer:close()
os.remove(path)

-- Collected with its statements: the database and statements go in the same cycles.
do
	local lost = assert(sqlite3.open_memory())
	lost:exec("create table y (a); insert into y values (1)")
	local s = lost:prepare("select a from y")
	s:step()
	lost:prepare("select 1")
end
collectgarbage()
collectgarbage()

require("kovatest").done()
