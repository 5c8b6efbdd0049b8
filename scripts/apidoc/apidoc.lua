-- apidoc.lua: reads the description blocks of the Lua API beside the bindings (the format is in
-- docs/api-format.md) and makes from them the reference pages, the Lua language server's
-- definition files and the luacheck standard; checks them against what a started context
-- publishes. Plain LuaJIT, no modules: run `luajit scripts/apidoc/apidoc.lua --help`.

local USAGE = [[
usage: luajit scripts/apidoc/apidoc.lua COMMAND [arguments]

  lint [PATH...]          reads every block of src/ and reports, as file:line: message, each
                          block of the given files or folders (default: all) it cannot read;
                          exit status 1 when there is one
  generate [--pages DIR] [--defs DIR]
                          writes the reference pages (default docs/api) and the language
                          server's definition files with the luacheck standard (default
                          build/lua-api); either can be left out with "-"
  check-pages DIR         regenerates the pages into a temporary folder and compares them with
                          DIR (docs/api): exit status 1 on any difference
  check-published DUMP    compares what a started context published (DUMP, written by
                          tests/docs/dump_api.lua) with the descriptions: every published name
                          described, every described name published
  calls OUT               writes OUT, the table of calls the argument- and return-type check
                          makes (arguments, described returns, how each class is made)
  check-defaults          compares each parameter's described default with the literal its
                          C++ binding reads it with: exit status 1 on any difference
  stats [--untold]        counts of described classes, functions and constants, the share
                          of parameters and returns with a text of their own (three words or
                          more) and of optional returns whose text says when they are absent;
                          --untold lists the others, as file:line
  missing DUMP [PREFIX]   lists the published names that have no description, by source area

The root of the source tree is found from this script's path; --root DIR sets another.]]

----------------------------------------------------------------
-- Small helpers

local function trim(s) return (s:gsub("^%s+", ""):gsub("%s+$", "")) end

local function readFile(path)
	local f = io.open(path, "rb")
	if not f then return nil end
	local text = f:read("*a")
	f:close()
	return text
end

local function writeFile(path, text)
	local f = assert(io.open(path, "wb"))
	f:write(text)
	f:close()
end

local function shellQuote(s) return "'" .. s:gsub("'", "'\\''") .. "'" end

local function listFiles(root, path)
	-- Files under a folder of the root (or the file itself), sorted, as paths relative to the
	-- root, for the extensions that hold blocks.
	local out = {}
	local p = io.popen("cd " .. shellQuote(root) .. " && find " .. shellQuote(path) .. " -type f \\( -name '*.cpp' -o -name '*.lua' \\) 2>/dev/null | LC_ALL=C sort")
	for line in p:lines() do out[#out + 1] = line end
	p:close()
	return out
end

local function sortedKeys(t)
	local keys = {}
	for k in pairs(t) do keys[#keys + 1] = k end
	table.sort(keys)
	return keys
end

local function mkdirs(path) os.execute("mkdir -p " .. shellQuote(path)) end

----------------------------------------------------------------
-- Types: the language server's notation, checked against the names described.

local BASIC_TYPES = {
	number = true, integer = true, string = true, boolean = true, table = true, ["function"] = true,
	userdata = true, lightuserdata = true, thread = true, any = true, ["nil"] = true,
	self = true, unknown = true,
}

local AREAS = {
	"Core", "Simulation", "Input", "Graphics", "Scene", "Text", "Particles", "Physics (Box2D)",
	"Physics (Chipmunk)", "Path finding", "Network and data", "Audio", "Platform", "Host",
	"Extension modules",
}
-- Lua's own libraries, which a block may extend (string.pack)
local LUA_LIBRARIES = { string = true, table = true, math = true, io = true, os = true, debug = true,
	coroutine = true, package = true, bit = true, jit = true }

local AREA_SET = {}
for _, a in ipairs(AREAS) do AREA_SET[a] = true end

-- Parses a type expression from s at position i; returns the end position (exclusive) or nil,
-- message. Collects identifiers into names. Stops at a top-level ',', ']', ')', ' =' or end.
local parseType

local function skipSpace(s, i)
	while i <= #s and s:sub(i, i):match("%s") do i = i + 1 end
	return i
end

local parseParams -- forward

local function parsePrimary(s, i, names)
	i = skipSpace(s, i)
	local c = s:sub(i, i)
	if c == "(" then
		local j, err = parseType(s, i + 1, names)
		if not j then return nil, err end
		j = skipSpace(s, j)
		if s:sub(j, j) ~= ")" then return nil, "')' expected in type at column " .. j end
		return j + 1
	elseif c == '"' then
		local j = s:find('"', i + 1, true)
		if not j then return nil, "unterminated string in type" end
		return j + 1
	end
	local id = s:match("^[%a_][%w_%.]*", i)
	if not id then return nil, "type expected at column " .. i .. ": '" .. s:sub(i, i + 15) .. "'" end
	local j = i + #id
	if id == "fun" and s:sub(j, j) == "(" then
		local params, k = parseParams(s, j + 1, ")", names)
		if not params then return nil, k end
		k = skipSpace(s, k)
		if s:sub(k, k) ~= ")" then return nil, "')' expected after fun parameters" end
		k = k + 1
		local m = skipSpace(s, k)
		if s:sub(m, m) == ":" then
			-- returns of a function type: one type (a list would be ambiguous in a parameter list)
			local r, err = parseType(s, m + 1, names)
			if not r then return nil, err end
			k = r
		end
		return k
	elseif id == "table" and s:sub(j, j) == "<" then
		local k, err = parseType(s, j + 1, names)
		if not k then return nil, err end
		k = skipSpace(s, k)
		if s:sub(k, k) ~= "," then return nil, "',' expected in table<K, V>" end
		k, err = parseType(s, k + 1, names)
		if not k then return nil, err end
		k = skipSpace(s, k)
		if s:sub(k, k) ~= ">" then return nil, "'>' expected in table<K, V>" end
		return k + 1
	end
	names[#names + 1] = id
	return j
end

parseType = function(s, i, names)
	while true do
		local j, err = parsePrimary(s, i, names)
		if not j then return nil, err end
		while true do
			if s:sub(j, j + 1) == "[]" then j = j + 2
			elseif s:sub(j, j) == "?" then j = j + 1
			else break end
		end
		local k = skipSpace(s, j)
		if s:sub(k, k) == "|" then
			i = k + 1
		else
			return j
		end
	end
end

-- Parameter lists: items separated by commas or by an opening bracket, optional groups in
-- square brackets (nested). Returns a list of {name, type, optional, default} and the position
-- of the closing character (exclusive end), or nil, message.
parseParams = function(s, i, closer, names, optional, out)
	out = out or {}
	i = skipSpace(s, i)
	if s:sub(i, i) == closer then return out, i end
	while true do
		i = skipSpace(s, i)
		local c = s:sub(i, i)
		if c == "[" then
			local _, j = parseParams(s, i + 1, "]", names, true, out)
			if not _ then return nil, j end
			if s:sub(j, j) ~= "]" then return nil, "']' expected at column " .. j end
			i = j + 1
		else
			local name = s:match("^%.%.%.", i) or s:match("^[%a_][%w_]*", i)
			if not name then return nil, "parameter name expected at column " .. i .. ": '" .. s:sub(i, i + 15) .. "'" end
			local j = skipSpace(s, i + #name)
			if s:sub(j, j) ~= ":" then return nil, "':' and a type expected after parameter '" .. name .. "'" end
			local tstart = j + 1
			local k, err = parseType(s, tstart, names)
			if not k then return nil, err .. " (parameter '" .. name .. "')" end
			local p = { name = name, type = trim(s:sub(tstart, k - 1)), optional = optional or false }
			k = skipSpace(s, k)
			if s:sub(k, k) == "=" then
				local d = s:match("^=%s*([^,%]%[]+)", k)
				if not d then return nil, "default expected after '=' for '" .. name .. "'" end
				p.default = trim(d)
				k = k + #s:match("^=%s*[^,%]%[]+", k)
				k = skipSpace(s, k)
			end
			out[#out + 1] = p
			i = k
		end
		i = skipSpace(s, i)
		c = s:sub(i, i)
		if c == closer or (closer == "" and i > #s) then return out, i end
		if c == "," then
			i = i + 1
		elseif c ~= "[" then
			return nil, "',' or '" .. closer .. "' expected at column " .. i .. ": '" .. s:sub(i, i + 15) .. "'"
		end
	end
end

-- Returns: "nil", or comma-separated "name: type" or "type".
local function parseReturns(s, names)
	s = trim(s)
	if s == "nil" then return {} end
	local out = {}
	local i = 1
	while i <= #s do
		i = skipSpace(s, i)
		local name = s:match("^([%a_][%w_]*)%s*:", i)
		local r = { }
		if name and not s:match("^fun%s*%(", i) then
			r.name = name
			i = s:find(":", i, true) + 1
		elseif s:match("^%.%.%.%s*:", i) then
			r.name = "..."
			i = s:find(":", i, true) + 1
		end
		local tstart = i
		local k, err = parseType(s, i, names)
		if not k then return nil, err end
		r.type = trim(s:sub(tstart, k - 1))
		out[#out + 1] = r
		k = skipSpace(s, k)
		if k > #s then break end
		if s:sub(k, k) ~= "," then return nil, "',' expected in returns at: '" .. s:sub(k, k + 15) .. "'" end
		i = k + 1
	end
	return out
end

----------------------------------------------------------------
-- Reading the blocks

local KINDS = { class = true, singleton = true, module = true, type = true }
local KEYWORDS = { Area = true, ["Made by"] = true, Constant = true, Constants = true, Event = true,
	Field = true, Example = true, ["Class table"] = true }

local DB_ROOT = "." -- the root the files' relative paths start from

local function fileBlocks(path)
	-- Consecutive doc-comment lines: "///" in C++, "---" in Lua (not "----" rules).
	local text = readFile(DB_ROOT .. "/" .. path)
	if not text then return {} end
	local lua = path:match("%.lua$")
	local blocks, cur = {}, nil
	local n = 0
	for line in (text .. "\n"):gmatch("([^\n]*)\n") do
		n = n + 1
		local body
		if lua then
			body = line:match("^%s*%-%-%-(.*)$")
			if body and body:match("^%-") then body = nil end
		else
			body = line:match("^%s*///(.*)$")
			if body and body:match("^/") then body = nil end
		end
		if body then
			if body:sub(1, 1) == " " then body = body:sub(2) end
			if not cur then
				cur = { file = path, line = n, lines = {} }
				blocks[#blocks + 1] = cur
			end
			cur.lines[#cur.lines + 1] = { text = body, line = n }
		else
			cur = nil
		end
	end
	return blocks
end


local function newDB()
	return { classes = {}, order = {}, problems = {}, pending = {} }
end

local function problem(db, file, line, msg)
	db.problems[#db.problems + 1] = { file = file, line = line, msg = msg }
end

local function parseClassBlock(db, b, kind, rest)
	local name, bases = rest:match("^([%a_][%w_%.]*)%s*:%s*(.+)$")
	if not name then name = rest:match("^([%a_][%w_%.]*)%s*$") end
	if not name then
		problem(db, b.file, b.line, "class line: 'Lua " .. kind .. ": Name [: Base, ...]' expected")
		return nil
	end
	local cls = { kind = kind, name = name, bases = {}, file = b.file, line = b.line, prose = {},
		consts = {}, constOrder = {}, fields = {}, events = {}, fns = {}, meths = {},
		fnOrder = {}, methOrder = {}, example = {} }
	if bases then
		for base in bases:gmatch("[^,]+") do
			base = trim(base)
			if not base:match("^[%a_][%w_%.]*$") then
				problem(db, b.file, b.line, "base class name expected, got '" .. base .. "'")
			else
				cls.bases[#cls.bases + 1] = base
			end
		end
	end
	local marker = #b.lines == 1
	local inExample = false
	for idx = 2, #b.lines do
		local l = b.lines[idx]
		local t = l.text
		local key, value = t:match("^([%a][%a ]-):%s*(.*)$")
		if inExample and (t:match("^    ") or t == "") then
			cls.example[#cls.example + 1] = t:sub(5)
		elseif key and KEYWORDS[key] then
			inExample = false
			if key == "Area" then
				if not AREA_SET[value] then
					problem(db, b.file, l.line, "unknown area '" .. value .. "' (see docs/api-format.md)")
				end
				cls.area = value
			elseif key == "Made by" then
				cls.madeBy = value
			elseif key == "Class table" then
				if value ~= "own" then
					problem(db, b.file, l.line, "'Class table: own' is the one form")
				end
				cls.ownClassTable = true
			elseif key == "Constant" or key == "Constants" then
				local list, meaning = value:match("^([%u%d_][%w_,%s]-):%s*(.+)$")
				if not list then
					problem(db, l.file or b.file, l.line, "'" .. key .. ": NAME[, NAME...]: meaning' expected")
				else
					for c in list:gmatch("[^,]+") do
						c = trim(c)
						if not c:match("^[%a_][%w_]*$") then
							problem(db, b.file, l.line, "constant name expected, got '" .. c .. "'")
						else
							if cls.consts[c] then problem(db, b.file, l.line, "constant " .. c .. " described twice") end
							cls.consts[c] = { meaning = meaning, group = list, line = l.line }
							cls.constOrder[#cls.constOrder + 1] = c
						end
					end
				end
			elseif key == "Event" then
				local ename, args, meaning = value:match("^([%u%d_]+)%((.-)%)%s*:%s*(.+)$")
				if not ename then
					problem(db, b.file, l.line, "'Event: EVENT_NAME(arg: type, ...): meaning' expected")
				else
					local names = {}
					local params, err = parseParams(args, 1, "", names)
					if not params then
						problem(db, b.file, l.line, "event arguments: " .. err)
						params = {}
					end
					cls.events[ename] = { args = args, params = params, meaning = meaning, line = l.line, typeNames = names }
					if cls.consts[ename] then problem(db, b.file, l.line, "constant " .. ename .. " described twice") end
					cls.consts[ename] = { meaning = meaning, event = true, line = l.line }
					cls.constOrder[#cls.constOrder + 1] = ename
				end
			elseif key == "Field" then
				local fname, ftype, meaning = value:match("^([%a_][%w_]*)%s*:%s*(.-)%s*:%s+(.+)$")
				if not fname then
					problem(db, b.file, l.line, "'Field: NAME: type: meaning' expected")
				else
					local names = {}
					local ok, err = parseType(ftype, 1, names)
					if not ok or skipSpace(ftype, ok) <= #ftype then
						problem(db, b.file, l.line, "field type: " .. (err or ("cannot read '" .. ftype .. "'")))
					end
					cls.fields[fname] = { type = ftype, meaning = meaning, line = l.line, typeNames = names }
					cls.constOrder[#cls.constOrder + 1] = fname
				end
			elseif key == "Example" then
				inExample = true
				if value ~= "" then cls.example[#cls.example + 1] = value end
			end
		elseif t:match("^Lua:") or t:match("^Lua %a+:") then
			problem(db, b.file, l.line, "a 'Lua' line inside a class block: leave an empty line between blocks")
		else
			inExample = false
			cls.prose[#cls.prose + 1] = t
		end
	end
	cls.marker = marker
	return cls
end

local function parseSignature(db, b, l, sig)
	-- name ( params ) -> returns
	local name, rest = sig:match("^([%a_][%w_%.]*[:%.][%a_][%w_]*)%s*%((.*)$")
	if not name then
		name, rest = sig:match("^([%a_][%w_]*)%s*%((.*)$")
		if not name then
			problem(db, b.file, l.line, "signature: 'receiver:method(...)' or 'Name.function(...)' expected")
			return nil
		end
	end
	local names = {}
	local params, j = parseParams(rest, 1, ")", names)
	if not params then
		problem(db, b.file, l.line, "parameters: " .. j)
		return nil
	end
	local after = rest:sub(j + 1)
	local returns = after:match("^%s*%->%s*(.-)%s*$")
	if not returns then
		problem(db, b.file, l.line, "' -> returns' expected after the parameters (nil when there are none)")
		return nil
	end
	if returns:match("%s%s%(") or returns:match("^%(") then
		problem(db, b.file, l.line, "remarks after the returns: put them in the prose")
		return nil
	end
	local rets, err = parseReturns(returns, names)
	if not rets then
		problem(db, b.file, l.line, "returns: " .. err)
		return nil
	end
	local receiver, sep, fname = name:match("^(.*)([:%.])([%a_][%w_]*)$")
	return { name = name, receiver = receiver, sep = sep, fname = fname, params = params,
		returns = rets, text = sig, typeNames = names, line = l.line }
end

local function readBlocks(db, path)
	local current -- the class block methods belong to
	for _, b in ipairs(fileBlocks(path)) do
		local first = b.lines[1].text
		local kind, rest = first:match("^Lua (%a+):%s*(.*)$")
		if kind and KINDS[kind] then
			local cls = parseClassBlock(db, b, kind, rest)
			if cls then
				current = cls
				if not cls.marker then
					local old = db.classes[cls.name]
					if old and not old.marker then
						problem(db, b.file, b.line, cls.name .. " is already described at " .. old.file .. ":" .. old.line)
					else
						db.classes[cls.name] = cls
						db.order[#db.order + 1] = cls.name
					end
				end
			end
		elseif kind then
			problem(db, b.file, b.line, "unknown kind 'Lua " .. kind .. ":' (class, singleton, module or type)")
		elseif first:match("^Lua:") then
			local fn = { file = b.file, line = b.line, sigs = {}, prose = {} }
			local i = 1
			while i <= #b.lines and b.lines[i].text:match("^Lua:") do
				local sig = parseSignature(db, b, b.lines[i], trim(b.lines[i].text:sub(5)))
				if sig then fn.sigs[#fn.sigs + 1] = sig end
				i = i + 1
			end
			-- prose, then "Param:" and "Return:" lines (each may continue on the lines after it)
			fn.paramText, fn.returnText, fn.textLines = {}, {}, {}
			local last
			for k = i, #b.lines do
				local t = b.lines[k].text
				local kw, name, text = t:match("^(%a+):%s*([%a_%.][%w_%.]*)%s*:%s*(.-)%s*$")
				if kw ~= "Param" and kw ~= "Return" then kw = nil end
				if t:match("^Lua:") or t:match("^Lua %a+:") then
					problem(db, b.file, b.lines[k].line, "a 'Lua' line after the prose: a block's signatures come first")
				elseif kw then
					local into = kw == "Param" and fn.paramText or fn.returnText
					if into[name] then
						problem(db, b.file, b.lines[k].line, "'" .. kw .. ": " .. name .. "' is written twice")
					end
					into[name] = text
					fn.textLines[#fn.textLines + 1] = { kw = kw, name = name, line = b.lines[k].line }
					last = { into = into, name = name }
				elseif t:match("^Param:") or t:match("^Return:") then
					problem(db, b.file, b.lines[k].line, "'Param: name: text' or 'Return: name: text' expected")
				elseif last then
					-- a continuation line is indented in the source; one space joins it
					last.into[last.name] = trim(last.into[last.name] .. " " .. trim(t))
				else
					fn.prose[#fn.prose + 1] = t
				end
			end
			if #fn.sigs > 0 then
				fn.current = current and current.name
				db.pending[#db.pending + 1] = fn
			end
		else
			for k = 2, #b.lines do
				local t = b.lines[k].text
				if t:match("^Lua:") or t:match("^Lua %a+:") then
					problem(db, b.file, b.lines[k].line, "a 'Lua' line inside another comment block: start the block with it")
				end
			end
		end
	end
end

local ROOT_OBJECT, ROOT_SINGLETON = "KOVALuaObject", "KOVALuaSingleton"

local fnItems -- a function's parameters or returns, each name once (with the pages)

-- A parameter's or return's text is its own when it has three words or more.
local function words(t)
	local n = 0
	for _ in (t or ""):gmatch("%S+") do n = n + 1 end
	return n
end
local function toldText(t) return words(t) >= 3 end

-- A return that can be absent: marked "T?" or with nil among its alternatives.
local function optionalReturn(it)
	for _, t in ipairs(it.types) do
		if t:match("%?$") then return true end
		-- a nil alternative at the top level (not inside fun(...) or table<...>)
		local top = t:gsub("%b()", ""):gsub("%b<>", "")
		for alt in (top .. "|"):gmatch("%s*([^|]-)%s*|") do
			if alt == "nil" then return true end
		end
	end
	return false
end

-- Its text says when it is absent: it names nil, nothing or absence, and the case: words after
-- that name ("nil when the body is destroyed", "nothing for an unknown name"), or a condition
-- before it in the same clause ("when the file is missing, nil", "the body if found, or nil
-- otherwise"). A formula that names no case ("the body, or nil") does not say when.
local CONDITION = { ["when"] = true, ["if"] = true, ["once"] = true, ["unless"] = true, ["until"] = true,
	["before"] = true, ["after"] = true, ["while"] = true, ["without"] = true, ["on"] = true, ["for"] = true,
	["where"] = true, ["outside"] = true, ["beyond"] = true, ["past"] = true, ["during"] = true }
local NO_CASE = { [""] = true, ["otherwise"] = true, ["instead"] = true, ["then"] = true }
local function saysAbsent(t)
	t = (t or ""):lower()
	for clause in (t .. ";"):gmatch("([^;]*);") do
		for _, word in ipairs({ "nil", "nothing", "absent" }) do
			local at, stop = clause:find("%f[%w]" .. word .. "%w*%f[%W]")
			while at do
				local after = clause:sub(stop + 1):gsub("^[%s,%)]+", ""):gsub("[%.%s]+$", "")
				if not NO_CASE[after] then return true end
				for w in clause:sub(1, at - 1):gmatch("%a+") do
					if CONDITION[w] then return true end
				end
				at, stop = clause:find("%f[%w]" .. word .. "%w*%f[%W]", stop + 1)
			end
		end
	end
	return false
end

-- The implicit root of a class, or nil.
local function implicitRoot(cls)
	if cls.name == ROOT_OBJECT or cls.name == ROOT_SINGLETON then return nil end
	if cls.kind == "class" then return ROOT_OBJECT end
	if cls.kind == "type" and cls.name:match("^KOVA") then return ROOT_OBJECT end
	if cls.kind == "singleton" then return ROOT_SINGLETON end
	return nil
end

local function allBases(cls)
	local out = {}
	for _, b in ipairs(cls.bases) do out[#out + 1] = b end
	local root = implicitRoot(cls)
	if root and #cls.bases == 0 then out[#out + 1] = root end
	return out
end

local function resolve(db)
	-- Functions go to the class their name gives (longest described prefix) or, for
	-- methods, the class block above them.
	for _, fn in ipairs(db.pending) do
		local first = fn.sigs[1]
		local owner, kindOf
		if first.sep == ":" then
			owner = fn.current
			if first.receiver:match("^%u") and db.classes[first.receiver] then owner = first.receiver end
			kindOf = "meths"
			if not owner then
				problem(db, fn.file, fn.line, "method " .. first.name .. " has no class block above it in this file")
			end
		elseif first.receiver:match("^%l[%w_]*$") and not db.classes[first.receiver] and fn.current then
			-- a function the objects carry that takes no object (thread.create): called with a dot
			owner = fn.current
			kindOf = "meths"
			fn.dotCall = true
		else
			local recv = first.receiver
			while recv and recv ~= "" and not db.classes[recv] do
				recv = recv:match("^(.*)%.[^%.]+$")
			end
			if recv and db.classes[recv] and recv == first.receiver then
				owner = recv
			elseif recv and db.classes[recv] then
				problem(db, fn.file, fn.line, first.name .. ": no class or module " .. first.receiver .. " is described")
			else
				problem(db, fn.file, fn.line, first.name .. ": no class or module " .. first.receiver .. " is described")
			end
			kindOf = "fns"
		end
		for k = 2, #fn.sigs do
			if fn.sigs[k].fname ~= first.fname or fn.sigs[k].sep ~= first.sep then
				problem(db, fn.file, fn.sigs[k].line, "an overload names another function: " .. fn.sigs[k].name)
			end
		end
		if #fn.prose == 0 then
			problem(db, fn.file, fn.line, first.name .. ": a sentence or two of prose is missing")
		end
		-- a parameter's or return's text names one of the signatures' parameters or returns
		local known = { Param = {}, Return = {} }
		for _, sig in ipairs(fn.sigs) do
			for _, p in ipairs(sig.params) do known.Param[p.name] = true end
			for _, r in ipairs(sig.returns) do if r.name then known.Return[r.name] = true end end
		end
		local lineOf = { Param = {}, Return = {} }
		for _, tl in ipairs(fn.textLines) do
			lineOf[tl.kw][tl.name] = tl.line
			if not known[tl.kw][tl.name] then
				problem(db, fn.file, tl.line, first.name .. ": '" .. tl.kw .. ": " .. tl.name .. "' names no "
					.. (tl.kw == "Param" and "parameter" or "named return") .. " of its signatures")
			end
		end
		-- every parameter and return has a text of its own, and an optional return's says
		-- when it is absent
		for _, what in ipairs({ "params", "returns" }) do
			local kw = what == "params" and "Param" or "Return"
			local texts = what == "params" and fn.paramText or fn.returnText
			for _, it in ipairs(fnItems(fn, what)) do
				if not toldText(texts[it.name]) then
					problem(db, fn.file, lineOf[kw][it.name] or fn.line, first.name .. ": '" .. kw .. ": " .. it.name
						.. ": text' of three words or more is missing")
				elseif what == "returns" and optionalReturn(it) and not saysAbsent(texts[it.name]) then
					problem(db, fn.file, lineOf[kw][it.name] or fn.line, first.name .. ": the optional return " .. it.name
						.. " does not say when it is absent (nil, nothing or absent, and the case)")
				end
			end
		end
		for _, sig in ipairs(fn.sigs) do
			for _, r in ipairs(sig.returns) do
				if not r.name then
					problem(db, fn.file, sig.line, first.name .. ": a return without a name (name: type) has no text")
				end
			end
		end
		if owner then
			local cls = db.classes[owner]
			fn.owner = owner
			fn.name = first.fname
			fn.method = kindOf == "meths"
			local t = cls[kindOf]
			if t[fn.name] then
				problem(db, fn.file, fn.line, first.name .. " is already described at " .. t[fn.name].file .. ":" .. t[fn.name].line)
			else
				t[fn.name] = fn
				local order = kindOf == "meths" and cls.methOrder or cls.fnOrder
				order[#order + 1] = fn.name
			end
		end
	end
	-- Types and bases name described things.
	local function checkType(names, file, line)
		for _, n in ipairs(names) do
			if not BASIC_TYPES[n] and not db.classes[n] then
				problem(db, file, line, "unknown type '" .. n .. "'")
			end
		end
	end
	for _, name in ipairs(db.order) do
		local cls = db.classes[name]
		for _, b in ipairs(cls.bases) do
			if not db.classes[b] then problem(db, cls.file, cls.line, "base " .. b .. " is not described") end
		end
		if not cls.area then problem(db, cls.file, cls.line, name .. ": 'Area:' is missing") end
		if #cls.prose == 0 then problem(db, cls.file, cls.line, name .. ": a sentence or two of prose is missing") end
		for _, ev in pairs(cls.events) do checkType(ev.typeNames, cls.file, ev.line) end
		for _, f in pairs(cls.fields) do checkType(f.typeNames, cls.file, f.line) end
		for _, t in ipairs({ cls.fns, cls.meths }) do
			for _, fn in pairs(t) do
				for _, sig in ipairs(fn.sigs) do checkType(sig.typeNames, fn.file, sig.line) end
			end
		end
	end
end

local function loadAll(root, extra)
	local db = newDB()
	DB_ROOT = root
	local files = listFiles(root, "src")
	local kt = "tests/support/lua/kovatest.lua"
	if readFile(root .. "/" .. kt) then files[#files + 1] = kt end
	for _, f in ipairs(extra or {}) do files[#files + 1] = f end
	for _, f in ipairs(files) do readBlocks(db, f) end
	resolve(db)
	return db
end

----------------------------------------------------------------
-- Inherited members

local function lineage(db, name, seen, out)
	-- The class and its bases, depth first, nearest first, each once.
	seen = seen or {}
	out = out or {}
	if seen[name] then return out end
	seen[name] = true
	local cls = db.classes[name]
	if not cls then return out end
	out[#out + 1] = cls
	for _, b in ipairs(allBases(cls)) do lineage(db, b, seen, out) end
	return out
end

local function members(db, name)
	-- Every function, method, constant and field a class has, own or inherited: name -> {cls, item}
	local fns, meths, consts, fields = {}, {}, {}, {}
	local top = db.classes[name]
	for i, cls in ipairs(lineage(db, name)) do
		-- "Class table: own": the bases lend their methods only (the root still lends its
		-- class functions)
		local lends = i == 1 or not (top and top.ownClassTable) or cls.name == ROOT_OBJECT or cls.name == ROOT_SINGLETON
		for n, f in pairs(cls.meths) do if not meths[n] then meths[n] = { cls = cls, item = f } end end
		if lends then
			for n, f in pairs(cls.fns) do if not fns[n] then fns[n] = { cls = cls, item = f } end end
			for n, c in pairs(cls.consts) do if not consts[n] then consts[n] = { cls = cls, item = c } end end
			for n, c in pairs(cls.fields) do if not fields[n] then fields[n] = { cls = cls, item = c } end end
		end
	end
	return fns, meths, consts, fields
end

----------------------------------------------------------------
-- Reference pages (Markdown)

local function slug(s) return (s:gsub("[^%w]+", "-"):gsub("^%-+", ""):gsub("%-+$", ""):lower()) end

local function pageName(name) return name .. ".md" end

local function linkType(db, t)
	-- Links the described names in a type expression.
	return (t:gsub("[%a_][%w_%.]*", function(id)
		-- a basic type is never a link, though Lua's string library has a page of its own
		local c = not BASIC_TYPES[id] and db.classes[id]
		if c then return "[" .. id .. "](" .. pageName(id) .. ")" end
		return id
	end))
end

local function sigText(sig)
	return sig.text
end

local function proseText(lines)
	return table.concat(lines, " "):gsub("%s+", " ")
end

-- A page's section of list lines under its heading; nothing when there are none.
local function listSection(out, title, lines)
	if #lines == 0 then return end
	out[#out + 1] = "## " .. title
	out[#out + 1] = ""
	for _, l in ipairs(lines) do out[#out + 1] = l end
	out[#out + 1] = ""
end

-- A function's parameters and named returns over all its signatures, each name once, in the
-- order they first appear: { name, types (in order, each once), default, optional }.
function fnItems(fn, what)
	local list, byName = {}, {}
	for _, sig in ipairs(fn.sigs) do
		for _, it in ipairs(sig[what]) do
			local name = it.name
			if name then
				local e = byName[name]
				if not e then
					e = { name = name, types = {}, seenType = {}, default = it.default, optional = it.optional }
					byName[name] = e
					list[#list + 1] = e
				end
				if not e.seenType[it.type] then
					e.seenType[it.type] = true
					e.types[#e.types + 1] = it.type
				end
			end
		end
	end
	return list
end

local function cell(s) return (s:gsub("|", "\\|")) end

-- The table of a function's parameters or returns under its prose; nothing when it has none.
local function itemTable(db, out, fn, what, texts)
	local items = fnItems(fn, what)
	if #items == 0 then return end
	if what == "params" then
		out[#out + 1] = "| Parameter | Type | Default | Description |"
		out[#out + 1] = "|---|---|---|---|"
	else
		out[#out + 1] = "| Returns | Type | Description |"
		out[#out + 1] = "|---|---|---|"
	end
	for _, it in ipairs(items) do
		local types = {}
		for _, t in ipairs(it.types) do types[#types + 1] = cell(linkType(db, t)) end
		local row = { "`" .. it.name .. "`", table.concat(types, " or ") }
		if what == "params" then
			row[#row + 1] = it.default and ("`" .. cell(it.default) .. "`") or (it.optional and "optional" or "")
		end
		row[#row + 1] = cell(texts[it.name] or "")
		out[#out + 1] = "| " .. table.concat(row, " | ") .. " |"
	end
	out[#out + 1] = ""
end

local function fnMarkdown(db, out, fn)
	out[#out + 1] = "### " .. fn.sigs[1].fname
	out[#out + 1] = ""
	out[#out + 1] = "```lua"
	for _, sig in ipairs(fn.sigs) do out[#out + 1] = sigText(sig) end
	out[#out + 1] = "```"
	out[#out + 1] = ""
	out[#out + 1] = proseText(fn.prose)
	out[#out + 1] = ""
	itemTable(db, out, fn, "params", fn.paramText)
	itemTable(db, out, fn, "returns", fn.returnText)
end

local function classPage(db, cls)
	local out = {}
	out[#out + 1] = "# " .. cls.name
	out[#out + 1] = ""
	local kindText = ({ class = "Class", singleton = "Singleton", module = "Module", type = "Type" })[cls.kind]
	local meta = "*" .. kindText .. "*, " .. (cls.area or "?")
	local bases = allBases(cls)
	if #bases > 0 then
		local links = {}
		for _, b in ipairs(bases) do links[#links + 1] = "[" .. b .. "](" .. pageName(b) .. ")" end
		meta = meta .. ". Bases: " .. table.concat(links, ", ")
	end
	out[#out + 1] = meta .. ". Described in `" .. cls.file .. "`."
	out[#out + 1] = ""
	out[#out + 1] = proseText(cls.prose)
	out[#out + 1] = ""
	if cls.madeBy then
		out[#out + 1] = "Made by: `" .. cls.madeBy .. "`"
		out[#out + 1] = ""
	end
	if #cls.example > 0 then
		out[#out + 1] = "## Example"
		out[#out + 1] = ""
		out[#out + 1] = "```lua"
		for _, l in ipairs(cls.example) do out[#out + 1] = l end
		out[#out + 1] = "```"
		out[#out + 1] = ""
	end
	-- constants, grouped as written
	local constLines, events, fieldLines = {}, {}, {}
	local doneGroup = {}
	for _, n in ipairs(cls.constOrder) do
		local c = cls.consts[n]
		if c and c.event then
			local ev = cls.events[n]
			events[#events + 1] = "- `" .. n .. "(" .. ev.args .. ")`: " .. ev.meaning
		elseif c then
			if not doneGroup[c.group] then
				doneGroup[c.group] = true
				local names = {}
				for g in c.group:gmatch("[^,]+") do names[#names + 1] = "`" .. trim(g) .. "`" end
				constLines[#constLines + 1] = "- " .. table.concat(names, ", ") .. ": " .. c.meaning
			end
		elseif cls.fields[n] then
			local f = cls.fields[n]
			fieldLines[#fieldLines + 1] = "- `" .. n .. "` (" .. linkType(db, f.type) .. "): " .. f.meaning
		end
	end
	listSection(out, "Constants", constLines)
	listSection(out, "Fields", fieldLines)
	listSection(out, "Events", events)
	local fnNames = sortedKeys(cls.fns)
	if #fnNames > 0 then
		out[#out + 1] = "## Functions"
		out[#out + 1] = ""
		for _, n in ipairs(fnNames) do fnMarkdown(db, out, cls.fns[n]) end
	end
	local methNames = sortedKeys(cls.meths)
	if #methNames > 0 then
		out[#out + 1] = "## Methods"
		out[#out + 1] = ""
		for _, n in ipairs(methNames) do fnMarkdown(db, out, cls.meths[n]) end
	end
	-- inherited, by base
	local inherited = {}
	for i, base in ipairs(lineage(db, cls.name)) do
		if i > 1 then
			local names = {}
			for _, n in ipairs(sortedKeys(base.fns)) do names[#names + 1] = "`" .. base.name .. "." .. n .. "`" end
			for _, n in ipairs(sortedKeys(base.meths)) do names[#names + 1] = "`" .. n .. "`" end
			if #names > 0 then
				inherited[#inherited + 1] = "- from [" .. base.name .. "](" .. pageName(base.name) .. "): " .. table.concat(names, ", ")
			end
		end
	end
	listSection(out, "Inherited", inherited)
	return table.concat(out, "\n"):gsub("\n+$", "") .. "\n"
end

-- The described classes by area ("Other" for none), each list in the description's order.
local function classesByArea(db)
	local byArea = {}
	for _, name in ipairs(db.order) do
		local cls = db.classes[name]
		local a = cls.area or "Other"
		byArea[a] = byArea[a] or {}
		table.insert(byArea[a], cls)
	end
	return byArea
end

local function indexPage(db)
	local out = { "# The kova Lua API", "",
		"Generated by `scripts/apidoc/apidoc.lua` from the description blocks beside the bindings",
		"(format: [docs/api-format.md](../api-format.md)); do not edit these pages by hand.", "" }
	local byArea = classesByArea(db)
	local areas = {}
	for _, a in ipairs(AREAS) do areas[#areas + 1] = a end
	if byArea.Other then areas[#areas + 1] = "Other" end
	for _, a in ipairs(areas) do
		local list = byArea[a]
		if list then
			table.sort(list, function(x, y) return x.name < y.name end)
			out[#out + 1] = "## " .. a
			out[#out + 1] = ""
			for _, cls in ipairs(list) do
				local first = proseText(cls.prose):match("^(.-%.)%s") or proseText(cls.prose)
				out[#out + 1] = "- [" .. cls.name .. "](" .. pageName(cls.name) .. ") (" .. cls.kind .. "): " .. first
			end
			out[#out + 1] = ""
		end
	end
	return table.concat(out, "\n"):gsub("\n+$", "") .. "\n"
end

local function generatePages(db, dir)
	mkdirs(dir)
	local files = {}
	for _, name in ipairs(db.order) do
		files[pageName(name)] = classPage(db, db.classes[name])
	end
	files["README.md"] = indexPage(db)
	-- pages of classes no longer described go away
	local p = io.popen("ls " .. shellQuote(dir) .. " 2>/dev/null")
	for f in p:lines() do
		if f:match("%.md$") and not files[f] then os.remove(dir .. "/" .. f) end
	end
	p:close()
	for name, text in pairs(files) do
		if readFile(dir .. "/" .. name) ~= text then writeFile(dir .. "/" .. name, text) end
	end
	return files
end

----------------------------------------------------------------
-- Language server definitions and the luacheck standard

local function luaIdent(name) return (name:gsub("%.", "_")) end

local function lsParam(p, text)
	local n = p.name
	local tail = text and text ~= "" and (" " .. text) or ""
	if n == "..." then return "---@param ... " .. p.type .. tail end
	if n == "end" or n == "function" or n == "repeat" or n == "then" or n == "in" or n == "local" then n = n .. "_" end
	return "---@param " .. n .. (p.optional and "?" or "") .. " " .. p.type .. tail
end

local function paramName(p)
	local n = p.name
	if n == "end" or n == "function" or n == "repeat" or n == "then" or n == "in" or n == "local" then n = n .. "_" end
	return n
end

local function funType(sig, selfType)
	local ps = {}
	if selfType then ps[#ps + 1] = "self: " .. selfType end
	for _, p in ipairs(sig.params) do
		ps[#ps + 1] = paramName(p) .. (p.optional and p.name ~= "..." and "?" or "") .. ": " .. p.type
	end
	-- A variable number of results keeps its name: "...: boolean" (one boolean or more), where
	-- a bare "boolean" would promise exactly one.
	local rs = {}
	for _, r in ipairs(sig.returns) do rs[#rs + 1] = (r.name == "..." and "...: " or "") .. r.type end
	local t = "fun(" .. table.concat(ps, ", ") .. ")"
	if #rs > 0 then t = t .. ": " .. table.concat(rs, ", ") end
	return t
end

local function lsFunction(out, holder, cls, fn, method)
	local prose = proseText(fn.prose)
	out[#out + 1] = "--- " .. prose
	local sig = fn.sigs[1]
	for _, p in ipairs(sig.params) do
		local line = lsParam(p, fn.paramText[p.name])
		if p.default then line = line .. " (default " .. p.default .. ")" end
		out[#out + 1] = line
	end
	for _, r in ipairs(sig.returns) do
		local text = r.name and fn.returnText[r.name]
		out[#out + 1] = "---@return " .. r.type .. (r.name and r.name ~= "..." and (" " .. r.name) or "")
			.. (text and text ~= "" and ((r.name == "..." and " ... " or " ") .. text) or "")
	end
	for k = 2, #fn.sigs do
		out[#out + 1] = "---@overload " .. funType(fn.sigs[k], method and cls.name or nil)
	end
	local names = {}
	for _, p in ipairs(sig.params) do names[#names + 1] = paramName(p) end
	out[#out + 1] = "function " .. holder .. (method and ":" or ".") .. sig.fname .. "(" .. table.concat(names, ", ") .. ") end"
	out[#out + 1] = ""
end

-- The name a module that is no global is loaded by: its `Made by: require("name")`.
local function requireName(cls)
	return cls.kind == "module" and cls.madeBy and cls.madeBy:match('^require%s*%(?%s*"([^"]+)"') or nil
end

-- A class whose new() only logs the no-new message, as its "Made by:" says.
local function hasNoNew(cls)
	return cls.madeBy ~= nil and cls.madeBy:find("new() only logs the no-new message", 1, true) ~= nil
end

-- The type of a listener of the class's events (its own and its bases'): one fun(...) per
-- event, from the arguments its Event line gives.
local function listenerType(db, cls)
	local seen, types = {}, {}
	for _, c in ipairs(lineage(db, cls.name)) do
		for _, n in ipairs(c.constOrder) do
			local ev = c.events[n]
			if ev and not seen["fun(" .. ev.args .. ")"] then
				seen["fun(" .. ev.args .. ")"] = true
				types[#types + 1] = "fun(" .. ev.args .. ")"
			end
		end
	end
	return #types > 0 and table.concat(types, "|") or nil
end

-- A copy of a setListener whose listener is typed with the class's events' arguments.
local function typedListener(fn, ltype)
	local copy = {}
	for k, v in pairs(fn) do copy[k] = v end
	copy.sigs = {}
	for i, sig in ipairs(fn.sigs) do
		local s2 = {}
		for k, v in pairs(sig) do s2[k] = v end
		s2.params = {}
		for j, p in ipairs(sig.params) do
			local p2 = {}
			for k, v in pairs(p) do p2[k] = v end
			if p.name == "listener" then p2.type = ltype end
			s2.params[j] = p2
		end
		copy.sigs[i] = s2
	end
	return copy
end

local function lsClass(db, out, cls)
	local bases = allBases(cls)
	local head = "---@class " .. cls.name
	if #bases > 0 then head = head .. " : " .. table.concat(bases, ", ") end
	out[#out + 1] = "--- " .. proseText(cls.prose)
	out[#out + 1] = head
	for _, n in ipairs(cls.constOrder) do
		local c = cls.consts[n]
		if c then
			out[#out + 1] = "---@field " .. n .. " integer " .. (c.event and ("event: listener(" .. cls.events[n].args .. "); ") or "") .. c.meaning
		elseif cls.fields[n] then
			out[#out + 1] = "---@field " .. n .. " " .. cls.fields[n].type .. " " .. cls.fields[n].meaning
		end
	end
	-- a class table of its own lends nothing of its bases' constants: the language server
	-- would offer them, so they are declared nil here
	if cls.ownClassTable then
		local done = {}
		for i, from in ipairs(lineage(db, cls.name)) do
			if i > 1 and from.name ~= ROOT_OBJECT and from.name ~= ROOT_SINGLETON then
				for _, n in ipairs(sortedKeys(from.consts)) do
					if not done[n] and not cls.consts[n] then
						done[n] = true
						out[#out + 1] = "---@field " .. n .. " nil not on this class's table: read " .. from.name .. "." .. n
					end
				end
			end
		end
	end
	-- functions the objects carry that take no object are fields, called with a dot
	for _, n in ipairs(sortedKeys(cls.meths)) do
		local fn = cls.meths[n]
		if fn.dotCall then
			out[#out + 1] = "---@field " .. n .. " " .. funType(fn.sigs[1]) .. " " .. proseText(fn.prose)
		end
	end
	local holder = cls.name
	local global = not cls.name:find(".", 1, true) and cls.kind ~= "type"
	local required = requireName(cls)
	if required then
		-- a module only require gives: a local that its own file returns
		holder = luaIdent(cls.name)
		out[#out + 1] = "local " .. holder .. " = {}"
	elseif LUA_LIBRARIES[cls.name] then
		-- functions the engine adds to one of Lua's libraries: the library stays the
		-- language server's own, only the functions are declared
		out[#out - 1] = "-- " .. cls.name .. ": functions the engine adds"
		out[#out] = nil
	elseif global then
		out[#out + 1] = cls.name .. " = {}"
	elseif cls.kind == "type" then
		holder = luaIdent(cls.name)
		out[#out + 1] = "local " .. holder .. " = {}"
	else
		out[#out + 1] = cls.name .. " = {}"
	end
	out[#out + 1] = ""
	-- a class's own `new` (inherited from the root) gives an object of the class, unless it
	-- only logs the no-new message
	if cls.kind == "class" and not cls.fns.new then
		local rootNew = db.classes[ROOT_OBJECT] and db.classes[ROOT_OBJECT].fns.new
		out[#out + 1] = "--- " .. (rootNew and proseText(rootNew.prose) or "Makes an object of the class.")
		if not hasNoNew(cls) then out[#out + 1] = "---@return " .. cls.name end
		out[#out + 1] = "function " .. holder .. ".new() end"
		out[#out + 1] = ""
	end
	-- setListener, own or inherited, takes a listener of this class's own events
	local ltype = next(cls.events) and listenerType(db, cls)
	local fns, meths = members(db, cls.name)
	for _, n in ipairs(sortedKeys(cls.fns)) do
		local fn = cls.fns[n]
		if n == "setListener" and ltype then fn = typedListener(fn, ltype) end
		lsFunction(out, holder, cls, fn, false)
	end
	if ltype and not cls.fns.setListener and fns.setListener and fns.setListener.cls.name ~= ROOT_SINGLETON then
		lsFunction(out, holder, cls, typedListener(fns.setListener.item, ltype), false)
	end
	for _, n in ipairs(sortedKeys(cls.meths)) do
		local fn = cls.meths[n]
		if n == "setListener" and ltype then fn = typedListener(fn, ltype) end
		if not fn.dotCall then lsFunction(out, holder, cls, fn, true) end
	end
	if ltype and not cls.meths.setListener and meths.setListener then
		lsFunction(out, holder, cls, typedListener(meths.setListener.item, ltype), true)
	end
	return holder, required
end

local function areaFile(area) return "kova-" .. slug(area) .. ".lua" end

local function generateDefs(db, dir)
	mkdirs(dir)
	local byArea = classesByArea(db)
	local written = {}
	for a, list in pairs(byArea) do
		table.sort(list, function(x, y) return x.name < y.name end)
		local out = { "---@meta", "-- The kova engine's Lua API: " .. a .. ". Generated by apidoc.lua; do not edit.", "" }
		for _, cls in ipairs(list) do
			if requireName(cls) then
				-- a module only require gives: a file of its own, named for require
				local own = { "---@meta " .. requireName(cls), "-- The kova engine's Lua API: require(\"" .. requireName(cls)
					.. "\"). Generated by apidoc.lua; do not edit.", "" }
				local holder = lsClass(db, own, cls)
				own[#own + 1] = "return " .. holder
				local f = "kova-module-" .. slug(cls.name) .. ".lua"
				local ok, err = loadstring(table.concat(own, "\n"), "=" .. f)
				if not ok then error("apidoc: " .. f .. " is not valid Lua: " .. err) end
				writeFile(dir .. "/" .. f, table.concat(own, "\n") .. "\n")
				written[#written + 1] = f
			else
				lsClass(db, out, cls)
			end
		end
		local f = areaFile(a)
		local text = table.concat(out, "\n")
		-- every definition file is valid Lua (the language server reads it as code)
		local ok, err = loadstring(text, "=" .. f)
		if not ok then error("apidoc: " .. f .. " is not valid Lua: " .. err) end
		writeFile(dir .. "/" .. f, text)
		written[#written + 1] = f
	end
	-- luacheck standard: the engine's globals and their fields (functions, constants, fields),
	-- inherited ones included; instance methods are not globals' fields.
	local std = { "-- The kova engine's globals for luacheck: `luacheck --std luajit+kova` with",
		"-- `stds.kova = dofile(\"<this file>\")` in .luacheckrc. Generated by apidoc.lua.",
		"return {", "\tread_globals = {" }
	for _, name in ipairs(db.order) do
		local cls = db.classes[name]
		if cls.kind ~= "type" and not name:find(".", 1, true) and not requireName(cls) then
			local fns, _, consts, fields = members(db, name)
			local keys = {}
			for n in pairs(fns) do keys[#keys + 1] = n end
			for n in pairs(consts) do keys[#keys + 1] = n end
			for n in pairs(fields) do keys[#keys + 1] = n end
			-- a module's described sub-modules (kova.ScreenLayer) are fields too
			for _, other in ipairs(db.order) do
				local sub = other:match("^" .. name:gsub("%p", "%%%0") .. "%.([%a_][%w_]*)$")
				if sub and db.classes[other].kind ~= "type" and not requireName(db.classes[other]) then keys[#keys + 1] = sub end
			end
			table.sort(keys)
			local parts = {}
			local last
			for _, k in ipairs(keys) do
				if k ~= last then
					local sub = db.classes[name .. "." .. k]
					if sub and sub.kind ~= "type" then
						local subKeys = {}
						for n in pairs(sub.fns) do subKeys[#subKeys + 1] = string.format("[%q] = {}", n) end
						table.sort(subKeys)
						parts[#parts + 1] = string.format("[%q] = { other_fields = false, fields = { %s } }", k, table.concat(subKeys, ", "))
					elseif fields[k] then
						-- a value field (a string, a table, an object): its own fields and
						-- methods are not the engine's to list
						parts[#parts + 1] = string.format("[%q] = { other_fields = true }", k)
					else
						parts[#parts + 1] = string.format("[%q] = {}", k)
					end
				end
				last = k
			end
			-- no other fields: a misspelt function or constant is a warning (a field a game sets
			-- on a class table is one too; its .luacheckrc can add it)
			std[#std + 1] = string.format("\t\t[%q] = { other_fields = %s, fields = { %s } },", name,
				"false", table.concat(parts, ", "))
		end
	end
	std[#std + 1] = "\t},"
	std[#std + 1] = "}"
	writeFile(dir .. "/kova_std.lua", table.concat(std, "\n") .. "\n")
	written[#written + 1] = "kova_std.lua"
	table.sort(written)
	return written
end

----------------------------------------------------------------
-- Checks against a dump of a started context

local function loadDump(path)
	local chunk, err = loadfile(path)
	if not chunk then error("cannot read the dump " .. path .. ": " .. tostring(err)) end
	return chunk()
end

-- Published names that need no description function by function: LuaSocket's modules other
-- than socket itself (its C core, the protocol clients, mime and ltn12) are described as
-- modules (what they are for).
local MODULE_ONLY = { ["socket.core"] = true, ["socket.ftp"] = true,
	["socket.headers"] = true, ["socket.http"] = true, ["socket.smtp"] = true, ["socket.tp"] = true,
	["socket.url"] = true, ["mime"] = true, ["mime.core"] = true, ["ltn12"] = true }

local function comparePublished(db, dump, report)
	local missing, extra = {}, {}
	local described = {}
	local function miss(what, src) missing[#missing + 1] = what .. (src and ("    [" .. src .. "]") or "") end
	for name, pub in pairs(dump) do
		local cls = db.classes[name]
		if not cls then
			miss(name .. " (" .. (pub.kind or "?") .. ")", pub.source)
		elseif not MODULE_ONLY[name] then
			described[name] = true
			local fns, meths, consts, fields = members(db, name)
			for _, n in ipairs(pub.fns or {}) do
				if not fns[n] and not (db.classes[name .. "." .. n]) then miss(name .. "." .. n .. " (function)", cls.file) end
			end
			for _, n in ipairs(pub.meths or {}) do
				if not meths[n] then miss(name .. ":" .. n .. " (method)", cls.file) end
			end
			for _, n in ipairs(pub.consts or {}) do
				if not consts[n] and not fields[n] then miss(name .. "." .. n .. " (constant)", cls.file) end
			end
			for _, n in ipairs(pub.fields or {}) do
				if not fields[n] and not consts[n] and not db.classes[name .. "." .. n] then miss(name .. "." .. n .. " (field)", cls.file) end
			end
			-- described but not published
			local pf, pm, pc = {}, {}, {}
			for _, n in ipairs(pub.fns or {}) do pf[n] = true end
			for _, n in ipairs(pub.meths or {}) do pm[n] = true end
			for _, n in ipairs(pub.consts or {}) do pc[n] = true end
			for _, n in ipairs(pub.fields or {}) do pc[n] = true end
			for n, f in pairs(fns) do
				if not pf[n] then extra[#extra + 1] = name .. "." .. n .. " (function, " .. f.item.file .. ":" .. f.item.line .. ")" end
			end
			if pub.meths then
				for n, f in pairs(meths) do
					if not pm[n] then extra[#extra + 1] = name .. ":" .. n .. " (method, " .. f.item.file .. ":" .. f.item.line .. ")" end
				end
			end
			for n, c in pairs(consts) do
				if not pc[n] then extra[#extra + 1] = name .. "." .. n .. " (constant, " .. c.cls.file .. ":" .. (c.item.line or 0) .. ")" end
			end
			-- fields are values the host sets when it has them (KOVAEnvironment's
			-- appDisplayName, countryCode...): a described one may be absent on this machine
		end
	end
	-- described classes, singletons and modules that nothing publishes (types are reached
	-- through objects and bases; their members are checked through the classes that have them)
	for _, name in ipairs(db.order) do
		local cls = db.classes[name]
		if cls.kind ~= "type" and not dump[name] and not MODULE_ONLY[name] then
			extra[#extra + 1] = name .. " (" .. cls.kind .. ", " .. cls.file .. ":" .. cls.line .. ")"
		end
	end
	table.sort(missing)
	table.sort(extra)
	return missing, extra
end

----------------------------------------------------------------
-- The call table of the argument-type check

local function sampleValue(t, db)
	-- A Lua expression for a value of type t (the first alternative that can be made), or nil.
	t = trim(t):gsub("%?$", "")
	local first = t:match("^([^|]+)") or t
	first = trim(first)
	if first:match("%[%]$") then return "{}" end
	if first:match("^fun") or first == "function" then return "function() end" end
	if first:match("^table") then return "{}" end
	local simple = {
		number = "1", integer = "1", string = '"a"', boolean = "true", any = "1",
		["nil"] = "nil",
	}
	if simple[first] then return simple[first] end
	if first:match('^"') then return first end
	local cls = db.classes[first]
	if cls then return "OBJ(" .. string.format("%q", first) .. ")" end
	return nil
end

-- The sample arguments of a signature's required parameters, as Lua text, or nil.
local function requiredSamples(db, sig)
	local list = {}
	for _, p in ipairs(sig.params) do
		if p.name ~= "..." and not p.optional then
			local v = sampleValue(p.type, db)
			if not v then return nil end
			list[#list + 1] = v
		end
	end
	return table.concat(list, ", ")
end

-- Arguments a "Made by:" call writes out as values, not names: Lua that compiles, whose names
-- outside strings are true, false, nil or described globals (sqlite3.open_memory()).
local function verbatimArgs(db, given, receiver)
	if not given or trim(given) == "" or given:find("...", 1, true) or not loadstring("return " .. given) then return false end
	local bare = given:gsub('"[^"]*"', '""'):gsub(":[%a_][%w_]*", "") -- method names are the receiver's
	for name in bare:gmatch("[%a_][%w_%.]*") do
		local first = name:match("^[^%.]+")
		if name ~= "true" and name ~= "false" and name ~= "nil" and not db.classes[first] and not db.classes[name]
			and first ~= receiver then
			return false
		end
	end
	return true
end

-- The Lua expressions that make an object the way a class's "Made by:" says: each
-- alternative that is a call of a described function (its required arguments sampled from
-- its description), a method of the one described class that has it, or a published field
-- (KOVAInputMgr.device.touch); ", then r:m(...)" calls m on what the first step made.
local function madeByMakers(db, cls)
	local text = cls.madeBy
	if not text then return {} end
	local function call(step, receiverText)
		step = trim(step:gsub("%s+%b()$", "")) -- a remark in parentheses after the call
		step = step:gsub("^.-such as%s+", "") -- "a field of an input device, such as KOVAInputMgr.device.touch"
		local owner, sep, fname, given = step:match("^([%a_][%w_%.]*)([%.:])([%a_][%w_]*)%((.*)%)$")
		if not owner then
			-- a published field, such as KOVAInputMgr.device.touch
			local path, rest = step:match("^(KOVA[%w_]*%.[%w_%.]+)(.*)$")
			if path and (rest == "" or rest:match("^%s")) then return path end
			-- a field of a module only require gives, such as require("socket").dns
			path = step:match('^(require%s*%(%s*"[^"]+"%s*%)%.[%a_][%w_%.]*)$')
			if path then return path end
			return nil
		end
		local fn, holder
		if sep == "." and db.classes[owner] then
			local fns = members(db, owner)
			fn = fns[fname] and fns[fname].item
			-- a module no global holds is reached through require
			local required = requireName(db.classes[owner])
			holder = required and string.format("require(%q)", required) or owner
		elseif sep == ":" then
			if receiverText then
				-- a method of the object the first step made: the class's own or inherited
				local _, meths = members(db, cls.name)
				fn = meths[fname] and meths[fname].item
				if not fn then return nil end
				holder = receiverText
			else
				-- the class that has the method; of several, the one whose name shares the
				-- longest start with this class's (a Box2D fixture's body is a Box2D body)
				local found, best = nil, -1
				for _, name in ipairs(db.order) do
					if db.classes[name].meths[fname] then
						local n = 0
						while n < #name and name:sub(n + 1, n + 1) == cls.name:sub(n + 1, n + 1) do n = n + 1 end
						if n > best then found, best = name, n end
					end
				end
				if not found then return nil end
				fn = db.classes[found].meths[fname]
				holder = string.format("OBJ(%q)", found)
			end
		else
			return nil
		end
		local args = ""
		local receiverName = sep == ":" and not receiverText and owner:match("^[%a_][%w_]*$") or nil
		if fn and receiverName and given:find("%f[%w_]" .. receiverName .. "[:.]") and verbatimArgs(db, given, receiverName) then
			-- arguments that call the receiver's own methods ("such as world:addRevoluteJoint(
			-- world:addBody(KOVABox2DBody.DYNAMIC, 0, 0), ...)": two bodies of the same world)
			return string.format("(function(%s) return %s:%s(%s) end)(%s)", receiverName, receiverName, fname, given, holder)
		elseif fn and verbatimArgs(db, given) then
			-- arguments written out ("such as db:prepare(\"SELECT 1\")") are used as they stand
			args = given
		elseif fn then
			args = requiredSamples(db, fn.sigs[1])
			if not args then return nil end
		elseif not (sep == "." and fname == "new") then
			return nil
		end
		return holder .. sep .. fname .. "(" .. args .. ")"
	end
	-- the alternatives: split at commas, semicolons and "or" outside parentheses
	local alts, depth, start = {}, 0, 1
	for i = 1, #text + 1 do
		local c = text:sub(i, i)
		if c == "(" then depth = depth + 1 elseif c == ")" then depth = depth - 1
		elseif depth == 0 and (c == "," or c == ";" or c == "") then
			alts[#alts + 1] = text:sub(start, i - 1)
			start = i + 1
		end
	end
	local out = {}
	for _, alt in ipairs(alts) do
		alt = trim(alt:gsub("^or%s+", ""):gsub("^and%s+", ""))
		if alt:match("^then%s") and #out > 0 then
			-- a second step on the object the previous alternative made
			local second = call(trim(alt:sub(6)):gsub("^[%a_][%w_]*:", "o:"), "o")
			if second then
				out[#out] = "local o = " .. out[#out]:match("^return (.*)$") .. "; " .. second .. "; return o"
			end
		else
			local expr = call(trim(alt:gsub("%s+or%s+.*$", "")))
			if expr then out[#out + 1] = "return " .. expr end
		end
	end
	return out
end

local function writeCalls(db, out)
	local lines = { "-- Generated by apidoc.lua calls: each described function with arguments of its types",
		"-- and the types of its described returns; for each class and type, the published classes",
		"-- whose objects stand for it, and how its \"Made by:\" makes one; each class's lineage.",
		"return {", "calls = {" }
	local n = 0
	for _, name in ipairs(db.order) do
		local cls = db.classes[name]
		for _, kind in ipairs({ "fns", "meths" }) do
			for _, fname in ipairs(sortedKeys(cls[kind])) do
				local fn = cls[kind][fname]
				for si, sig in ipairs(fn.sigs) do
					-- the shortest call (required parameters) and the full one (optional ones too)
					local args, full, ok = {}, {}, true
					for _, p in ipairs(sig.params) do
						if p.name ~= "..." then
							local v = sampleValue(p.type, db)
							if not v then ok = false break end
							if not p.optional then args[#args + 1] = v end
							full[#full + 1] = v
						end
					end
					if ok then
						n = n + 1
						local function fnText(list)
							if #list == 0 then return "function() return end" end
							return "function(OBJ) return " .. table.concat(list, ", ") .. " end"
						end
						local rets = {}
						for _, r in ipairs(sig.returns) do
							rets[#rets + 1] = string.format("{ %q, %q }", r.name or "", r.type)
						end
						local varargs, params = false, {}
						for _, p in ipairs(sig.params) do
							if p.name == "..." then varargs = true end
							params[#params + 1] = string.format("{ %q, %q }", p.name, p.type)
						end
						lines[#lines + 1] = string.format("\t{ class = %q, kind = %q, method = %s, dot = %s, name = %q, sig = %d, where = %q, args = %s, full = %s, varargs = %s, params = { %s }, returns = { %s } },",
							name, cls.kind, tostring(kind == "meths"), tostring(fn.dotCall == true), fname, si, fn.file .. ":" .. sig.line,
							fnText(args), fnText(full), tostring(varargs), table.concat(params, ", "), table.concat(rets, ", "))
					end
				end
			end
		end
	end
	lines[#lines + 1] = "},"
	-- makers: a class stands for itself; a type or unpublished base for its described subclasses
	lines[#lines + 1] = "makers = {"
	local subs = {}
	for _, name in ipairs(db.order) do
		local cls = db.classes[name]
		if cls.kind == "class" then
			for _, anc in ipairs(lineage(db, name)) do
				subs[anc.name] = subs[anc.name] or {}
				table.insert(subs[anc.name], name)
			end
		end
	end
	for _, name in ipairs(sortedKeys(subs)) do
		local list = subs[name]
		table.sort(list, function(a, b)
			if a == name then return true elseif b == name then return false end
			return a < b
		end)
		local q = {}
		for _, s2 in ipairs(list) do q[#q + 1] = string.format("%q", s2) end
		lines[#lines + 1] = string.format("\t[%q] = { %s },", name, table.concat(q, ", "))
	end
	lines[#lines + 1] = "},"
	-- constants whose value a text quotes ("KOVABox2DBody.STATIC (0), KINEMATIC (1)", "LIMIT = 8"):
	-- the class that has the constant (the one named before it in the text, else the block's own,
	-- with its bases), the name, the value quoted and where
	lines[#lines + 1] = "quotes = {"
	local function quotesIn(text, className, where)
		local current = className
		-- "NAME (2)" or "NAME = 2", the number whole and alone (not "(2 MB)")
		local found = {}
		for at, prefix, cname, value in text:gmatch("()([%w_%.]-)%.?([A-Z][A-Z0-9_]+)%s*%((%-?%d+)%)") do
			found[#found + 1] = { at, prefix, cname, value }
		end
		for at, prefix, cname, value in text:gmatch("()([%w_%.]-)%.?([A-Z][A-Z0-9_]+)%s*=%s*(%-?%d+)%f[^%w%.]") do
			found[#found + 1] = { at, prefix, cname, value }
		end
		table.sort(found, function(a, b) return a[1] < b[1] end)
		for _, q in ipairs(found) do
			local _, prefix, cname, value = unpack(q)
			if prefix ~= "" and db.classes[prefix] then current = prefix end
			local _, _, consts = members(db, current)
			if consts[cname] then
				lines[#lines + 1] = string.format("\t{ %q, %q, %s, %q },", consts[cname].cls.name, cname, value, where)
			end
		end
	end
	for _, name in ipairs(db.order) do
		local cls = db.classes[name]
		quotesIn(table.concat(cls.prose, " "), name, cls.file .. ":" .. cls.line)
		for _, c in pairs(cls.consts) do quotesIn(c.meaning or "", name, cls.file .. ":" .. c.line) end
		for _, kind in ipairs({ "fns", "meths" }) do
			for _, fname in ipairs(sortedKeys(cls[kind])) do
				local fn = cls[kind][fname]
				local texts = { table.concat(fn.prose, " ") }
				for _, t in pairs(fn.paramText) do texts[#texts + 1] = t end
				for _, t in pairs(fn.returnText) do texts[#texts + 1] = t end
				quotesIn(table.concat(texts, " | "), name, fn.file .. ":" .. fn.line)
			end
		end
	end
	lines[#lines + 1] = "},"
	lines[#lines + 1] = "madeBy = {"
	for _, name in ipairs(db.order) do
		local makers = madeByMakers(db, db.classes[name])
		if #makers > 0 then
			local q = {}
			for _, m in ipairs(makers) do q[#q + 1] = "function(OBJ) " .. m .. " end" end
			lines[#lines + 1] = string.format("\t[%q] = { %s },", name, table.concat(q, ", "))
		end
	end
	lines[#lines + 1] = "},"
	-- what a value of each described name may be: its kind, and for classes and types the
	-- names an object of it answers to (itself and its bases)
	lines[#lines + 1] = "types = {"
	for _, name in ipairs(db.order) do
		local q = {}
		for _, anc in ipairs(lineage(db, name)) do q[#q + 1] = string.format("%q", anc.name) end
		lines[#lines + 1] = string.format("\t[%q] = { kind = %q, lineage = { %s } },", name, db.classes[name].kind, table.concat(q, ", "))
	end
	lines[#lines + 1] = "},"
	lines[#lines + 1] = "}"
	writeFile(out, table.concat(lines, "\n") .. "\n")
	return n
end

----------------------------------------------------------------
-- Commands

local function scriptRoot()
	local here = arg and arg[0] or "scripts/apidoc/apidoc.lua"
	local dir = here:match("^(.*)/[^/]*$") or "."
	return dir .. "/../.."
end

local function main(argv)
	local root = scriptRoot()
	local args = {}
	local i = 1
	while i <= #argv do
		if argv[i] == "--root" then root = argv[i + 1]; i = i + 2
		else args[#args + 1] = argv[i]; i = i + 1 end
	end
	local cmd = args[1]
	if not cmd or cmd == "--help" or cmd == "-h" or cmd == "help" then
		print(USAGE)
		return 0
	end
	if cmd == "lint" then
		local db = loadAll(root)
		local filters = {}
		local function absolute(p)
			local h = io.popen("realpath -m " .. shellQuote(p))
			local r = h:read("*l")
			h:close()
			return r or p
		end
		local absRoot = absolute(root)
		for k = 2, #args do
			-- paths as given, from the current folder, made relative to the root
			local p = absolute(args[k])
			if p:sub(1, #absRoot + 1) == absRoot .. "/" then p = p:sub(#absRoot + 2) end
			filters[#filters + 1] = p
		end
		local function wanted(file)
			if #filters == 0 then return true end
			for _, f in ipairs(filters) do
				f = f:gsub("^%./", "")
				if file == f or file:sub(1, #f + 1) == f .. "/" or f:sub(-#file - 1) == "/" .. file then
					return true
				end
			end
			return false
		end
		local count = 0
		table.sort(db.problems, function(a, b)
			if a.file ~= b.file then return a.file < b.file end
			if a.line ~= b.line then return a.line < b.line end
			return a.msg < b.msg
		end)
		for _, p in ipairs(db.problems) do
			if wanted(p.file) then
				print(p.file .. ":" .. p.line .. ": " .. p.msg)
				count = count + 1
			end
		end
		io.stderr:write(string.format("apidoc lint: %d problem(s)\n", count))
		return count == 0 and 0 or 1
	elseif cmd == "generate" then
		local pages, defs = root .. "/docs/api", root .. "/build/lua-api"
		for k = 2, #args do
			if args[k] == "--pages" then pages = args[k + 1] elseif args[k] == "--defs" then defs = args[k + 1] end
		end
		local db = loadAll(root)
		if pages ~= "-" then generatePages(db, pages) end
		if defs ~= "-" then generateDefs(db, defs) end
		return 0
	elseif cmd == "check-pages" then
		local dir = args[2] or (root .. "/docs/api")
		local db = loadAll(root)
		local tmp = os.tmpname()
		os.remove(tmp)
		mkdirs(tmp)
		generatePages(db, tmp)
		local rc = os.execute("diff -r -u " .. shellQuote(dir) .. " " .. shellQuote(tmp))
		os.execute("rm -rf " .. shellQuote(tmp))
		if rc ~= 0 and rc ~= true then
			io.stderr:write("apidoc: the pages in " .. dir .. " are not what the descriptions make today;\n"
				.. "run `luajit scripts/apidoc/apidoc.lua generate` and commit docs/api\n")
			return 1
		end
		print("apidoc: the pages are up to date")
		return 0
	elseif cmd == "check-published" or cmd == "missing" then
		local db = loadAll(root)
		local dump = loadDump(args[2])
		local missing, extra = comparePublished(db, dump)
		if cmd == "missing" then
			for _, m in ipairs(missing) do print(m) end
			return 0
		end
		for _, m in ipairs(missing) do print("published but not described: " .. m) end
		for _, m in ipairs(extra) do print("described but not published: " .. m) end
		print(string.format("apidoc: %d published name(s) without a description, %d described name(s) not published",
			#missing, #extra))
		return (#missing + #extra == 0) and 0 or 1
	elseif cmd == "check-defaults" then
		-- The default a description gives a parameter ("[x: number = 0]") against the one its C++
		-- binding reads it with (state.GetValue<float>(2, 0.0f), luaL_optnumber(L, 2, 1)): both
		-- written as literals (numbers, true/false, strings) must agree. A default the code
		-- computes, or a description's expression (#s, x), is not compared.
		local db = loadAll(root)
		local sources, wrong, compared = {}, {}, 0
		local function literal(v)
			v = trim(v or "")
			if v == "true" or v == "false" then return v end
			local str = v:match('^"(.*)"$')
			if str then return "s:" .. str end
			local num = v:gsub("[fFuUlL]+$", "")
			num = tonumber(num)
			return num and ("n:" .. num) or nil
		end
		for _, name in ipairs(db.order) do
			local cls = db.classes[name]
			for _, kind in ipairs({ "fns", "meths" }) do
				for _, fname in ipairs(sortedKeys(cls[kind])) do
					local fn = cls[kind][fname]
					local sig = fn.sigs[1]
					if fn.file:match("%.cpp$") and #fn.sigs == 1 then
						sources[fn.file] = sources[fn.file] or (function()
							local t = {}
							for l in (readFile(root .. "/" .. fn.file) or ""):gmatch("([^\n]*)\n") do t[#t + 1] = l end
							return t
						end)()
						local src = sources[fn.file]
						local i = sig.line
						while src[i] and src[i]:match("^%s*///") do i = i + 1 end
						local body = {}
						-- a block followed by a blank line or another block has no body of its own here
						if not src[i] or src[i]:match("^%s*$") then i = #src + 1 end
						local first = src[i] or ""
						local _, opens = first:gsub("{", "")
						local _, closes = first:gsub("}", "")
						while src[i] do
							body[#body + 1] = src[i]
							if src[i]:match("^}") or (opens > 0 and opens == closes) then break end
							i = i + 1
						end
						body = table.concat(body, "\n")
						local shift = (kind == "meths" and not fn.dotCall) and 1 or 0
						local read = {}
						for idx, def in body:gmatch("Get%w*%s*<?[%w_%s%*:]*>?%s*%(%s*(%d+)%s*,%s*([^,%)]+)%)") do
							read[tonumber(idx)] = read[tonumber(idx)] or def
						end
						for idx, def in body:gmatch("luaL_opt%a+%s*%(%s*L%s*,%s*(%d+)%s*,%s*([^,%)]+)%)") do
							read[tonumber(idx)] = read[tonumber(idx)] or def
						end
						for pos, p in ipairs(sig.params) do
							local code = read[pos + shift]
							local told, given = literal(p.default), literal(code)
							if told and given then
								compared = compared + 1
								if told ~= given then
									wrong[#wrong + 1] = string.format("%s:%d: %s: the description gives %s the default %s; the binding reads it with %s",
										fn.file, sig.line, name .. (kind == "meths" and ":" or ".") .. fname, p.name, p.default, trim(code))
								end
							end
						end
					end
				end
			end
		end
		for _, w in ipairs(wrong) do print(w) end
		print(string.format("apidoc check-defaults: %d default(s) compared with the bindings', %d told otherwise", compared, #wrong))
		return #wrong == 0 and 0 or 1
	elseif cmd == "calls" then
		local db = loadAll(root)
		local n = writeCalls(db, args[2])
		print(string.format("apidoc: %d call(s) written to %s", n, args[2]))
		return 0
	elseif cmd == "stats" then
		local db = loadAll(root)
		local classes, fns, consts = 0, 0, 0
		local kinds = {}
		for _, name in ipairs(db.order) do
			local cls = db.classes[name]
			classes = classes + 1
			kinds[cls.kind] = (kinds[cls.kind] or 0) + 1
			for _ in pairs(cls.fns) do fns = fns + 1 end
			for _ in pairs(cls.meths) do fns = fns + 1 end
			for _ in pairs(cls.consts) do consts = consts + 1 end
			for _ in pairs(cls.fields) do consts = consts + 1 end
		end
		print(string.format("classes, singletons, modules and types: %d (%d classes, %d singletons, %d modules, %d types); functions and methods: %d; constants and fields: %d; problems: %d",
			classes, kinds.class or 0, kinds.singleton or 0, kinds.module or 0, kinds.type or 0, fns, consts, #db.problems))
		-- texts of their own: a parameter or return counts when its text has three words or more
		local c = { params = 0, paramsTold = 0, returns = 0, returnsTold = 0, variants = 0, optional = 0, optionalTold = 0 }
		local untold = {}
		for _, name in ipairs(db.order) do
			local cls = db.classes[name]
			for _, t in ipairs({ cls.fns, cls.meths }) do
				for _, fname in ipairs(sortedKeys(t)) do
					local fn = t[fname]
					if #fn.sigs > 1 then c.variants = c.variants + 1 end
					for _, p in ipairs(fnItems(fn, "params")) do
						c.params = c.params + 1
						if words(fn.paramText[p.name]) >= 3 then c.paramsTold = c.paramsTold + 1
						else untold[#untold + 1] = fn.file .. ":" .. fn.line .. ": parameter " .. p.name end
					end
					-- every return counts, named or not (an unnamed one has no text)
					local rets = fnItems(fn, "returns")
					local unnamed = 0
					for _, sig in ipairs(fn.sigs) do
						local n = 0
						for _, r in ipairs(sig.returns) do if not r.name then n = n + 1 end end
						unnamed = math.max(unnamed, n)
					end
					c.returns = c.returns + #rets + unnamed
					for _ = 1, unnamed do untold[#untold + 1] = fn.file .. ":" .. fn.line .. ": an unnamed return" end
					for _, r in ipairs(rets) do
						if words(fn.returnText[r.name]) >= 3 then c.returnsTold = c.returnsTold + 1
						else untold[#untold + 1] = fn.file .. ":" .. fn.line .. ": return " .. r.name end
						if optionalReturn(r) then
							c.optional = c.optional + 1
							if saysAbsent(fn.returnText[r.name]) then c.optionalTold = c.optionalTold + 1
							else untold[#untold + 1] = fn.file .. ":" .. fn.line .. ": optional return " .. r.name .. " (when absent)" end
						end
					end
				end
			end
		end
		local function pct(a, b) return b == 0 and 100 or 100 * a / b end
		print(string.format("parameters with a text of their own: %d of %d (%.1f %%); returns: %d of %d (%.1f %%); functions with variants: %d of %d (%.1f %%)",
			c.paramsTold, c.params, pct(c.paramsTold, c.params), c.returnsTold, c.returns, pct(c.returnsTold, c.returns),
			c.variants, fns, pct(c.variants, fns)))
		print(string.format("optional returns (T? or a nil alternative) that say when they are absent: %d of %d (%.1f %%)",
			c.optionalTold, c.optional, pct(c.optionalTold, c.optional)))
		if args[2] == "--untold" then
			for _, u in ipairs(untold) do print(u) end
		end
		return 0
	end
	io.stderr:write("apidoc: unknown command " .. cmd .. "\n" .. USAGE .. "\n")
	return 2
end

os.exit(main(arg or {}))
