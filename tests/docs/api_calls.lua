-- api_calls.lua: calls every described function with arguments of the types its description
-- gives (the table KOVA_API_CALLS names, written by `apidoc.lua calls`), once with the
-- required parameters and once with all of them, under the type checks, on objects made as
-- the classes' "Made by:" says. It fails on each call that logs the parameter-type message (a
-- description whose types disagree with the binding's check) and on each call that returns
-- other than its description says (the count of values, their Lua types, nil only where a
-- return is optional, an object's class). Runs in a scratch folder (the shell wrapper's):
-- string arguments are "a".

local T = require("kovatest")

local callsFile = os.getenv("KOVA_API_CALLS")
local logFile = os.getenv("KOVA_API_CALLS_LOG")
T.check(callsFile and logFile, "KOVA_API_CALLS and KOVA_API_CALLS_LOG are set")
local spec = dofile(callsFile)

-- Functions a blind call must not make: they end or block the run, leave the process, reach
-- the network or the user's desktop, change the log this check reads, or loop on their
-- arguments. Each name is the class and the function as the descriptions give them.
local UNSAFE = {
	["KOVALogMgr.openFile"] = "redirects the log this check reads",
	["KOVALogMgr.closeFile"] = "redirects the log this check reads",
	["KOVALogMgr.setTypeCheckLuaParams"] = "turns the checks off",
	["KOVALogMgr.log"] = "writes the text given into the log",
	["KOVALogMgr.setLogLevel"] = "a level of 1 would hide the message",
	["KOVASim.exit"] = "ends the run",
	["KOVASim.crash"] = "ends the run",
	["KOVASim.enterFullscreenMode"] = "changes the window",
	["KOVAAppIOS.sendMail"] = "opens the desktop's mail program",
	["KOVASafariIOS.openURL"] = "opens the desktop's browser",
	["KOVASafariIOS.openURLWithParams"] = "opens the desktop's browser",
	["kovatest.done"] = "ends the test",
	["kovatest.finish"] = "ends the test",
	["kovatest.wait"] = "yields; only inside a case",
	["kovatest.check"] = "raises on a false condition by design",
	["kovatest.near"] = "raises on a false condition by design",
	["kovatest.results"] = "raises on a difference by design",
	["kova.debugCall"] = "calls its argument",
	["KOVAHttpTaskCurl.httpGet"] = "reaches the network",
	["KOVAHttpTaskCurl.httpPost"] = "reaches the network",
	["KOVAHttpTaskCurl.performSync"] = "reaches the network",
	["KOVAHttpTaskCurl.performAsync"] = "reaches the network",
	["curl.easy.perform"] = "reaches the network",
	["KOVATaskThread.stop"] = "joins a thread",
}

-- Overloads whose described call logs the parameter-type message in the engine as it is, and
-- whose descriptions say so: class.function#overload (the order of the Lua: lines).
local KNOWN = {
	["KOVAProp.setBounds#2"] = "without six numbers the bounds go back to the measured ones, and the check logs",
	["KOVACameraFitter2D.setBounds#2"] = "without four numbers bounds mode goes off, and the check logs",
}

local log = assert(io.open(logFile, "r"), "the log file is open")
local function newLog()
	local text = log:read("*a") or ""
	return text
end

local objects = {}
local function global(name)
	local v = _G
	for part in name:gmatch("[^%.]+") do
		if type(v) ~= "table" and type(v) ~= "userdata" then return nil end
		v = v[part]
	end
	return v
end

-- An object standing for a class or type: made as its "Made by:" says, else as a published
-- subclass's says, else by the first published class whose new() gives one.
local OBJ
local function tryMakers(makers)
	for _, make in ipairs(makers or {}) do
		local ok, obj = pcall(make, OBJ)
		if ok and obj ~= nil then return obj end
	end
	return nil
end
OBJ = function(name)
	if objects[name] ~= nil then
		if not objects[name] then error("no object of " .. name, 0) end
		return objects[name]
	end
	objects[name] = false -- a maker that needs an object of its own class finds none
	local made = tryMakers(spec.madeBy[name])
	for _, cname in ipairs(spec.makers[name] or {}) do
		if made then break end
		made = tryMakers(spec.madeBy[cname])
		if not made then
			local class = global(cname)
			local ok, obj = pcall(function() return class.new() end)
			if ok and obj ~= nil then made = obj end
		end
	end
	made = made or false
	objects[name] = made
	if not made then error("no object of " .. name .. " can be made by a blind call", 0) end
	return made
