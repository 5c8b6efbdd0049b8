-- check_defs.lua: reads the language server's definition files and the luacheck standard that
-- the generator wrote (the folder KOVA_API_DEFS names) and checks them against this started
-- engine, so an editor offers nothing a script cannot do:
--   - every global they declare is a global here, and every name the luacheck standard lists
--     is one, with the fields it lists; a module declared for require (---@meta NAME) loads;
--   - each function is declared with the dot or colon it is really called with: a colon only
--     for methods that take their object (engine methods, Lua functions whose first
--     parameter is self), a dot for class functions, singletons' and modules' functions;
--   - each field and constant exists on every global of its class and of the classes that
--     inherit it, with a value of its basic type (a constant an integer, _VERSION a string),
--     and a field typed with a class (KOVAInputMgr.device) holds an object of it,
--     whose own declared fields (the device's sensors) are there and are all there are;
--   - each default named on a table (KOVAImage.FILTER_LINEAR) exists;
--   - no parameter, field or return is a bare `function`: callbacks and listeners are typed
--     with their arguments;
--   - a class's new() is declared to return an object only where it returns one.

local T = require("kovatest")

local dir = os.getenv("KOVA_API_DEFS")
T.check(dir and dir ~= "", "KOVA_API_DEFS names the definition folder")

local problems = {}
local nearest -- defined with the field checks
local function problem(where, text) problems[#problems + 1] = where .. ": " .. text end

----------------------------------------------------------------
-- Reading the definition files

-- The end (exclusive) of the type expression starting at i: names, arrays, optionals,
-- unions, fun(...) with an optional ": return type" (or ": ...: type"), table<K, V>, string
-- literals.
local function typeEnd(s, i)
	while true do
		if s:sub(i, i) == '"' then
			i = (s:find('"', i + 1, true) or #s) + 1
		elseif s:sub(i, i) == "(" then
			local j = i
			local depth = 0
			repeat
				local c = s:sub(j, j)
				if c == "(" then depth = depth + 1 elseif c == ")" then depth = depth - 1 end
				j = j + 1
			until depth == 0 or j > #s
			i = j
		else
			local id = s:match("^[%a_][%w_%.]*", i)
			if not id then return i end
			i = i + #id
			local open = s:sub(i, i)
			if (id == "fun" and open == "(") or (id == "table" and open == "<") then
				local close = open == "(" and ")" or ">"
				local depth = 0
				repeat
					local c = s:sub(i, i)
					if c == open then depth = depth + 1 elseif c == close then depth = depth - 1 end
					i = i + 1
				until depth == 0 or i > #s
				if id == "fun" and s:sub(i, i) == ":" then
					i = i + 1 + #(s:match("^%s*", i + 1))
					-- variable results: "...: type"
					local dots = s:match("^%.%.%.%s*:%s*", i)
					if dots then i = i + #dots end
					i = typeEnd(s, i)
				end
			end
		end
		while s:sub(i, i + 1) == "[]" or s:sub(i, i) == "?" do
			i = i + (s:sub(i, i) == "?" and 1 or 2)
		end
		if s:sub(i, i) ~= "|" then return i end
		i = i + 1
	end
end

local classes = {}   -- name -> { bases = {...}, fields = { name -> { type, where } }, holder = global path or nil, module = require name or nil }
local holders = {}   -- a holder's name in the files (global path or local) -> class name
local functions = {} -- { holder, sep, name, where, params = { {name, type, default} }, returns = {...} }
local typeTexts = {} -- { text, where }: every type written, for the bare-function check

local files = {}
do
	local p = io.popen("ls " .. dir .. "/kova*.lua 2>/dev/null")
	for f in p:lines() do files[#files + 1] = f end
	p:close()
end
T.check(#files > 1, "the definition files are in " .. dir)

for _, path in ipairs(files) do
	local file = path:match("[^/]*$")
	if file ~= "kova_std.lua" then
		local meta, current, params, returns = nil, nil, {}, {}
		local n = 0
		for line in io.lines(path) do
			n = n + 1
			local where = file .. ":" .. n
			local metaName = line:match("^%-%-%-@meta%s+(%S+)")
			if metaName then meta = metaName end
			local cname, bases = line:match("^%-%-%-@class%s+([%w_%.]+)%s*:?%s*(.*)$")
			if cname then
				current = { name = cname, bases = {}, fields = {}, where = where }
				for b in bases:gmatch("[%w_%.]+") do current.bases[#current.bases + 1] = b end
				classes[cname] = current
			end
			local fname, rest = line:match("^%-%-%-@field%s+([%w_]+)%s+(.*)$")
			if fname and current then
				local ftype = rest:sub(1, typeEnd(rest, 1) - 1)
				current.fields[fname] = { type = ftype, where = where }
				typeTexts[#typeTexts + 1] = { ftype, where }
			end
			local pname, ptext = line:match("^%-%-%-@param%s+([%w_%.]+%??)%s+(.*)$")
			if pname then
				local ptype = ptext:sub(1, typeEnd(ptext, 1) - 1)
				params[#params + 1] = { name = pname, type = ptype, default = ptext:match("%(default ([^)]*)%)") }
				typeTexts[#typeTexts + 1] = { ptype, where }
			end
			local rtext = line:match("^%-%-%-@return%s+(.*)$")
			if rtext then
				local rtype = rtext:sub(1, typeEnd(rtext, 1) - 1)
				returns[#returns + 1] = rtype
				typeTexts[#typeTexts + 1] = { rtype, where }
			end
			local otext = line:match("^%-%-%-@overload%s+(.*)$")
			if otext then typeTexts[#typeTexts + 1] = { otext, where } end
			local global = line:match("^([%a_][%w_%.]*)%s*=%s*{}")
			local localName = line:match("^local%s+([%a_][%w_]*)%s*=%s*{}")
			if (global or localName) and current then
				holders[global or localName] = current.name
				if global then current.holder = global end
				if localName and meta then current.module = meta end
			end
			local holder, sep, name = line:match("^function%s+([%w_%.]+)([%.:])([%w_]+)%(")
			if holder then
				functions[#functions + 1] = { holder = holder, sep = sep, name = name, where = where,
					params = params, returns = returns }
			end
			if not line:match("^%-%-%-") then params, returns = {}, {} end
		end
	end
end

----------------------------------------------------------------
-- The engine's side

local function global(path)
	local v = _G
	for part in path:gmatch("[^%.]+") do
		if type(v) ~= "table" and type(v) ~= "userdata" then return nil end
		v = v[part]
	end
	return v
end

-- The runtime table of a class as the files declare it: its global, or the module require gives.
local function runtimeOf(cls)
	if cls.holder then return global(cls.holder) end
	if cls.module then
		local ok, m = pcall(require, cls.module)
		return ok and m or nil
	end
	return nil
end

-- Lua's own functions, which take no object even when an engine table carries them.
local STANDARD = {}
for _, lib in ipairs({ "coroutine", "string", "table", "math", "os", "io", "debug", "bit", "jit" }) do
	for _, f in pairs(_G[lib] or {}) do
		if type(f) == "function" then STANDARD[f] = lib end
	end
end
for _, name in ipairs({ "print", "pairs", "ipairs", "type", "tostring", "tonumber", "error", "pcall",
	"select", "unpack", "require", "setmetatable", "getmetatable", "rawget", "rawset", "next" }) do
	STANDARD[_G[name]] = "base"
end

local function takesObject(f)
	if STANDARD[f] then return false end
	local info = debug.getinfo(f, "S")
	if info.what == "C" then return true end
	return debug.getlocal(f, 1) == "self"
end

local function isClassTable(t)
	return type(t) == "table" and type(t.getInterfaceTable) == "function"
end

local function lineageNames(v)
	local ok, name = pcall(function() return v:getClassName() end)
	return ok and name or nil
end

-- A class and every class that inherits it, in the files.
local function derived(name)
	local out = {}
	for cname, cls in pairs(classes) do
		local seen, stack = {}, { cname }
		while #stack > 0 do
			local c = table.remove(stack)
			if c == name then out[#out + 1] = cls break end
			if not seen[c] and classes[c] then
				seen[c] = true
				for _, b in ipairs(classes[c].bases) do stack[#stack + 1] = b end
			end
		end
	end
	return out
end

local function isA(objectClass, wanted)
	local seen, stack = {}, { objectClass }
	while #stack > 0 do
		local c = table.remove(stack)
		if c == wanted then return true end
		if not seen[c] and classes[c] then
			seen[c] = true
			for _, b in ipairs(classes[c].bases) do stack[#stack + 1] = b end
		end
	end
	return false
end

----------------------------------------------------------------
-- The checks

-- Globals: every global the files declare, every name (and field) the luacheck standard lists.
for name, cls in pairs(classes) do
	if cls.holder and global(cls.holder) == nil then
		problem(cls.where, cls.holder .. " is declared as a global, but a started engine has no " .. cls.holder)
	end
	if cls.module then
		local ok, err = pcall(require, cls.module)
		if not ok then problem(cls.where, "require(\"" .. cls.module .. "\") fails: " .. tostring(err)) end
	end
end
-- a field the files declare optional (T?) may be nil here
local function optional(cname, field)
	local seen, stack = {}, { cname }
	while #stack > 0 do
		local c = table.remove(stack)
		local cls = classes[c]
		if cls and not seen[c] then
			seen[c] = true
			local f = cls.fields[field]
			if f then return f.type:sub(-1) == "?" end
			for _, b in ipairs(cls.bases) do stack[#stack + 1] = b end
		end
	end
	return false
end
local std = dofile(dir .. "/kova_std.lua")
for name, entry in pairs(std.read_globals) do
	local g = rawget(_G, name)
	if g == nil then
		problem("kova_std.lua", name .. " is listed as a global, but a started engine has none")
	else
		for field in pairs(entry.fields or {}) do
			if g[field] == nil and not optional(holders[name] or name, field) then
				problem("kova_std.lua", name .. "." .. field .. " is listed, but is nil in a started engine")
			end
		end
	end
end

-- Dot or colon.
for _, f in ipairs(functions) do
	local cname = holders[f.holder]
	local cls = cname and classes[cname]
	local t = cls and runtimeOf(cls)
	if t ~= nil then
		local label = f.holder .. f.sep .. f.name
		if f.sep == "." then
			local v = t[f.name]
			if type(v) ~= "function" then
				problem(f.where, label .. " is declared as a function of " .. f.holder .. ", which has no such function")
			end
		else
			local it = isClassTable(t) and t.getInterfaceTable()
			local v = it and it[f.name]
			if not it then
				problem(f.where, label .. " is declared as a method, but " .. f.holder .. " makes no objects: call it with a dot")
			elseif type(v) ~= "function" then
				problem(f.where, label .. " is declared as a method, but its objects have no " .. f.name)
			elseif not takesObject(v) then
				problem(f.where, label .. " is declared with a colon, but takes no object: it is called with a dot")
			end
		end
		-- a class's new(): declared to return an object only where it returns one
		if f.sep == "." and f.name == "new" and isClassTable(t) and #f.returns > 0 and not f.returns[1]:find("?", 1, true) then
			local ok, obj = pcall(t.new)
			if ok and obj == nil then
				problem(f.where, label .. "() is declared to return " .. f.returns[1] .. ", but returns nothing")
			end
		end
	end
	-- defaults named on a table
	for _, p in ipairs(f.params) do
		local d = p.default
		if d and d:match("^[%a_][%w_]*%.[%a_][%w_%.]*$") and global(d) == nil then
			problem(f.where, "the default of " .. p.name .. ", " .. d .. ", is nil in a started engine")
		end
	end
end

-- A value against a type of the files: true or false for the basic types (a union fits when
-- one alternative does), nil when an alternative names a class (checked as an object below).
local BASIC = { number = true, integer = true, string = true, boolean = true, table = true,
	userdata = true, lightuserdata = true, thread = true, ["nil"] = true }
local function fitsBasic(value, ftype)
	local t = ftype:gsub("%?$", "")
	if ftype:sub(-1) == "?" and value == nil then return true end
	local depth, start, alternatives = 0, 1, {}
	for i = 1, #t + 1 do
		local c = t:sub(i, i)
		if c == "(" or c == "<" then depth = depth + 1
		elseif c == ")" or c == ">" then depth = depth - 1
		elseif (c == "|" and depth == 0) or c == "" then
			alternatives[#alternatives + 1] = t:sub(start, i - 1):gsub("^%s+", ""):gsub("%s+$", "")
			start = i + 1
		end
	end
	for _, alt in ipairs(alternatives) do
		alt = alt:gsub("%?$", "")
		if alt == "any" then return true end
		if alt:match("%[%]$") or alt:match("^table<") then
			if type(value) == "table" then return true end
		elseif alt:match("^fun%(") or alt == "function" then
			if type(value) == "function" then return true end
		elseif alt:match('^"') then
			if type(value) == "string" then return true end
		elseif alt == "integer" then
			if type(value) == "number" and value == math.floor(value) then return true end
		elseif alt == "lightuserdata" then
			if type(value) == "userdata" then return true end
		elseif BASIC[alt] then
			if type(value) == alt then return true end
		else
			return nil
		end
	end
	return false
end

-- Fields and constants on the globals that have them; fields typed with a class.
local function checkObjectField(where, owner, fname, value, ftype)
	local base = ftype:gsub("%?$", "")
	if not classes[base] or value == nil then return end
	local objectClass = lineageNames(value)
	-- the engine's class, or a type the files give the object (KOVAInputMgr.device's) on it
	if objectClass and classes[objectClass] and not isA(objectClass, base) and not isA(base, objectClass) then
		problem(where, owner .. "." .. fname .. " is typed " .. base .. " but holds a " .. objectClass)
	end
	-- a type of its own, declared with the fields the engine gives it (the host's device)
	local declared = classes[base].fields
	if next(declared) and not classes[base].holder then
		for sub, f in pairs(declared) do
			local v = value[sub]
			if v == nil then
				problem(f.where, owner .. "." .. fname .. "." .. sub .. " is declared, but is nil in a started engine")
			else
				checkObjectField(f.where, owner .. "." .. fname, sub, v, f.type)
			end
		end
	end
end

-- The class nearest to cname (itself, then its bases, nearest first) that declares a field.
function nearest(cname, field)
	local queue, seen = { cname }, {}
	while #queue > 0 do
		local c = table.remove(queue, 1)
		local cls = classes[c]
		if cls and not seen[c] then
			seen[c] = true
			if cls.fields[field] then return c end
			for _, b in ipairs(cls.bases) do queue[#queue + 1] = b end
		end
	end
	return nil
end

-- the types some field is typed with: their fields are checked on that field's object
local fieldTypes = {}
for _, cls in pairs(classes) do
	for _, f in pairs(cls.fields) do fieldTypes[(f.type:gsub("%?$", ""))] = true end
end

for cname, cls in pairs(classes) do
	for fname, f in pairs(cls.fields) do
		local isFunction = f.type:match("^fun%(")
		local holdersOf = {}
		for _, c in ipairs(derived(cname)) do
			local t = runtimeOf(c)
			-- a class nearer to c that declares the field again is checked on its own
			if t ~= nil and nearest(c.name, fname) == cname then
				holdersOf[#holdersOf + 1] = { name = c.holder or c.module, t = t }
			end
		end
		if #holdersOf == 0 and not isFunction and not fieldTypes[cname] then
			problem(f.where, cname .. "." .. fname .. " is declared on a name that no global or module has at run time")
		end
		for _, h in ipairs(holdersOf) do
			local where = isFunction and isClassTable(h.t) and h.t.getInterfaceTable() or h.t
			local v = where[fname]
			if f.type == "nil" then
				-- a base's constant a class table of its own does not lend
				if v ~= nil then problem(f.where, h.name .. "." .. fname .. " is declared nil, but a started engine has it") end
			elseif v == nil then
				if f.type:sub(-1) ~= "?" then
					problem(f.where, h.name .. "." .. fname .. " is declared (on " .. cname .. "), but is nil in a started engine")
				end
			elseif fitsBasic(v, f.type) == false then
				problem(f.where, h.name .. "." .. fname .. " is declared " .. f.type .. ", but is a " .. type(v)
					.. (type(v) == "number" and (" (" .. tostring(v) .. ")") or "") .. " in a started engine")
			else
				checkObjectField(f.where, h.name, fname, v, f.type)
			end
		end
	end
end

-- Typed fields whose object has more than it declares: each sensor of the host's device named.
for cname, cls in pairs(classes) do
	local t = runtimeOf(cls)
	for fname, f in pairs(cls.fields) do
		local base = f.type:gsub("%?$", "")
		local value = t ~= nil and t[fname]
		local declared = classes[base] and not classes[base].holder and classes[base].fields
		if declared and next(declared) and type(value) == "userdata" then
			-- the object's own members (the device's sensors) are in the table behind its
			-- metatable's __index
			local mt = getmetatable(value)
			local own = type(mt) == "table" and rawget(mt, "__index")
			for k, v in pairs(type(own) == "table" and own or {}) do
				if type(k) == "string" and type(v) == "userdata" and not declared[k] then
					problem(f.where, cls.holder .. "." .. fname .. "." .. k .. " exists in a started engine, but " .. base .. " does not declare it")
				end
			end
		end
	end
end

-- Callbacks and listeners typed with their arguments.
for _, tt in ipairs(typeTexts) do
	local text = tt[1]
	if text == "function" or text:find("[:|(]%s*function[%s,)|?%]]") or text:find("[:|(]%s*function$") or text:match("^function[|?]") then
		problem(tt[2], "a bare function type (" .. text .. "): give its arguments, fun(...)")
	end
end

table.sort(problems)
for _, p in ipairs(problems) do print("definition files: " .. p) end
print(string.format("definition files: %d function(s) and %d class(es) read, %d problem(s)", #functions, (function()
	local n = 0
	for _ in pairs(classes) do n = n + 1 end
	return n
end)(), #problems))
T.check(#problems == 0, #problems .. " declaration(s) in the definition files disagree with a started engine")
T.done()
