-- lsqlite3_names.lua: every name of the lsqlite3 0.9.5 API is there, the older names answer
-- as the names they stand for, and the constants carry SQLite's values.

local function checkNames(object, what, names)
	for name in names:gmatch("%S+") do
		assert(type(object[name]) == "function", what .. " lacks " .. name)
	end
end

checkNames(sqlite3, "sqlite3", "complete lversion open open_memory open_ptr backup_init temp_directory version")
assert(sqlite3.lversion() == "0.9.5" and sqlite3.version():match("^3%.%d+"))

local db = assert(sqlite3.open_memory())
checkNames(db, "db", [[busy_handler busy_timeout changes close close_vm get_ptr commit_hook
	create_aggregate create_collation create_function errcode errmsg error_code error_message exec
	execute interrupt db_filename isopen last_insert_rowid load_extension nrows prepare
	progress_handler rollback_hook rows total_changes trace update_hook urows]])

assert(db:execute("create table t (n integer, s text); insert into t values (1, 'a'), (2, 'b')") == sqlite3.OK)
local stmt = assert(db:prepare("select n, s from t order by n"))
checkNames(stmt, "statement", [[bind bind_blob bind_names bind_parameter_count bind_parameter_name
	bind_values columns finalize get_name get_named_types get_named_values get_names get_type
	get_types get_unames get_utypes get_uvalues get_value get_values isopen last_insert_rowid
	nrows reset rows step urows idata inames itypes data type]])

-- Older names give what the names they stand for give.
assert(stmt:step() == sqlite3.ROW)
local function same(a, b)
	for k, v in pairs(a) do if b[k] ~= v then return false end end
	for k, v in pairs(b) do if a[k] ~= v then return false end end
	return true
end
for _, pair in ipairs({ { "idata", "get_values" }, { "inames", "get_names" }, { "itypes", "get_types" },
		{ "data", "get_named_values" }, { "type", "get_named_types" } }) do
	assert(same(stmt[pair[1]](stmt), stmt[pair[2]](stmt)), pair[1] .. " differs from " .. pair[2])
end
assert(stmt:data().s == "a" and stmt:idata()[1] == 1 and stmt:type().n:lower() == "integer")
stmt:finalize()
db:exec("select 1 where 0")
assert(db:error_code() == db:errcode() and db:error_message() == db:errmsg())

-- Function context names, seen from inside an aggregate.
local contextChecked = false
db:create_aggregate("probe", 1, function(ctx)
	checkNames(ctx, "context", [[aggregate_count get_aggregate_data set_aggregate_data result
		result_null result_number result_double result_int result_text result_blob result_error
		user_data]])
	contextChecked = true
end, function(ctx) ctx:result_int(0) end)
db:exec("select probe(n) from t")
assert(contextChecked)

-- Constants: result codes, value types, open flags and authorizer actions.
local constants = {
	OK = 0, ERROR = 1, INTERNAL = 2, PERM = 3, ABORT = 4, BUSY = 5, LOCKED = 6, NOMEM = 7,
	READONLY = 8, INTERRUPT = 9, IOERR = 10, CORRUPT = 11, NOTFOUND = 12, FULL = 13,
	CANTOPEN = 14, PROTOCOL = 15, EMPTY = 16, SCHEMA = 17, TOOBIG = 18, CONSTRAINT = 19,
	MISMATCH = 20, MISUSE = 21, NOLFS = 22, FORMAT = 24, RANGE = 25, NOTADB = 26,
	ROW = 100, DONE = 101,
	INTEGER = 1, FLOAT = 2, TEXT = 3, BLOB = 4, NULL = 5,
	OPEN_READONLY = 0x1, OPEN_READWRITE = 0x2, OPEN_CREATE = 0x4, OPEN_URI = 0x40,
	OPEN_MEMORY = 0x80, OPEN_NOMUTEX = 0x8000, OPEN_FULLMUTEX = 0x10000,
	OPEN_SHAREDCACHE = 0x20000, OPEN_PRIVATECACHE = 0x40000,
	CREATE_INDEX = 1, CREATE_TABLE = 2, CREATE_TEMP_INDEX = 3, CREATE_TEMP_TABLE = 4,
	CREATE_TEMP_TRIGGER = 5, CREATE_TEMP_VIEW = 6, CREATE_TRIGGER = 7, CREATE_VIEW = 8,
	DELETE = 9, DROP_INDEX = 10, DROP_TABLE = 11, DROP_TEMP_INDEX = 12, DROP_TEMP_TABLE = 13,
	DROP_TEMP_TRIGGER = 14, DROP_TEMP_VIEW = 15, DROP_TRIGGER = 16, DROP_VIEW = 17, INSERT = 18,
	PRAGMA = 19, READ = 20, SELECT = 21, TRANSACTION = 22, UPDATE = 23, ATTACH = 24, DETACH = 25,
	ALTER_TABLE = 26, REINDEX = 27, ANALYZE = 28, CREATE_VTABLE = 29, DROP_VTABLE = 30,
	FUNCTION = 31, SAVEPOINT = 32,
}
for name, value in pairs(constants) do
	assert(sqlite3[name] == value, "sqlite3." .. name .. " is " .. tostring(sqlite3[name]))
end

db:close()
require("kovatest").done()
