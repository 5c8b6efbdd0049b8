-- api_sweep.lua: the API sweep's caller. Loaded by ApiSweepTest.cpp, which hands it the
-- published class names one at a time: sweepClass(name, isSingleton, skip) calls every class
-- function and every method with hostile argument lists, each call protected, and returns
-- how many functions and calls it made. Errors raised by the engine are fine; the test fails
-- only when the process does not survive or a sanitizer reports.

local NaN = 0 / 0
local longString = string.rep("kova", 64 * 1024)
local plainUserdata = newproxy(true)
local anyObject = KOVAMemStream and KOVAMemStream.new() or nil   -- an engine object of another class
local otherObject = KOVAFoo and KOVAFoo.new() or nil

-- A value list that keeps its nils: { n = count, ... }.
local function list(...) return { n = select("#", ...), ... } end

-- Calls method m on each of selves (objects of other kinds, destroyed ones) with each argument
-- list; returns the number of calls.
local function callOnSelves(m, selves, argLists)
	local calls = 0
	for i = 1, selves.n do
		for _, args in ipairs(argLists) do
			calls = calls + 1
			pcall(m, selves[i], unpack(args, 1, args.n))
		end
	end
	return calls
end

-- Hostile single values. The object-valued ones are filled in per class (see hostileValues).
local scalarValues = list(nil, true, false, 0, -0, 1, -1, 0.5, -0.5, NaN, math.huge, -math.huge,
	2 ^ 31, 2 ^ 31 - 1, 2 ^ 32, 2 ^ 32 - 1, 2 ^ 53, 2 ^ 53 + 1, -2 ^ 53 - 1, 2 ^ 63, -2 ^ 63, 2 ^ 64,
	-2 ^ 31, -2 ^ 32, 1e300, -1e300, 1e-300,
	"", "x", "0", "-1", longString, "\0\1\2\255", "%s%s%n", {}, { 1, 2, 3 }, { x = 1 },
	function() end, function() error("hostile callback") end, coroutine.create(function() end),
	function(first) if kova then pcall(kova.deleteLuaData, first) end end,   -- deletes what calls it
	function() collectgarbage("collect") end,
	plainUserdata, io.stdout)

-- Numbers that pass a number check but are no sensible count, index, size or time.
local badNumbers = list(-1, 0, -0, NaN, math.huge, -math.huge, 2 ^ 31, 2 ^ 32, 2 ^ 53 + 1, -2 ^ 53 - 1,
	2 ^ 63, -2 ^ 63, -2 ^ 31, 1e300, 0.5)

local function destroyedObject(class)
	if type(class) ~= "table" or type(class.new) ~= "function" or not kova then return nil end
	local ok, object = pcall(class.new)
	if not ok or object == nil then return nil end
	pcall(kova.deleteLuaData, object)
	return object
end

-- Every hostile value for one class: the scalars, foreign engine objects, a destroyed object of
-- the class itself and the class table.
local function hostileValues(class)
	local values = list()
	for i = 1, scalarValues.n do values[i] = scalarValues[i] end
	values.n = scalarValues.n
	for _, extra in ipairs({ anyObject or false, otherObject or false, destroyedObject(class) or false, class or false }) do
		if extra then
			values.n = values.n + 1
			values[values.n] = extra
		end
	end
	return values
end

