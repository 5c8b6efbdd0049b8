-- dump_api.lua: writes what a started context publishes to the file named by KOVA_API_DUMP,
-- as a Lua table that scripts/apidoc/apidoc.lua (check-published) compares with the
-- descriptions: every global class, singleton and module with its functions, methods,
-- constants and fields, the engine's preloaded modules, and the methods of the objects the
-- extension modules hand out (from their metatables in the registry).

local T = require("kovatest")

local out = os.getenv("KOVA_API_DUMP")
T.check(out and out ~= "", "KOVA_API_DUMP names the output file")

-- LuaJIT's own globals and modules: not the engine's.
local STANDARD = {}
for name in ([[_G _VERSION assert bit collectgarbage coroutine debug dofile error gcinfo getfenv
	getmetatable io ipairs jit load loadfile loadstring math module newproxy next os package
	pairs pcall print rawequal rawget rawlen rawset require select setfenv setmetatable string
	table tonumber tostring type unpack xpcall arg ffi]]):gmatch("%S+") do
	STANDARD[name] = true
end
local STANDARD_MODULES = { ffi = true, ["jit.profile"] = true, ["jit.util"] = true,
	["string.buffer"] = true, ["table.clear"] = true, ["table.new"] = true }

-- Registry metatables of the extension modules' objects, by the name scripts know them by.
local TYPE_NAMES = { curlT = "curl.easy", ["crypto.evp"] = "crypto.evp.context",
	["crypto.hmac"] = "crypto.hmac.context" }

local dump = {}

local function keysOf(t, seen)
	-- own keys and those reached through a table __index chain
	local keys = {}
	seen = seen or {}
	while type(t) == "table" and not seen[t] do
		seen[t] = true
		for k, v in pairs(t) do
			if type(k) == "string" and keys[k] == nil then keys[k] = v end
		end
		local mt = getmetatable(t)
		t = type(mt) == "table" and rawget(mt, "__index") or nil
	end
	return keys
end

local function isMetamethod(k) return k:sub(1, 2) == "__" end

