-- lsqlite3_backup.lua: online backups between two databases: page by page, whole, refused,
-- and a backup whose database closes first.

local function filled(rows)
	local db = assert(sqlite3.open_memory())
	db:exec("create table t (n integer, s text)")
	db:exec("begin")
	local insert = db:prepare("insert into t values (?, ?)")
	for i = 1, rows do
		insert:bind_values(i, string.rep("x", 500))
		insert:step()
		insert:reset()
	end
	insert:finalize()
	db:exec("commit")
	return db
end

local function sum(db)
	for total in db:urows("select sum(n) from t") do return total end
end

-- Page by page: remaining falls to 0 and the copy holds the source's rows.
local source = filled(200)
local target = assert(sqlite3.open_memory())
local backup = assert(sqlite3.backup_init(target, "main", source, "main"))
assert(backup:step(1) == sqlite3.OK)
local pages = backup:pagecount()
assert(pages > 2 and backup:remaining() == pages - 1, pages .. " " .. backup:remaining())
local steps = 1
repeat
	local code = backup:step(5)
	steps = steps + 1
until code == sqlite3.DONE
assert(backup:remaining() == 0 and steps > 2)
assert(backup:finish() == sqlite3.OK)
assert(sum(target) == 200 * 201 / 2)
assert(not pcall(backup.step, backup), "a finished backup refuses to step")
assert(backup:finish() == sqlite3.OK, "finishing twice is harmless")

-- Whole, with no page count, onto a database that had other tables.
local other = assert(sqlite3.open_memory())
other:exec("create table old (a)")
local whole = sqlite3.backup_init(other, "main", filled(3), "main")
assert(whole:step() == sqlite3.DONE and whole:finish() == sqlite3.OK)
assert(sum(other) == 6 and other:exec("select * from old") == sqlite3.ERROR)

-- Refused: no backup, and the target says why.
assert(select("#", sqlite3.backup_init(target, "main", target, "main")) == 0)
assert(target:errcode() == sqlite3.ERROR, target:errcode())
assert(sqlite3.backup_init(target, "nowhere", source, "main") == nil)

-- Closing either database finishes an unfinished backup first.
for _, closeSource in ipairs({ true, false }) do
	local from, to = filled(100), assert(sqlite3.open_memory())
	local open = sqlite3.backup_init(to, "main", from, "main")
	assert(open:step(1) == sqlite3.OK)
	assert((closeSource and from or to):close() == sqlite3.OK)
	assert(not pcall(open.remaining, open))
	assert(open:finish() == sqlite3.OK)
	assert((closeSource and to or from):close() == sqlite3.OK)
end

-- A backup left to the collector keeps its databases until it is collected.
do
	local kept = sqlite3.backup_init(assert(sqlite3.open_memory()), "main", filled(10), "main")
	assert(kept:step(1) == sqlite3.OK)
end
collectgarbage()
collectgarbage()

source:close()
target:close()
other:close()
require("kovatest").done()