-- The argument lists each function gets (after its self, for methods).
local function argumentLists(values, withoutNumberGrid)
	local lists = { list() }
	for i = 1, values.n do
		local v = values[i]
		lists[#lists + 1] = list(v)
		lists[#lists + 1] = list(v, v, v, v, v, v)
	end
	-- One hostile number among otherwise plain numbers, in each of the first five places
	-- (numbers pass every type check: a pass with checks off leaves them out).
	for place = 1, withoutNumberGrid and 0 or 5 do
		for i = 1, badNumbers.n do
			local args = list(1, 1, 1, 1, 1)
			args[place] = badNumbers[i]
			lists[#lists + 1] = args
		end
	end
	-- Strings and tables where numbers go, and the reverse, and very long lists.
	lists[#lists + 1] = list("x", -1, 2 ^ 31, NaN, {}, nil, true)
	lists[#lists + 1] = list(longString, 1e300, -1e300, longString)
	lists[#lists + 1] = list(1, "x", {}, true, NaN, nil, -1, function() end)
	lists[#lists + 1] = list(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
	lists[#lists + 1] = list(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
	lists[#lists + 1] = list(2 ^ 31, 2 ^ 31, 2 ^ 31, 2 ^ 31, 2 ^ 31, 2 ^ 31)
	lists[#lists + 1] = list(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20)
	return lists
end

-- The functions reachable from a value through its metatables and their __index tables
-- (methods, or a singleton's class functions); names starting with "__" are the runtime's own
-- hooks and are left alone.
-- Metatables as they are, also those a module hides behind __metatable.
local rawMetatable = debug and debug.getmetatable or getmetatable

local function reachableFunctions(value)
	local found, seen = {}, {}
	local queue = { rawMetatable(value) }
	while #queue > 0 do
		local t = table.remove(queue, 1)
		if type(t) == "table" and not seen[t] then
			seen[t] = true
			for name, f in pairs(t) do
				if type(name) == "string" and type(f) == "function" and not name:find("^__") and found[name] == nil then
					found[name] = f
				end
			end
			queue[#queue + 1] = rawget(t, "__index")
			queue[#queue + 1] = rawMetatable(t)
		end
	end
	return found
end

local function sortedNames(functions)
	local names = {}
	for name in pairs(functions) do names[#names + 1] = name end
	table.sort(names)
	return names
end

-- Objects of the classes whose new refuses, from where the engine makes them: the input
-- devices and sensors the test configured, the simulation's task subscriber, a load task.
local engineObjects = {}
local function noteObject(object)
	local ok, className = pcall(function() return object:getClassName() end)
	if ok and type(className) == "string" and engineObjects[className] == nil then engineObjects[className] = object end
end
if KOVAInputMgr then
	for _, deviceName in ipairs({ "device", "extras" }) do
		local device = KOVAInputMgr[deviceName]
		if device then
			noteObject(device)
			for _, sensorName in ipairs({ "compass", "level", "location", "touch", "button", "joystick",
					"keyboard", "pointer", "wheel", "os" }) do
				if device[sensorName] then noteObject(device[sensorName]) end
			end
		end
	end
end
if KOVASim then noteObject(KOVASim.getTaskSubscriber()) end
if KOVADataBuffer and KOVATaskQueue then
	local ok, task = pcall(function()
		return KOVADataBuffer.new():loadAsync("missing.bin", KOVATaskQueue.new(), function() end)
	end)
	if ok and task then noteObject(task) end
end

-- A maker of objects of a class: new, or the engine's own object for classes without one.
local function objectMaker(name, class)
	if engineObjects[name] then return function() return engineObjects[name] end end
	if type(class) == "table" and type(class.new) == "function" then
		return function()
			local ok, object = pcall(class.new)
			if ok then return object end
		end
	end
end

-- Memory an object was told to take (a huge reserve, say) lives outside Lua's count. The
-- objects a class's methods were called on are collected every few objects, and at once when
-- the process has grown by more than a quarter GiB since the last collection (its resident
-- size from sweepResidentBytes, which the test provides; without it, after every object).
local collectEvery, collectAbove = 16, 256 * 1024 * 1024
local sinceCollect, residentAfterCollect = 0, 0
local function resident()
	return sweepResidentBytes and sweepResidentBytes() or nil
end
local function collectNow()
	collectgarbage("collect")
	sinceCollect = 0
	residentAfterCollect = resident() or 0
end
local function settle()
	sinceCollect = sinceCollect + 1
	local now = resident()
	if sinceCollect >= collectEvery or not now or now > residentAfterCollect + collectAbove then collectNow() end
end

local calls = 0
local function call(f, self, args)
	calls = calls + 1
	if self == nil then
		pcall(f, unpack(args, 1, args.n))
	else
		pcall(f, self, unpack(args, 1, args.n))
	end
end

-- Whether the engine checks argument types now (the sweep's second pass turns them off).
local function checksOff()
	return sweepChecksOff == true
end

--- sweepClass(name, isSingleton, skip [, trace]) -> functions called, calls made. trace, when
--- given, is called with each function's name before its calls.
function sweepClass(name, isSingleton, skip, trace)
	local class = _G[name]
	if class == nil then return 0, 0 end
	calls = 0
	local functions = 0
	local values = hostileValues(type(class) == "table" and class or nil)
	local lists = argumentLists(values, checksOff())
	local hostileSelves = list(nil, 1, "x", {}, plainUserdata, anyObject, otherObject, destroyedObject(class), class)

	-- Class functions: on the class table of a creatable class, through the singleton's
	-- metatables otherwise; each called plainly and with the class as self.
	local classFunctions = {}
	if type(class) == "table" then
		for fname, f in pairs(class) do
			if type(fname) == "string" and type(f) == "function" then classFunctions[fname] = f end
		end
	end
	for fname, f in pairs(reachableFunctions(class)) do classFunctions[fname] = classFunctions[fname] or f end
	for _, fname in ipairs(sortedNames(classFunctions)) do
		if not skip[name .. "." .. fname] then
			if trace then trace(name .. "." .. fname) end
			functions = functions + 1
			local f = classFunctions[fname]
			for _, args in ipairs(lists) do
				call(f, nil, args)
				call(f, class, args)
			end
		end
	end

	-- Methods of a creatable class: each on a new object with every list, then with hostile
	-- selves; the objects are left to the collector.
	local make = not isSingleton and objectMaker(name, class)
	if make then
		local sample = make()
		if sample ~= nil then
			local methods = reachableFunctions(sample)
			for _, mname in ipairs(sortedNames(methods)) do
				if not skip[name .. ":" .. mname] and classFunctions[mname] ~= methods[mname] then
					if trace then trace(name .. ":" .. mname) end
					functions = functions + 1
					local m = methods[mname]
					for _, args in ipairs(lists) do
						-- A new object per list: repeated in-place work (encoding a buffer into
						-- itself, say) would otherwise grow without end.
						local object = make()
						if object ~= nil then
							call(m, object, args)
							object = nil
							settle()
						end
					end
					calls = calls + callOnSelves(m, hostileSelves, { list(), list(1), list("x"), list(nil, nil) })
				end
			end
		end
	end
	collectNow()
	return functions, calls
end

-- Arguments that make a module hand back its objects: nothing, names of digests, keys, an
-- in-memory database, SQL that prepares.
local seedLists = { list(), list("sha256"), list("sha256", "key"), list(":memory:"), list("select 1, 'x'"),
	list("create table t(a, b)"), list(16) }

-- A module's values by dotted name ("crypto.evp.new"): its functions, and those of its
-- tables, a few levels down.
local function moduleFunctions(root)
	local found, seen = {}, {}
	local function walk(prefix, t, depth)
		if seen[t] or depth > 3 then return end
		seen[t] = true
		for key, v in pairs(t) do
			if type(key) == "string" then
				local name = prefix .. "." .. key
				if type(v) == "function" then found[name] = v
				elseif type(v) == "table" then walk(name, v, depth + 1) end
			end
		end
	end
	local value = _G
	for part in root:gmatch("[^.]+") do value = type(value) == "table" and value[part] or nil end
	if type(value) == "function" then found[root] = value
	elseif type(value) == "table" then walk(root, value, 1) end
	return found
end

-- The methods of a module object: functions reachable through its metatable.
local function objectMethods(object)
	local t = type(object)
	if t ~= "userdata" and t ~= "table" then return nil end
	local methods = reachableFunctions(object)
	return next(methods) and methods or nil
end

--- sweepModule(root, skip [, trace]) -> functions called, calls made. Calls every function of
--- the module under the global path root (a table, or one function such as "string.pack")
--- with hostile argument lists; then every method of the objects its functions, and those
--- objects' methods, hand back for plain arguments, on a new object per call. Skip names:
--- "root.function" and "root:method".
function sweepModule(root, skip, trace)
	calls = 0
	local functions = 0
	local module = moduleFunctions(root)

	-- Makers of objects: a function (or a method of an object a maker makes) with seed
	-- arguments that returns an object with methods. One maker per kind of object.
	local makers, kinds = {}, {}
	local function consider(make)
		local ok, object = pcall(make)
		if not ok then return end
		local methods = objectMethods(object)
		local kind = methods and rawMetatable(object)
		if kind and not kinds[kind] then
			kinds[kind] = true
			makers[#makers + 1] = { make = make, methods = methods }
		end
	end
	for _, fname in ipairs(sortedNames(module)) do
		if not skip[fname] then
			for _, seed in ipairs(seedLists) do
				consider(function() return module[fname](unpack(seed, 1, seed.n)) end)
			end
		end
	end
	local i = 1
	while i <= #makers do
		local maker = makers[i]
		for _, mname in ipairs(sortedNames(maker.methods)) do
			if not skip[root .. ":" .. mname] then
				for _, seed in ipairs(seedLists) do
					consider(function()
						local parent = maker.make()
						return parent[mname](parent, unpack(seed, 1, seed.n))
					end)
				end
			end
		end
		i = i + 1
	end

	-- One object of every kind joins the hostile values and selves: each kind's methods get
	-- the others' objects.
	local values = hostileValues(nil)
	local hostileSelves = list(nil, 1, "x", {}, plainUserdata, anyObject)
	for _, maker in ipairs(makers) do
		local ok, object = pcall(maker.make)
		if ok and object ~= nil then
			values.n = values.n + 1
			values[values.n] = object
			hostileSelves.n = hostileSelves.n + 1
			hostileSelves[hostileSelves.n] = object
		end
	end
	local lists = argumentLists(values, checksOff())

	for _, fname in ipairs(sortedNames(module)) do
		if not skip[fname] then
			if trace then trace(fname) end
			functions = functions + 1
			for _, args in ipairs(lists) do call(module[fname], nil, args) end
		end
	end
	for _, maker in ipairs(makers) do
		for _, mname in ipairs(sortedNames(maker.methods)) do
			if not skip[root .. ":" .. mname] then
				if trace then trace(root .. ":" .. mname) end
				functions = functions + 1
				local m = maker.methods[mname]
				for _, args in ipairs(lists) do
					local ok, object = pcall(maker.make)
					if ok and object ~= nil then call(m, object, args) end
					object = nil
				end
				collectNow()
				calls = calls + callOnSelves(m, hostileSelves, { list(), list(1), list("x") })
			end
		end
	end
	collectNow()
	return functions, calls
end
