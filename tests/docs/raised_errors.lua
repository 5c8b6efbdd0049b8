-- raised_errors.lua ROOT: every described function that raises a Lua error of its own says so.
-- A function's body is the code after its description block, up to the end of the function
-- (a line "}" in C++, "end" at the function's indent in Lua); it raises when it calls
-- luaL_error, luaL_argerror or lua_error (C++) or error (Lua), or calls a helper that does: one
-- of its own file, or of another C++ file when every function of that name there raises. Its prose must then say what raises ("raises", "Lua error"); an error raised
-- by a helper that every method shares (a closed object's) may be told once, on the block of
-- the class or type instead. Running out of memory is left out: any function can. And every
-- message a description quotes as raised or logged ("raises "invalid digest type"") is a text
-- the code holds (word for word, or as a format such as "invalid type %s").
local root = assert(arg[1], "usage: luajit raised_errors.lua ROOT")

local function lines(path)
	local out = {}
	for l in io.lines(path) do out[#out + 1] = l end
	return out
end

local RAISES_C = { "luaL_error%s*%(", "luaL_argerror%s*%(", "lua_error%s*%(" }
local function raisesIn(text, lua)
	if lua then
		for call in text:gmatch("[^%w_.:]error%s*(%b())") do
			if not call:find("out of memory", 1, true) then return true end
		end
		return false
	end
	for _, p in ipairs(RAISES_C) do
		for at in text:gmatch("()" .. p) do
			local rest = text:sub(at, at + 120)
			if not rest:find("out of memory", 1, true) then return true end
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
		for k = i, #src do
			out[#out + 1] = src[k]
			if src[k]:match("^}") then break end
		end
	end
	return table.concat(out, "\n")
end

local KEYWORDS = { ["if"] = true, ["for"] = true, ["while"] = true, ["switch"] = true, ["catch"] = true }

-- The functions a file defines ("static int Name(" or "Class::Name(" in the first column of
-- C++, "local function name(" in Lua) and whether each raises: name -> true or false.
local function definedFunctions(src, lua)
	local defined = {}
	for i, l in ipairs(src) do
		local name = lua and l:match("^%s*local%s+function%s+([%w_]+)%s*%(")
			or (not lua and l:match("^[%w_][%w_:<>%*&%s,]-[%s%*&:]([%w_]+)%s*%b()[%w%s]*{%s*$"))
		if name and not KEYWORDS[name] then
			local body = bodyAfter(src, i, lua)
			defined[name] = defined[name] or (body ~= nil and raisesIn(body, lua))
		end
	end
	return defined
end

local files, all = {}, {}
local p = io.popen("cd '" .. root .. "' && find src tests/support/lua -type f \\( -name '*.cpp' -o -name '*.h' -o -name '*.lua' \\) | LC_ALL=C sort")
for f in p:lines() do
	all[#all + 1] = f
	if not f:match("%.h$") then files[#files + 1] = f end
end
p:close()

-- What every C++ file defines: a binding may call a helper of another file (a shared argument
-- reader). A name defined in the binding's own file means that definition; a name defined only
-- elsewhere counts as raising when every definition of it raises.
local cppDefined = {} -- name -> { raises = n, quiet = n }
for _, f in ipairs(files) do
	if f:match("%.cpp$") then
		for name, raises in pairs(definedFunctions(lines(root .. "/" .. f), false)) do
			local d = cppDefined[name] or { raises = 0, quiet = 0 }
			if raises then d.raises = d.raises + 1 else d.quiet = d.quiet + 1 end
			cppDefined[name] = d
		end
	end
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

for _, f in ipairs(files) do
	local lua = f:match("%.lua$") ~= nil
	local mark = lua and "^%s*%-%-%- ?" or "^%s*/// ?"
	local src = lines(root .. "/" .. f)
	-- the raising helpers this file's bindings may call: its own, and for C++ those of other files
	local helpers = {}
	local own = definedFunctions(src, lua)
	for name, raises in pairs(own) do if raises then helpers[name] = true end end
	if not lua then
		for name, d in pairs(cppDefined) do
			if own[name] == nil and d.raises > 0 and d.quiet == 0 then helpers[name] = true end
		end
	end
	local i = 1
	local classProse = ""
	while i <= #src do
		local l = src[i]
		if l:match(mark .. "Lua %a+: ") then
			local text = {}
			while i <= #src and src[i]:match(mark) do
				text[#text + 1] = (src[i]:gsub(mark, ""))
				i = i + 1
			end
			classProse = table.concat(text, " ")
			checkMessages(f, i - #text, classProse)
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
				checked = checked + 1
				local raises = raisesIn(body, lua)
				if not raises then
					-- calls after the definition's own line
					local calls = body:match("^[^\n]*\n(.*)$") or ""
					for name in pairs(helpers) do
						if calls:find("[^%w_]" .. name .. "%s*%(") then raises = name break end
					end
				end
				local text = table.concat(prose, " ")
				local told = text:find("[Rr]aise") or text:find("Lua error")
					or (raises ~= true and (classProse:find("[Rr]aise") or classProse:find("Lua error")))
				if raises and not told then
					silent[#silent + 1] = string.format("%s:%d: %s raises an error%s; its description does not say so",
						f, start, src[start]:match("Lua: ([^(]+)"), raises == true and "" or (" (through " .. raises .. ")"))
				end
			end
		else
			i = i + 1
		end
	end
end

for _, s in ipairs(silent) do print(s) end
for _, s in ipairs(false_messages) do print(s) end
print(string.format("raised errors: %d described function(s) read, %d raising without saying so; %d quoted message(s), %d in no code",
	checked, #silent, messages, #false_messages))
os.exit((#silent == 0 and #false_messages == 0) and 0 or 1)