end

-- The described returns against what came back. A type is the language server's notation:
-- alternatives split by "|", "T?" may be nil, "T[]" and table<K, V> are tables, fun(...) is a
-- function, a described class or type is an object of it or of a class with it among its bases.
local function alternatives(t)
	local out, depth, start = {}, 0, 1
	for i = 1, #t + 1 do
		local c = t:sub(i, i)
		if c == "(" or c == "<" then depth = depth + 1
		elseif c == ")" or c == ">" then depth = depth - 1
		elseif (c == "|" and depth == 0) or c == "" then
			out[#out + 1] = t:sub(start, i - 1):gsub("^%s+", ""):gsub("%s+$", "")
			start = i + 1
		end
	end
	return out
end

local function classNameOf(v)
	local ok, name = pcall(function() return v:getClassName() end)
	return ok and type(name) == "string" and name or nil
end

local function isA(v, t)
	if t == "any" or t == "unknown" then return true end
	local nilable = false
	while t:sub(-1) == "?" do t, nilable = t:sub(1, -2), true end
	if v == nil then return nilable or t == "nil" end
	if t:match("%[%]$") or t:match("^table") then return type(v) == "table" end
	if t:match("^fun%s*%(") or t == "function" then return type(v) == "function" end
	if t:match('^"') then return type(v) == "string" end
	if t == "integer" then return type(v) == "number" and v == math.floor(v) end
	if t == "number" or t == "string" or t == "boolean" or t == "thread" or t == "userdata" then
		return type(v) == t
	end
	if t == "lightuserdata" then return type(v) == "userdata" end
	if t == "self" then return type(v) == "userdata" or type(v) == "table" end
	local described = spec.types[t]
	if not described then return false end
	if described.kind == "module" then return type(v) == "table" end
	if type(v) ~= "userdata" and type(v) ~= "table" then return false end
	-- an engine object answers with its class; one of the class's bases must be the type
	local class = classNameOf(v)
	local lineage = class and spec.types[class] and spec.types[class].lineage
	if not lineage then return t:match("^KOVA") == nil or class ~= nil end
	for _, name in ipairs(lineage) do if name == t then return true end end
	return false
end

local function matches(v, t)
	for _, alt in ipairs(alternatives(t)) do
		if isA(v, alt) then return true end
	end
	return false
end

local function describe(v)
	local class = (type(v) == "userdata" or type(v) == "table") and classNameOf(v)
	return class and (type(v) .. " " .. class) or (v == nil and "nil" or type(v))
end

-- nil when the values fit the returns; else what does not. A "...: T" return takes any number
-- of values of T, between the returns before it and those after it.
local function checkReturns(returns, got, n)
	local function fit(i, r)
		local v = got[i]
		if i > n and not matches(nil, r[2]) then
			return string.format("return %d (%s: %s) is missing", i, r[1], r[2])
		end
		if not matches(v, r[2]) then
			return string.format("return %d (%s: %s) is %s", i, r[1], r[2], describe(v))
		end
	end
	local rest
	for k, r in ipairs(returns) do
		if r[1] == "..." then rest = k break end
	end
	if not rest then
		for k, r in ipairs(returns) do
			local err = fit(k, r)
			if err then return err end
		end
		for k = #returns + 1, n do
			if got[k] ~= nil then return string.format("%d value(s) returned, %d described", n, #returns) end
		end
		return nil
	end
	local after = #returns - rest
	for k = 1, rest - 1 do
		local err = fit(k, returns[k])
		if err then return err end
	end
	for k = rest, n - after do
		if not matches(got[k], returns[rest][2]) then
			return string.format("return %d (...: %s) is %s", k, returns[rest][2], describe(got[k]))
		end
	end
	for k = 1, after do
		local i = math.max(n - after, rest - 1) + k
		local err = fit(i, returns[rest + k])
		if err then return err end
	end
	return nil
end

local function pack(...) return { n = select("#", ...), ... } end

-- The comparison itself, on values whose answer is known: each case fits or does not.
do
	local prop, timer = KOVAProp.new(), KOVATimer.new()
	local CASES = {
		{ "x: number", pack(1), true },
		{ "x: number", pack(), false },
		{ "x: number", pack("1"), false },
		{ "x: number?", pack(), true },
		{ "n: integer", pack(1.5), false },
		{ "x: number, y: number", pack(1), false },
		{ "x: number", pack(1, 2), false },
		{ "x: number", pack(1, nil), true },
		{ "v: string|boolean", pack(true), true },
		{ "t: number[]", pack({}), true },
		{ "f: fun(x: number)", pack(print), true },
		{ "p: KOVAProp", pack(prop), true },
		{ "p: KOVAProp", pack(timer), false },
		{ "t: KOVATransform", pack(prop), true },
		{ "...: integer?, bytes: integer", pack(nil, nil, 0), true },
		{ "...: integer?, bytes: integer", pack(1, 2, 3), true },
		{ "...: integer?, bytes: integer", pack(1, "2", 3), false },
		{ "...: integer?, bytes: integer", pack(1, nil), false },
		{ "nil", pack(), true },
		{ "nil", pack(1), false },
	}
	for _, case in ipairs(CASES) do
		local returns = {}
		if case[1] ~= "nil" then
			for r in (case[1] .. ","):gmatch("%s*(.-),") do
				local name, t = r:match("^([%w_%.]+):%s*(.+)$")
				returns[#returns + 1] = { name, t }
			end
		end
		local err = checkReturns(returns, case[2], case[2].n)
		T.check((err == nil) == case[3], string.format("the returns %q %s %d value(s): %s", case[1],
			case[3] and "take" or "refuse", case[2].n, tostring(err)))
	end
end

local reached, skipped, needObjects, failures = 0, 0, 0, {}
local returnFailures, returnsChecked = {}, 0
local reachedNames = {}
local skippedNames = {}

KOVALogMgr.openFile(logFile)
KOVALogMgr.setTypeCheckLuaParams(true)
newLog()

for _, c in ipairs(spec.calls) do
	local key = c.class .. "." .. c.name
	if UNSAFE[key] or KNOWN[key .. "#" .. c.sig] then
		skipped = skipped + 1
		skippedNames[key] = true
	else
		local receiver, fn
		if c.method then
			local made, object = pcall(OBJ, c.class)
			receiver = made and object or nil
			fn = receiver and receiver[c.name]
		else
			receiver = global(c.class)
			fn = receiver and receiver[c.name]
		end
		local argsOk, args = pcall(function() return { c.args(OBJ) } end)
		local fullOk, full = pcall(function() return { c.full(OBJ) } end)
		if c.method and receiver == nil then
			needObjects = needObjects + 1
		elseif type(fn) ~= "function" or not argsOk or not fullOk then
			needObjects = needObjects + 1
		else
			newLog()
			for _, list in ipairs({ args, full }) do
				local got
				if c.method and not c.dot then
					got = pack(pcall(fn, receiver, unpack(list, 1, table.maxn(list))))
				else
					got = pack(pcall(fn, unpack(list, 1, table.maxn(list))))
				end
				-- a call that raised returned nothing to compare
				if got[1] then
					local values, n = {}, got.n - 1
					for k = 1, n do values[k] = got[k + 1] end
					local err = checkReturns(c.returns, values, n)
					returnsChecked = returnsChecked + 1
					if err then
						returnFailures[#returnFailures + 1] = string.format("%s (%s, %d argument(s)): %s", key, c.where,
							table.maxn(list), err)
					end
				end
				local text = newLog()
				if text:find("Param type mismatch", 1, true) then
					failures[#failures + 1] = string.format("%s (%s, %d argument(s)): %s", key, c.where,
						table.maxn(list), text:match("Param type mismatch[^\n]*"))
				end
			end
			if not reachedNames[key] then
				reachedNames[key] = true
				reached = reached + 1
			end
		end
	end
end

print(string.format("api calls: %d function(s) reached by a call, %d call(s) left out (unsafe or known to log), %d needing objects a blind call cannot make",
	reached, skipped, needObjects))
print(string.format("api calls: %d call(s) returned, their values compared with the described returns", returnsChecked))
for _, f in ipairs(failures) do print("parameter-type message: " .. f) end
for _, f in ipairs(returnFailures) do print("returns other than described: " .. f) end
T.check(#failures == 0, #failures .. " call(s) with the described types logged the parameter-type message")
T.check(#returnFailures == 0, #returnFailures .. " call(s) returned other than their description says")
T.done()
