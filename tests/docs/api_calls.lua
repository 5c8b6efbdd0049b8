-- api_calls.lua: calls every described function with arguments of the types its description
-- gives (the table KOVA_API_CALLS names, written by `apidoc.lua calls`), once with the
-- required parameters and once with all of them, under the type checks, on objects made as
-- the classes' "Made by:" says; objects only the engine hands to a callback (arbiters, an SQL
-- function's context) are made by a fixture each, and their methods called inside the
-- callback and again on the object kept after it; objects in a state a blind call does not
-- reach (an image loading in the background) are called in that state too. It fails on each
-- call that logs the parameter-type message or raises a type error (a description whose
-- types disagree with the binding's check), on each call that returns other than its
-- description says (the count of values, their Lua types, nil only where a return is
-- optional, an object's class), on each method called on a blank object (one whose maker
-- refused its arguments, so its getters only log the missing-instance message), and on each
-- described function it cannot reach. Runs in a scratch folder (the shell wrapper's): string
-- arguments are "a".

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
	["kovatest.waitForThread"] = "yields; only inside a case",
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
	-- LuaSocket: the sampled host "a" is a name lookup, and a socket blocks until its timeout,
	-- which is none at first
	["socket.connect"] = "reaches the network",
	["socket.connect4"] = "reaches the network",
	["socket.connect6"] = "reaches the network",
	["socket.select"] = "waits with no end on empty tables",
	["socket.dns.toip"] = "reaches the network",
	["socket.dns.tohostname"] = "reaches the network",
	["socket.dns.getaddrinfo"] = "reaches the network",
	["socket.dns.getnameinfo"] = "reaches the network",
	["socket.tcp.setfd"] = "takes over a descriptor of the process, which it then closes",
	["socket.udp.setfd"] = "takes over a descriptor of the process, which it then closes",
	["socket.tcp.master.bind"] = "reaches the network",
	["socket.tcp.master.setsockname"] = "reaches the network",
	["socket.tcp.master.connect"] = "reaches the network",
	["socket.tcp.master.setpeername"] = "reaches the network",
	["socket.tcp.server.accept"] = "waits for a connection",
	["socket.udp.receive"] = "waits for a datagram",
	["socket.udp.setpeername"] = "reaches the network",
	["socket.udp.unconnected.receivefrom"] = "waits for a datagram",
	["socket.udp.unconnected.sendto"] = "reaches the network",
	["socket.udp.unconnected.setsockname"] = "reaches the network",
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
	-- a function type first: its return may be an array (fun(): any[])
	if t:match("^fun%s*%(") or t == "function" then return type(v) == "function" end
	if t:match("%[%]$") or t:match("^table") then return type(v) == "table" end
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
		{ "f: fun(): any[]", pack(print), true },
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

local reached, skipped, failures = 0, 0, {}
local returnFailures, returnsChecked, raisedTypes = {}, 0, {}
local reachedNames, unreached = {}, {}

-- A global, or a module that only require gives (kovatest), or a field of one (kovatest.input).
local function published(name)
	local v = global(name)
	if v ~= nil then return v end
	local ok, module = pcall(require, name)
	if ok and type(module) == "table" then return module end
	local first, rest = name:match("^([^%.]+)%.?(.*)$")
	ok, module = pcall(require, first)
	if not ok or type(module) ~= "table" then return nil end
	v = module
	for part in rest:gmatch("[^%.]+") do
		if type(v) ~= "table" then return nil end
		v = v[part]
	end
	return v
end

-- The class table a function of an unpublished base (KOVALuaObject.extend) is called on: the
-- first published class or singleton, by name, that has the base among its own.
local function tableFor(class)
	local t = published(class)
	if t ~= nil then return t end
	local names = {}
	for name, info in pairs(spec.types) do
		if (info.kind == "class" or info.kind == "singleton") and name ~= class then
			for _, base in ipairs(info.lineage) do
				if base == class and global(name) ~= nil then names[#names + 1] = name break end
			end
		end
	end
	table.sort(names)
	return names[1] and global(names[1]) or nil
end

-- Objects one of their methods closes (close, finalize, finish): made anew, with the others of
-- this list they are made from, for each function of theirs.
local FRESH = { ["sqlite3.db"] = "close closes it", ["sqlite3.stmt"] = "finalize closes it",
	["sqlite3.backup"] = "finish closes it", KOVABox2DBody = "destroy ends it", KOVABox2DFixture = "destroy ends it",
	["socket.tcp"] = "close closes it", ["socket.tcp.master"] = "listen makes it a server",
	["socket.udp"] = "close closes it" }
for name, info in pairs(spec.types) do
	for _, base in ipairs(info.lineage or {}) do
		if base == "KOVABox2DJoint" then FRESH[name] = "destroy ends it" end
	end
end

-- A blank object (a physics body or joint made by new(), or one its maker refused and left
-- empty) logs this at every getter and gives nothing: comparing its nothing with the described
-- returns compares nothing. An object made as "Made by:" says must be a real one.
local BLANK = "Attempt to access missing"
local blankCalls = {}

-- One described call, on receiver (a method's object; nil: made as "Made by:" says), with its
-- required and then all its parameters; label names the receiver's state in messages.
local function runCall(c, receiver, label)
	local key = c.class .. "." .. c.name
	local where = label and (key .. " on " .. label) or key
	if UNSAFE[key] or KNOWN[key .. "#" .. c.sig] then
		skipped = skipped + 1
		return
	end
	local fn
	local made = false -- the receiver was made here, as "Made by:" says
	if c.method then
		if receiver == nil then
			if FRESH[c.class] then for class in pairs(FRESH) do objects[class] = nil end end
			local ok, object = pcall(OBJ, c.class)
			receiver = ok and object or nil
			made = receiver ~= nil
		end
		fn = receiver and receiver[c.name]
	else
		receiver = tableFor(c.class)
		fn = receiver and receiver[c.name]
	end
	local argsOk, args = pcall(function() return { c.args(OBJ) } end)
	local fullOk, full = pcall(function() return { c.full(OBJ) } end)
	if c.method and receiver == nil then
		unreached[#unreached + 1] = where .. " (no object of " .. c.class .. ")"
		return
	elseif type(fn) ~= "function" then
		unreached[#unreached + 1] = where .. " (not found)"
		return
	elseif not argsOk or not fullOk then
		unreached[#unreached + 1] = where .. " (no argument object: " .. tostring(argsOk and full or args) .. ")"
		return
	end
	newLog()
	for _, list in ipairs({ args, full }) do
		local got
		if c.method and not c.dot then
			got = pack(pcall(fn, receiver, unpack(list, 1, table.maxn(list))))
		else
			got = pack(pcall(fn, unpack(list, 1, table.maxn(list))))
		end
		if got[1] then
			local values, n = {}, got.n - 1
			for k = 1, n do values[k] = got[k + 1] end
			local err = checkReturns(c.returns, values, n)
			returnsChecked = returnsChecked + 1
			if err then
				returnFailures[#returnFailures + 1] = string.format("%s (%s, %d argument(s)): %s", where, c.where,
					table.maxn(list), err)
			end
		elseif type(got[2]) == "string" and got[2]:find("bad argument #%d+.-expected")
			and not (c.varargs and got[2]:find("got no value", 1, true)) then
			-- a binding that raises on a wrong type instead of logging ("bad argument #1 to
			-- 'escape' (string expected, got boolean)"): the description's types must still be
			-- the ones it takes
			raisedTypes[#raisedTypes + 1] = string.format("%s (%s, %d argument(s)): %s", where, c.where,
				table.maxn(list), got[2])
		end
		local text = newLog()
		if made and c.name ~= "destroy" and text:find(BLANK, 1, true) then
			blankCalls[#blankCalls + 1] = string.format("%s (%s, %d argument(s)): %s", where, c.where,
				table.maxn(list), text:match(BLANK .. "[^\n]*"))
		end
		if text:find("Param type mismatch", 1, true) then
			failures[#failures + 1] = string.format("%s (%s, %d argument(s)): %s", where, c.where,
				table.maxn(list), text:match("Param type mismatch[^\n]*"))
		end
	end
	if not reachedNames[key] then
		reachedNames[key] = true
		reached = reached + 1
	end
end

local callsOf = {} -- class -> its calls, in the table's order
for _, c in ipairs(spec.calls) do
	callsOf[c.class] = callsOf[c.class] or {}
	table.insert(callsOf[c.class], c)
end
local function runMethods(class, receiver, label)
	for _, c in ipairs(callsOf[class] or {}) do
		if c.method then runCall(c, receiver, label) end
	end
end

-- Objects only the engine hands to a callback, made here as a game gets them; their methods are
-- called inside that callback (FIXTURES), and again on the object kept after the callback
-- returned. Objects in a state a blind call does not reach get their methods called again in
-- that state too (STATES). Each fixture calls run(object) once, and returns the object it keeps.
local kept = {}
local FIXTURES = {
	-- an SQL aggregate's step function, called by a query
	["sqlite3.context"] = function(run)
		local db = sqlite3.open_memory()
		db:create_aggregate("fixture", 0, function(ctx) if not kept.context then kept.context = ctx run(ctx) end end,
			function(ctx) ctx:result_int(0) end)
		db:exec("SELECT fixture()")
		db:close()
	end,
	-- a TCP connection to a server on the loopback, which never waits
	["socket.tcp.client"] = function(run)
		local socket = require("socket")
		local server = assert(socket.bind("127.0.0.1", 0))
		local _, port = server:getsockname()
		local client = assert(socket.connect("127.0.0.1", port))
		client:settimeout(0)
		kept.server, kept.client = server, client
		run(client)
	end,
	-- a Box2D fixture's collision handler: a ball overlapping the ground
	KOVABox2DArbiter = function(run)
		local world = KOVABox2DWorld.new()
		world:setGravity(0, -10)
		local ground = world:addBody(KOVABox2DBody.STATIC, 0, 0)
		ground:addRect(-100, -1, 100, 0)
		local ball = world:addBody(KOVABox2DBody.DYNAMIC, 0, 0.5)
		ball:addCircle(0, 0, 1):setCollisionHandler(function(phase, fixture, other, arbiter)
			if phase == KOVABox2DArbiter.POST_SOLVE and not kept.box2d then kept.box2d = arbiter run(arbiter) end
		end)
		world:start()
		kept.world = world
	end,
	-- a Chipmunk space's collision handler: a ball overlapping the ground segment
	KOVACpArbiter = function(run)
		local space = KOVACpSpace.new()
		space:setGravity(0, -100)
		local ground = space:getStaticBody():addSegment(-1000, 0, 1000, 0, 1)
		ground:setType(1)
		space:insertPrim(ground)
		local body = KOVACpBody.new(1, KOVACpShape.momentForCircle(1, 5))
		body:setPos(0, 4)
		space:insertPrim(body)
		local ball = body:addCircle(5)
		ball:setType(2)
		space:insertPrim(ball)
		space:setCollisionHandler(1, 2, KOVACpSpace.POST_SOLVE, function(phase, a, b, arbiter)
			if not kept.chipmunk then kept.chipmunk = arbiter run(arbiter) end
		end)
		space:start()
		kept.space = space
	end,
}
local STATES = {
	KOVAImage = { "a loading image", function()
		local image = KOVAImage.new()
		image:loadAsync("a.png")
		return image
	end },
	KOVACpArbiter = { "a kept arbiter", function() return kept.chipmunk end },
	KOVABox2DArbiter = { "a kept arbiter", function() return kept.box2d end },
	["sqlite3.context"] = { "a kept context", function() return kept.context end },
}
-- Objects no host of this machine gives: the desktop's input device has no joystick or OS sensor.
local NOT_HERE = { KOVAJoystickSensor = true, KOVAOsSensor = true }

T.case("api calls", function()
	KOVALogMgr.openFile(logFile)
	KOVALogMgr.setTypeCheckLuaParams(true)
	newLog()
	-- the callbacks' objects first: the physics worlds step before the blind calls run
	local fixtureRan = {}
	for class, make in pairs(FIXTURES) do
		make(function(object) fixtureRan[class] = true runMethods(class, object) end)
	end
	T.wait(function() return kept.box2d and kept.chipmunk end, "the collision handlers")
	for _, c in ipairs(spec.calls) do
		if not (FIXTURES[c.class] and c.method) and not (NOT_HERE[c.class] and c.method) then runCall(c) end
	end
	for class in pairs(FIXTURES) do
		T.check(fixtureRan[class], "the fixture of " .. class .. " called its callback")
	end
	for class, state in pairs(STATES) do
		local object = state[2]()
		T.check(object ~= nil, "an object of " .. class .. " in the state: " .. state[1])
		runMethods(class, object, state[1])
	end
	-- Each "Made by:" alternative that makes something makes an object of its class (or, for a
	-- class a script extends or a type the engine names by its engine class, such as
	-- KOVACamera2D or KOVADesktopDevice, an object that answers with one of its bases).
	local wrongMakers = {}
	local function answersAs(obj, class)
		if matches(obj, class) then return true end
		local answer = classNameOf(obj)
		for _, base in ipairs(spec.types[class] and spec.types[class].lineage or {}) do
			if base == answer then return true end
		end
		return false
	end
	for class, makers in pairs(spec.madeBy) do
		for k, make in ipairs(makers) do
			local ok, obj = pcall(make, OBJ)
			if ok and obj ~= nil and not answersAs(obj, class) then
				wrongMakers[#wrongMakers + 1] = string.format("%s: its Made by's alternative %d makes %s", class, k, describe(obj))
			end
		end
	end
	newLog()

	-- A getter and the setter of the same name (getLoc and setLoc) name their values alike:
	-- set distinct values, and a return that comes back holding another parameter's value and
	-- not its own tells its values in the wrong order (getLoc -> y, x, z).
	local swapped, pairsCompared = {}, 0
	local byName = {}
	for _, c in ipairs(spec.calls) do
		if c.method and c.sig == 1 then byName[c.class .. ":" .. c.name] = c end
	end
	for key, getter in pairs(byName) do
		local class, stem = key:match("^(.-):get(%u.*)$")
		local setter = stem and byName[class .. ":set" .. stem]
		if setter and #getter.returns >= 2 and not UNSAFE[class .. ".set" .. stem] then
			local given, values = {}, {}
			for k, p in ipairs(setter.params) do
				if not (p[2]:match("^number") or p[2]:match("^integer")) then given = nil break end
				values[k] = k + 1
				given[p[1]] = k + 1
			end
			local named = given ~= nil
			for _, r in ipairs(getter.returns) do
				if not given or given[r[1]] == nil then named = false end
			end
			local ok, object = pcall(OBJ, class)
			if named and ok and object and type(object[getter.name]) == "function" then
				pairsCompared = pairsCompared + 1
				pcall(object[setter.name], object, unpack(values, 1, #setter.params))
				local got = pack(pcall(object[getter.name], object))
				for k, r in ipairs(getter.returns) do
					local v = got[k + 1]
					if got[1] and type(v) == "number" and math.abs(v - given[r[1]]) > 1e-3 then
						for name, value in pairs(given) do
							if name ~= r[1] and math.abs(v - value) <= 1e-3 then
								swapped[#swapped + 1] = string.format("%s:%s (%s): set %s = %s, and the return %s came back as %s",
									class, getter.name, getter.where, name, value, r[1], v)
							end
						end
					end
				end
			end
		end
	end
	newLog()

	-- A constant's value quoted in a text ("KOVABox2DBody.STATIC (0)") is the engine's.
	local wrongQuotes = {}
	for _, q in ipairs(spec.quotes or {}) do
		local class = published(q[1])
		local value = class and class[q[2]]
		if value ~= q[3] then
			wrongQuotes[#wrongQuotes + 1] = string.format("%s: the text quotes %s.%s as %s; the engine has %s",
				q[4], q[1], q[2], q[3], tostring(value))
		end
	end

	local notHere = 0
	for class in pairs(NOT_HERE) do
		for _, c in ipairs(callsOf[class] or {}) do if c.method then notHere = notHere + 1 end end
	end

	local described = {}
	for _, c in ipairs(spec.calls) do described[c.class .. "." .. c.name] = true end
	local total = 0
	for _ in pairs(described) do total = total + 1 end
	print(string.format("api calls: %d of %d function(s) reached by a call, %d call(s) left out (unsafe or known to log), %d method call(s) on objects no host here gives, %d not reached",
		reached, total, skipped, notHere, #unreached))
	print(string.format("api calls: %d call(s) returned, their values compared with the described returns", returnsChecked))
	for _, u in ipairs(unreached) do print("not reached: " .. u) end
	for _, f in ipairs(failures) do print("parameter-type message: " .. f) end
	for _, f in ipairs(raisedTypes) do print("type error raised: " .. f) end
	for _, f in ipairs(returnFailures) do print("returns other than described: " .. f) end
	for _, f in ipairs(blankCalls) do print("called on a blank object: " .. f) end
	for _, f in ipairs(wrongMakers) do print("made by a maker of another class: " .. f) end
	for _, f in ipairs(swapped) do print("returns in another order than the setter's: " .. f) end
	for _, f in ipairs(wrongQuotes) do print("constant quoted wrongly: " .. f) end
	print(string.format("api calls: %d getter and setter pair(s) compared, %d quoted constant(s)", pairsCompared, #(spec.quotes or {})))
	T.check(#unreached == 0, #unreached .. " described function(s) not reached by a call")
	T.check(#failures == 0, #failures .. " call(s) with the described types logged the parameter-type message")
	T.check(#raisedTypes == 0, #raisedTypes .. " call(s) with the described types raised a type error")
	T.check(#returnFailures == 0, #returnFailures .. " call(s) returned other than their description says")
	T.check(#wrongMakers == 0, #wrongMakers .. " Made by alternative(s) make an object of another class")
	T.check(#swapped == 0, #swapped .. " getter(s) give their values in another order than their setter takes them")
	T.check(#wrongQuotes == 0, #wrongQuotes .. " constant(s) quoted with another value than the engine's")
	T.check(#blankCalls == 0, #blankCalls .. " call(s) on a blank object its maker left empty: their returns were not compared with real values")
end)
T.done()
