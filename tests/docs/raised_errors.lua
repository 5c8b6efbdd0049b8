-- raised_errors.lua ROOT: every described function that raises a Lua error of its own tells
-- each raise. A function's body is the code after its description block, up to the end of the
-- function (a line "}" in C++, "end" at the function's indent in Lua); its raises are those
-- of its body (luaL_error, luaL_argerror, luaL_argcheck, a luaL_check* reader and lua_error in
-- C++, error in Lua) and of the helpers it calls, at any depth: one of its own file, or of
-- another C++ file (those every definition of the name raises alike, when several files
-- define it). Its prose must tell each raise: a raise with a fixed message by its words
-- (quoted, or with a format's directives filled in: "attempt to use a released digest object"
-- tells "attempt to use a released %s object"), an argument error also by its kind ("argument
-- error"), and a message made at run time, which no text can quote, by the word "raises" (or
-- "Lua error"). A mere "raises an error" tells no fixed message. A raise through a helper
-- that every described method of the class's block reaches (a closed object's check) may be
-- told once, on the block of the class or type instead; a raise of the method's own, or
-- through a helper only some methods reach, and every raise of a function called with a dot,
-- is told on the function. Running out of memory (and luaL_checkstack's stack overflow) is
-- left out: any function can. And every message a description quotes as raised or logged
-- ("raises "invalid digest type"") is a text the code holds (word for word, or as a format
-- such as "invalid type %s").
local root = assert(arg[1], "usage: luajit raised_errors.lua ROOT")

local function lines(path)
	local out = {}
	for l in io.lines(path) do out[#out + 1] = l end
	return out
end

-- A literal string at position at of text (C or Lua, double or single quotes), unescaped,
-- or nil when none starts there (after blanks).
local function literalAt(text, at)
	at = text:find("[^%s]", at)
	if not at then return nil end
	local quote = text:sub(at, at)
	if quote ~= '"' and quote ~= "'" then return nil end
	local out, i = {}, at + 1
	while i <= #text do
		local c = text:sub(i, i)
		if c == "\\" then
			local n = text:sub(i + 1, i + 1)
			out[#out + 1] = (n == "n" and "\n") or (n == "t" and "\t") or n
			i = i + 2
		elseif c == quote then
			return table.concat(out)
		else
			out[#out + 1] = c
			i = i + 1
		end
	end
	return nil
end

-- A raised message's fixed text, or nil when too little of it is fixed to be told (a bare
-- "%s", a message made elsewhere): its format directives left out must leave 6 characters.
local DIRECTIVE = "%%[-+ #0-9.]*[hlzjt]*[diouxXeEfgGcspq]"
local function fixedMessage(message)
	if not message then return nil end
	message = message:gsub("\n$", "")
	if #message:gsub(DIRECTIVE, "") < 6 then return nil end
	return message
end

-- The raises in a piece of code: one record per raise, { kind = "argument" or "error",
-- message = the fixed text or nil }. A luaL_check* reader raises Lua's own argument error
-- ("number expected, got nil"); lua_error, and error() of a value made at run time, raise a
-- message no description can quote. Running out of memory (and luaL_checkstack's stack
-- overflow) is left out: any function can.
local function raisesIn(text, lua)
	local out = {}
	local function add(kind, message)
		if message and message:find("out of memory", 1, true) then return end
		out[#out + 1] = { kind = kind, message = fixedMessage(message) }
	end
	if lua then
		for args in text:gmatch("[^%w_.:]error%s*(%b())") do
			local inner = args:sub(2, -2)
			local message = literalAt(inner, 1)
			if not message then
				local format = inner:match("^%s*string%.format%s*%((.*)$")
				message = format and literalAt(format, 1)
			end
			if not args:find("out of memory", 1, true) then add("error", message) end
		end
		return out
	end
	-- luaL_error(L, "text", ...) and luaL_argerror(L, n, "text"): the text after the leading arguments
	for args in text:gmatch("luaL_error%s*(%b())") do
		local rest = args:match("^%(%s*[%w_]+%s*,(.*)$")
		add("error", rest and literalAt(rest, 1))
	end
	for args in text:gmatch("luaL_argerror%s*(%b())") do
		local rest = args:match("^%(%s*[%w_]+%s*,[^,]+,(.*)$")
		add("argument", rest and literalAt(rest, 1))
	end
	for args in text:gmatch("luaL_argcheck%s*(%b())") do
		-- the message is the last argument
		local last = args:sub(2, -2):match('.*,%s*(".*")%s*$')
		add("argument", last and literalAt(last, 1))
	end
	for _ in text:gmatch("[^%w_]lua_error%s*%(") do add("error", nil) end
	for reader in text:gmatch("luaL_check(%a+)%s*%(") do
		if reader ~= "stack" then add("argument", nil) end
	end
	return out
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
-- C++, "local function name(" in Lua): name -> { raises = the raises of its own body, calls =
-- body after its first line }.
local function definedFunctions(src, lua)
	local defined = {}
	for i, l in ipairs(src) do
		local name = lua and l:match("^%s*local%s+function%s+([%w_]+)%s*%(")
			or (not lua and l:match("^[%w_][%w_:<>%*&%s,]-[%s%*&:]([%w_]+)%s*%b()[%w%s]*{%s*$"))
		if name and not KEYWORDS[name] then
			local body = bodyAfter(src, i, lua)
			local d = defined[name] or { raises = {}, calls = {} }
			if body then
				for _, r in ipairs(raisesIn(body, lua)) do d.raises[#d.raises + 1] = r end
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
local p = io.popen("cd '" .. root .. "' && find src tests/support/lua -type f \\( -name '*.cpp' -o -name '*.h' -o -name '*.lua' \\) 2>/dev/null | LC_ALL=C sort")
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
		if #d.raises > 0 then raising[f][name] = true end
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

-- The raises each function reaches, at any depth, each kept once with the function whose
-- own body raises it (its origin): file -> name -> key -> record. Settled like raising above.
local reached = {}
local function keyOf(rec) return rec.origin .. "|" .. rec.kind .. "|" .. (rec.message or "") end
-- The raises of a call of name from f: its own file's definition's; or, for a name defined
-- in other files only (which one the call means is not known here), those every definition
-- raises alike, and an error of no known message when they differ.
local function raisesOfCall(f, name)
	if defs[f][name] then return reached[f][name] end
	local files = cppFiles[name] or {}
	if #files == 1 then return reached[files[1]][name] end
	local count, common = {}, {}
	for _, other in ipairs(files) do
		local mine = {}
		for _, rec in pairs(reached[other][name]) do
			local k = rec.kind .. "|" .. (rec.message or "")
			if not mine[k] then
				mine[k] = true
				count[k] = (count[k] or 0) + 1
				common[k] = rec
			end
		end
	end
	local out = {}
	for k, n in pairs(count) do
		if n == #files then out[keyOf(common[k])] = common[k] end
	end
	local unknown = { kind = "error", origin = "?:" .. name }
	out[keyOf(unknown)] = unknown
	return out
end
for f, names in pairs(defs) do
	reached[f] = {}
	for name, d in pairs(names) do
		local own = {}
		for _, r in ipairs(d.raises) do
			local rec = { kind = r.kind, message = r.message, origin = f .. ":" .. name }
			own[keyOf(rec)] = rec
		end
		reached[f][name] = own
	end
end
for _ = 1, 50 do
	local changed = false
	for f, names in pairs(defs) do
		for name, d in pairs(names) do
			local set = reached[f][name]
			for called in pairs(d.called) do
				if called ~= name and callRaises(f, called) then
					for key, rec in pairs(raisesOfCall(f, called)) do
						if not set[key] then
							set[key] = rec
							changed = true
						end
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

-- Whether a text tells a raise: a fixed message by its words (a format's directives match
-- anything: "attempt to use a released digest object" tells "attempt to use a released %s
-- object"); an argument error also by its kind, "argument error"; a message made at run
-- time, which no text can quote, by the word "raise" (or "Lua error").
local function toldBy(text, rec)
	if rec.kind == "argument" and (text:find("argument error", 1, true) or text:find("bad argument", 1, true)) then
		return true
	end
	if not rec.message then return rec.kind == "error" and tells(text) ~= nil end
	if text:find(rec.message, 1, true) then return true end
	local pattern = rec.message:gsub("[%^%$%(%)%.%[%]%*%+%-%?%%]", "%%%0"):gsub("%%%%[-+ #0-9.]*[hlzjt]*[diouxXeEfgGcspq]", ".-")
	return text:find(pattern) ~= nil
end

local function describe(rec)
	if rec.message then return string.format('"%s"', rec.message:gsub("\n", "\\n")) end
	return rec.kind == "argument" and "an argument error" or "an error"
end

for _, f in ipairs(files) do
	local lua = f:match("%.lua$") ~= nil
	local mark = lua and "^%s*%-%-%- ?" or "^%s*/// ?"
	local src = lines(root .. "/" .. f)
	-- the blocks: each class's prose (a marker line and the full block share a name), and each
	-- described function with the class it belongs to and the raises it reaches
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
				-- its own raises (origin: itself), then those of the helpers it calls
				local raises = {}
				for _, r in ipairs(raisesIn(body, lua)) do
					raises[#raises + 1] = { kind = r.kind, message = r.message, origin = "" }
				end
				local names = {}
				for name in pairs(calledNames(callsOf(body, lua))) do
					if callRaises(f, name) then names[#names + 1] = name end
				end
				table.sort(names)
				local seen = {}
				for _, name in ipairs(names) do
					for key, rec in pairs(raisesOfCall(f, name)) do
						if not seen[key] then
							seen[key] = true
							raises[#raises + 1] = { kind = rec.kind, message = rec.message, origin = rec.origin, via = name }
						end
					end
				end
				described[#described + 1] = { start = start, class = class, text = table.concat(prose, " "),
					name = src[start]:match("Lua: [^(]-[:.]([%w_]+)%s*%("),
					method = src[start]:match("Lua: [%w_]+:") ~= nil,
					raises = raises }
			end
		else
			i = i + 1
		end
	end
	-- the helpers whose raises every described method of a class reaches (leaving out the
	-- methods the class's prose names, its exceptions: "(except isopen and close)"): their
	-- raises may be told once, by the class
	local shared = {}
	for _, d in ipairs(described) do
		local prose = classProse[d.class] or ""
		local excepted = d.name and prose:find("%f[%w_]" .. d.name .. "%f[^%w_]")
		if not excepted and d.method then
			local set = {}
			for _, rec in ipairs(d.raises) do
				if rec.origin ~= "" then set[rec.origin] = true end
			end
			if shared[d.class] == nil then shared[d.class] = set
			else
				for origin in pairs(shared[d.class]) do if not set[origin] then shared[d.class][origin] = nil end end
			end
		end
	end
	for _, d in ipairs(described) do
		checked = checked + 1
		-- each raise is told by the function's own text, or, when every method of the class
		-- reaches it and the function is a method (one called with a dot tells its own), by
		-- the class's prose
		local untold = {}
		for _, rec in ipairs(d.raises) do
			local byClass = d.method and rec.origin ~= "" and (shared[d.class] or {})[rec.origin]
			if not toldBy(d.text, rec) and not (byClass and toldBy(classProse[d.class] or "", rec)) then
				local text = describe(rec) .. (rec.via and (" (through " .. rec.via .. ")") or "")
				if not untold[text] then
					untold[text] = true
					untold[#untold + 1] = text
				end
			end
		end
		if #untold > 0 then
			table.sort(untold)
			silent[#silent + 1] = string.format("%s:%d: %s raises %s; its description does not tell it",
				f, d.start, src[d.start]:match("Lua: ([^(]+)"), table.concat(untold, ", "))
		end
	end
end

for _, s in ipairs(silent) do print(s) end
for _, s in ipairs(false_messages) do print(s) end
print(string.format("raised errors: %d described function(s) read, %d with a raise their description does not tell; %d quoted message(s), %d in no code",
	checked, #silent, messages, #false_messages))
os.exit((#silent == 0 and #false_messages == 0) and 0 or 1)
