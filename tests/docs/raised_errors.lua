-- raised_errors.lua ROOT: every described function that raises a Lua error of its own says so.
-- A function's body is the code after its description block, up to the end of the function
-- (a line "}" in C++, "end" at the function's indent in Lua); it raises when it calls
-- luaL_error, luaL_argerror or lua_error (C++) or error (Lua), or calls a helper of its own
-- file that does. Its prose must then say what raises ("raises", "Lua error"); an error raised
-- by a helper that every method shares (a closed object's) may be told once, on the block of
-- the class or type instead. Running out of memory is left out: any function can.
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

-- Helpers of the file that raise: "static int Name(" / "local function name(" bodies.
local function raisingHelpers(src, lua)
	local helpers = {}
	for i, l in ipairs(src) do
		local name = lua and l:match("^%s*local%s+function%s+([%w_]+)%s*%(")
			or (not lua and l:match("^[%w_:<>%*&%s]-[%s%*&]([%w_]+)%s*%b()%s*{%s*$"))
		if name and not KEYWORDS[name] then
			local body = bodyAfter(src, i, lua)
			if body and raisesIn(body, lua) then helpers[name] = true end
		end
	end
	return helpers
end

local files = {}
local p = io.popen("cd '" .. root .. "' && find src tests/support/lua -type f \\( -name '*.cpp' -o -name '*.lua' \\) | LC_ALL=C sort")
for f in p:lines() do files[#files + 1] = f end
p:close()

local silent, checked = {}, 0
for _, f in ipairs(files) do
	local lua = f:match("%.lua$") ~= nil
	local mark = lua and "^%s*%-%-%- ?" or "^%s*/// ?"
	local src = lines(root .. "/" .. f)
	local helpers = raisingHelpers(src, lua)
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
		elseif l:match(mark .. "Lua: ") then
			local start, prose = i, {}
			while i <= #src and src[i]:match(mark) do
				local t = src[i]:gsub(mark, "")
				if not t:match("^Lua: ") then prose[#prose + 1] = t end
				i = i + 1
			end
			local body = bodyAfter(src, i, lua)
			if body then
				checked = checked + 1
				local raises = raisesIn(body, lua)
				if not raises then
					for name in pairs(helpers) do
						if body:find("[^%w_]" .. name .. "%s*%(") then raises = name break end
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
print(string.format("raised errors: %d described function(s) read, %d raising without saying so", checked, #silent))
os.exit(#silent == 0 and 0 or 1)
