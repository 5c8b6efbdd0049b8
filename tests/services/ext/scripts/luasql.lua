-- luasql.lua: LuaSQL's SQLite 3 driver, opened at start-up, on an in-memory database.

assert(type(luasql) == "table" and type(luasql.sqlite3) == "function")
assert(require("luasql.sqlite3") == luasql)

local env = assert(luasql.sqlite3())
local con = assert(env:connect(":memory:"))
assert(con:execute("create table people (name text, age integer)") == 0)
assert(con:execute("insert into people values ('ann', 31)") == 1)
assert(con:execute("insert into people values ('bob', 42)") == 1)

local cur = assert(con:execute("select name, age from people order by age"))
local rows = {}
local row = cur:fetch({}, "a")
while row do
	rows[#rows + 1] = row.name .. "=" .. row.age
	row = cur:fetch({}, "a")
end
cur:close()
assert(table.concat(rows, ",") == "ann=31,bob=42")

local ok, err = con:execute("select * from missing")
assert(ok == nil and tostring(err):find("no such table"), tostring(err))
assert(con:close())
assert(env:close())

require("kovatest").done()