local function entry(kind, keys, meths, source)
	local e = { kind = kind, fns = {}, consts = {}, fields = {}, source = source }
	for k, v in pairs(keys) do
		if not isMetamethod(k) then
			local tv = type(v)
			if tv == "function" then e.fns[#e.fns + 1] = k
			elseif tv == "number" and v == math.floor(v) then e.consts[#e.consts + 1] = k
			else e.fields[#e.fields + 1] = k end
		end
	end
	if meths then
		e.meths = {}
		for k, v in pairs(meths) do
			if type(v) == "function" and not isMetamethod(k) then e.meths[#e.meths + 1] = k end
		end
		table.sort(e.meths)
	end
	table.sort(e.fns)
	table.sort(e.consts)
	table.sort(e.fields)
	return e
end

local visited = {}

-- LuaSocket's modules and objects come from its Debian package and are described as
-- modules only: their inner tables and socket objects are not listed.
local function isLuaSocket(name)
	local root = name:match("^[^%.]+")
	return root == "socket" or root == "mime" or root == "ltn12"
end

local function addTable(name, t, depth)
	if visited[t] then
		-- a second name for the same table (KOVAProp2D): the same entry
		dump[name] = dump[visited[t]]
		return
	end
	visited[t] = name
	local getInterface = rawget(t, "getInterfaceTable")
	local keys = keysOf(t)
	local kind, meths = "module", nil
	if type(getInterface) == "function" then
		kind = "class"
		local ok, it = pcall(getInterface)
		if ok and type(it) == "table" then meths = keysOf(it) end
	elseif type(keys.getInterfaceTable) == "function" then
		-- a Lua table that lends a class's functions (KOVACamera2D): the class's methods
		kind = "class"
		local ok, it = pcall(keys.getInterfaceTable)
		if ok and type(it) == "table" then meths = keysOf(it) end
	end
	dump[name] = entry(kind, keys, meths)
	-- plain tables inside modules are modules of their own (crypto.evp, kova.ScreenLayer)
	if kind == "module" and depth < 3 and not isLuaSocket(name) then
		for k, v in pairs(keys) do
			if type(k) == "string" and type(v) == "table" and not isMetamethod(k)
				and type(rawget(v, "getInterfaceTable")) ~= "function" then
				addTable(name .. "." .. k, v, depth + 1)
			end
		end
	end
end

local globals = {}
for k in pairs(_G) do
	if type(k) == "string" and not STANDARD[k] then globals[#globals + 1] = k end
end
table.sort(globals)

for _, name in ipairs(globals) do
	local v = rawget(_G, name)
	if type(v) == "table" then
		addTable(name, v, 1)
	elseif type(v) == "userdata" then
		local mt = getmetatable(v)
		if type(mt) == "table" then dump[name] = entry("singleton", keysOf(mt)) end
	elseif type(v) == "function" then
		dump[name] = { kind = "function", fns = {}, consts = {}, fields = {} }
	end
end

-- What the engine adds to Lua's own libraries (the pack module's string.pack and unpack).
local LUAJIT_STRING = {}
for name in ("byte char dump find format gmatch gsub len lower match rep reverse sub upper"):gmatch("%S+") do
	LUAJIT_STRING[name] = true
end
local added = {}
for k, v in pairs(string) do
	if type(k) == "string" and type(v) == "function" and not LUAJIT_STRING[k] then added[k] = v end
end
if next(added) then dump.string = entry("module", added) end

-- Modules scripts require: the engine's preloads.
local preloads = {}
for k in pairs(package.preload) do
	if not STANDARD_MODULES[k] then preloads[#preloads + 1] = k end
end
table.sort(preloads)
for _, name in ipairs(preloads) do
	local ok, m = pcall(require, name)
	if ok and type(m) == "table" and not dump[name] and not visited[m] then
		addTable(name, m, 1)
	end
end

-- The extension modules' objects: make one of each that needs making so its metatable is
-- registered, then read every named metatable with methods.
pcall(function()
	local db = sqlite3.open_memory()
	local stmt = db:prepare("select 1")
	local bk = sqlite3.backup_init(sqlite3.open_memory(), "main", db, "main")
	if bk then bk:finish() end
	stmt:finalize()
	db:close()
end)
pcall(function() local e = curl.new(); if e and e.close then e:close() end end)

for k, v in pairs(debug.getregistry()) do
	-- io's files, LuaSocket's sockets ("tcp{client}") and LuaSQL's objects ("SQLite3
	-- connection") are the libraries' own
	if type(k) == "string" and type(v) == "table" and k ~= "_LOADED" and k ~= "_PRELOAD"
		and k ~= "FILE*" and not k:find("[{ ]") then
		local methods = {}
		local any = false
		local index = rawget(v, "__index")
		local src = type(index) == "table" and index or v
		for mk, mv in pairs(src) do
			if type(mk) == "string" and type(mv) == "function" and not isMetamethod(mk) then
				methods[mk] = mv
				any = true
			end
		end
		if any and rawget(v, "__gc") ~= nil then
			local name = TYPE_NAMES[k] or k
			dump[name] = entry("type", {}, methods)
		end
	end
end

-- write it
local names = {}
for k in pairs(dump) do names[#names + 1] = k end
table.sort(names)
local lines = { "return {" }
local function list(t)
	local q = {}
	for _, s in ipairs(t or {}) do q[#q + 1] = string.format("%q", s) end
	return "{ " .. table.concat(q, ", ") .. " }"
end
for _, name in ipairs(names) do
	local e = dump[name]
	lines[#lines + 1] = string.format("\t[%q] = { kind = %q, fns = %s, consts = %s, fields = %s%s%s },",
		name, e.kind, list(e.fns), list(e.consts), list(e.fields),
		e.meths and (", meths = " .. list(e.meths)) or "", "")
end
lines[#lines + 1] = "}"
local f = assert(io.open(out, "w"))
f:write(table.concat(lines, "\n"), "\n")
f:close()

T.done()
