-- raised_errors.lua ROOT: every described function that raises a Lua error of its own says so.
-- A function's body is the code after its description block, up to the end of the function
-- (a line "}" in C++, "end" at the function's indent in Lua); it raises when it calls
-- luaL_error, luaL_argerror, lua_error, luaL_argcheck or a luaL_check* reader (C++) or error
-- (Lua), or calls a helper that raises, at any depth: one of its own file, or of another C++
-- file when every function of that name there raises. Its prose must then say what raises
-- ("raises", "Lua error"). An error raised by a helper that every described method of the
-- class's block shares (a closed object's) may be told once, on the block of the class or type
-- instead; a raise of the method's own, or through a helper only some methods call, and every
-- raise of a function called with a dot, is told on the function. Running out of memory (and luaL_checkstack's stack overflow) is left
-- out: any function can. And every message a description quotes as raised or logged ("raises
-- "invalid digest type"") is a text the code holds (word for word, or as a format such as
-- "invalid type %s").
local root = assert(arg[1], "usage: luajit raised_errors.lua ROOT")

local function lines(path)
	local out = {}
	for l in io.lines(path) do out[#out + 1] = l end
	return out
end

local RAISES_C = { "luaL_error%s*%(", "luaL_argerror%s*%(", "lua_error%s*%(", "luaL_argcheck%s*%(",
	"luaL_check(%a+)%s*%(" }
local function raisesIn(text, lua)
	if lua then
		for call in text:gmatch("[^%w_.:]error%s*(%b())") do
			if not call:find("out of memory", 1, true) then return true end
		end
		return false
	end
	for _, p in ipairs(RAISES_C) do
		for at, reader in text:gmatch("()" .. p) do
			local rest = text:sub(at, at + 120)
			if reader ~= "stack" and not rest:find("out of memory", 1, true) then return true end
		end
	end
	return false
end

-- The body after line i: C++ to the next "}" in the first column; Lua to the "end" at the
-- indent of the function line.
local function bodyAfter(src, i, lua)
	local first = src[i]
	if not first or first:match("^%s*$") or first:match("^%s*///") or first:match("^%s*%-%-%-") then return nil end
	local out = {}
	if lua then
		if not first:match("function") then return nil end
		local indent = first:match("^(%s*)")
		for k = i, #src do
			out[#out + 1] = src[k]
			if k > i and src[k]:match("^" .. indent .. "end") then break end
		end
	else
		-- a function on one line ("int _rows(lua_State* L) { return RowsOf(L, ...); }") ends there
		local _, opens = first:gsub("{", "")
		local _, closes = first:gsub("}", "")
		if opens > 0 and opens == closes then return first end
		for k = i, #src do
			out[#out + 1] = src[k]
			if src[k]:match("^}") then break end
		end
	end
	return table.concat(out, "\n")
end

local KEYWORDS = { ["if"] = true, ["for"] = true, ["while"] = true, ["switch"] = true, ["catch"] = true }

-- The code of a body that calls: after its first "{" in C++, after its first line in Lua.
local function callsOf(body, lua)
	if lua then return body:match("^[^\n]*\n(.*)$") or "" end
	return body:match("^.-{(.*)$") or ""
end

-- The functions a file defines ("static int Name(" or "Class::Name(" in the first column of
-- C++, "local function name(" in Lua): name -> { direct = raises itself, calls = body after its
-- first line }.
local function definedFunctions(src, lua)
	local defined = {}
	for i, l in ipairs(src) do
		local name = lua and l:match("^%s*local%s+function%s+([%w_]+)%s*%(")
			or (not lua and l:match("^[%w_][%w_:<>%*&%s,]-[%s%*&:]([%w_]+)%s*%b()[%w%s]*{%s*$"))
		if name and not KEYWORDS[name] then
			local body = bodyAfter(src, i, lua)
			local d = defined[name] or { direct = false, calls = {} }
			if body then
				d.direct = d.direct or raisesIn(body, lua)
				d.calls[#d.calls + 1] = callsOf(body, lua)
			end
			defined[name] = d
		end
	end
	return defined
end

-- The names a piece of code calls.
local function calledNames(text)
	local out = {}
	for name in text:gmatch("%f[%w_]([%a_][%w_]*)%s*%(") do out[name] = true end
	return out
end

local files, all = {}, {}
local p = io.popen("cd '" .. root .. "' && find src tests/support/lua -type f \\( -name '*.cpp' -o -name '*.h' -o -name '*.lua' \\) | LC_ALL=C sort")
for f in p:lines() do
	all[#all + 1] = f
	if not f:match("%.h$") then files[#files + 1] = f end
end
p:close()

-- Which helpers raise, at any depth: a function raises when its body raises or it calls a
-- function that raises, one of its own file (that definition), or for C++ a name defined only
-- in other files, every definition of which raises. Settled by repeating until nothing changes.
local defs, raising = {}, {} -- file -> name -> definition; file -> name -> true
local cppFiles = {} -- name -> files of C++ that define it
for _, f in ipairs(files) do
	local lua = f:match("%.lua$") ~= nil
	defs[f] = definedFunctions(lines(root .. "/" .. f), lua)
	raising[f] = {}
	for name, d in pairs(defs[f]) do
		if d.direct then raising[f][name] = true end
		d.called = calledNames(" " .. table.concat(d.calls, "\n"))
		if not lua then
			cppFiles[name] = cppFiles[name] or {}
			table.insert(cppFiles[name], f)
		end
	end
end
-- Functions with a body in a header (inline members such as a particle script's Pack): a call
-- of such a name from another file may mean that one, so it is not taken for a raising helper
-- of another .cpp file.
local inHeaders = {}
for _, f in ipairs(all) do
	if f:match("%.h$") then
		for _, l in ipairs(lines(root .. "/" .. f)) do
			local name = l:match("([%w_]+)%s*%b()[%w%s]*{")
			if name then inHeaders[name] = true end
		end
	end
end
-- Whether a call of name from file f raises.
local function callRaises(f, name)
	if defs[f][name] then return raising[f][name] == true end
	if f:match("%.lua$") or not cppFiles[name] or inHeaders[name] then return false end
	for _, other in ipairs(cppFiles[name]) do
		if not raising[other][name] then return false end
	end
	return true
end
for _ = 1, 50 do
	local changed = false
	for f, names in pairs(defs) do
		for name, d in pairs(names) do
			if not raising[f][name] then
				for called in pairs(d.called) do
					if called ~= name and callRaises(f, called) then
						raising[f][name] = true
						changed = true
						break
					end
				end
			end
		end
	end
	if not changed then break end
end

-- The code without its comment lines, and its string literals that are formats ("invalid
-- type %s"): an error message a description quotes must be in one or the other.
local code, formats = {}, {}
for _, f in ipairs(all) do
	for _, l in ipairs(lines(root .. "/" .. f)) do
		if not l:match("^%s*//") and not l:match("^%s*%-%-") and not l:match("^%s*%*") then
			code[#code + 1] = l
			for lit in l:gmatch('"([^"]*%%[^"]*)"') do
				local fixed = lit:gsub("\\n$", ""):gsub("%%[-+ #0-9.]*[hlzjt]*[diouxXeEfgGcsp]", "")
				if #fixed >= 6 then
					local pattern = lit:gsub("\\n$", ""):gsub("[%^%$%(%)%.%[%]%*%+%-%?]", "%%%0")
						:gsub("%%[-+ #0-9.]*[hlzjt]*[diouxXeEfgGcsp]", ".-")
					formats[#formats + 1] = pattern
				end
			end
		end
	end
end
code = table.concat(code, "\n")

local function inCode(message)
	if code:find(message, 1, true) then return true end
	-- luaL_argerror's "bad argument #n to 'f' (message)": the message is the code's
	local inner = message:match("^bad argument #%d+ %((.*)%)$")
	if inner and code:find(inner, 1, true) then return true end
	for _, pattern in ipairs(formats) do
		if message:find("^" .. pattern .. "$") then return true end
	end
	return false
end

-- The messages a description quotes as raised or logged: a quoted text shortly after "raise",
-- "Lua error" or "logs".
local function quotedMessages(text)
	local out = {}
	for before, message in text:gmatch('([^"]*)"([^"]+)"') do
		local lead = before:sub(-40)
		if lead:find("[Rr]aise") or lead:find("Lua error") or lead:find("logs%s*$") then
			out[#out + 1] = message
		end
	end
	return out
end

local silent, checked, false_messages, messages = {}, 0, {}, 0
local function checkMessages(f, line, text)
	for _, message in ipairs(quotedMessages(text)) do
		messages = messages + 1
		if not inCode(message) then
			false_messages[#false_messages + 1] = string.format("%s:%d: the description quotes \"%s\" as an error or log message, but no code holds that text",
				f, line, message)
		end
	end
end

local function tells(text) return text:find("[Rr]aise") or text:find("Lua error") end

for _, f in ipairs(files) do
	local lua = f:match("%.lua$") ~= nil
	local mark = lua and "^%s*%-%-%- ?" or "^%s*/// ?"
	local src = lines(root .. "/" .. f)
	-- the blocks: each class's prose (a marker line and the full block share a name), and each
	-- described function with the class it belongs to and the raising helpers it calls
	local classProse, described = {}, {}
	local i, class = 1, ""
	while i <= #src do
		local l = src[i]
		if l:match(mark .. "Lua %a+: ") then
			local text = {}
			class = l:gsub(mark, ""):match("^Lua %a+: ([^%s:]+)") or ""
			while i <= #src and src[i]:match(mark) do
				text[#text + 1] = (src[i]:gsub(mark, ""))
				i = i + 1
			end
			classProse[class] = (classProse[class] or "") .. " " .. table.concat(text, " ")
			checkMessages(f, i - #text, table.concat(text, " "))
		elseif l:match(mark .. "Lua: ") then
			local start, prose = i, {}
			while i <= #src and src[i]:match(mark) do
				local t = src[i]:gsub(mark, "")
				if not t:match("^Lua: ") then prose[#prose + 1] = t end
				i = i + 1
			end
			checkMessages(f, start, table.concat(prose, " "))
			local body = bodyAfter(src, i, lua)
			if body then
				local helpers = {}
				for name in pairs(calledNames(callsOf(body, lua))) do
					if callRaises(f, name) then helpers[#helpers + 1] = name end
				end
				table.sort(helpers)
				described[#described + 1] = { start = start, class = class, text = table.concat(prose, " "),
					name = src[start]:match("Lua: [^(]-[:.]([%w_]+)%s*%("),
					method = src[start]:match("Lua: [%w_]+:") ~= nil,
					direct = raisesIn(body, lua), helpers = helpers }
			end
		else
			i = i + 1
		end
	end
	-- the raising helpers every described function of a class reaches (through its own file's
	-- helpers, at any depth), leaving out the functions the class's prose names (its
	-- exceptions: "(except isopen and close)")
	local function reach(names, out)
		for _, h in ipairs(names) do
			if not out[h] then
				out[h] = true
				local d = defs[f][h]
				if d then
					local next = {}
					for c in pairs(d.called) do if c ~= h and callRaises(f, c) then next[#next + 1] = c end end
					reach(next, out)
				end
			end
		end
		return out
	end
	local shared = {}
	for _, d in ipairs(described) do
		local prose = classProse[d.class] or ""
		local excepted = d.name and prose:find("%f[%w_]" .. d.name .. "%f[^%w_]")
		if not excepted and d.method then
			local set = reach(d.helpers, {})
			if shared[d.class] == nil then shared[d.class] = set
			else
				for h in pairs(shared[d.class]) do if not set[h] then shared[d.class][h] = nil end end
			end
		end
	end
	-- a helper whose raises all come from helpers the class shares (a rows helper that checks
	-- the connection) is told by the class too
	local function sharedRaise(h, set, seen)
		if set[h] then return true end
		local d = defs[f][h]
		if not d or d.direct or seen[h] then return false end
		seen[h] = true
		for c in pairs(d.called) do
			if c ~= h and callRaises(f, c) and not sharedRaise(c, set, seen) then return false end
		end
		return true
	end
	for _, d in ipairs(described) do
		checked = checked + 1
		-- what the function's own text must tell: its own raises, and those through helpers
		-- not shared by the whole class (or shared, when the class's prose does not tell them)
		local untold
		if d.direct then untold = "" end
		-- only methods share an object's check: a function called with a dot tells its own raises
		local classTells = d.method and tells(classProse[d.class] or "")
		for _, h in ipairs(d.helpers) do
			if not untold and not (classTells and sharedRaise(h, shared[d.class] or {}, {})) then untold = " (through " .. h .. ")" end
		end
		if untold and not tells(d.text) then
			silent[#silent + 1] = string.format("%s:%d: %s raises an error%s; its description does not say so",
				f, d.start, src[d.start]:match("Lua: ([^(]+)"), untold)
		end
	end
end

for _, s in ipairs(silent) do print(s) end
for _, s in ipairs(false_messages) do print(s) end
print(string.format("raised errors: %d described function(s) read, %d raising without saying so; %d quoted message(s), %d in no code",
	checked, #silent, messages, #false_messages))
os.exit((#silent == 0 and #false_messages == 0) and 0 or 1)
