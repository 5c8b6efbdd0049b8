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

-- Hostile single values. The object-valued ones are filled in per class (see hostileValues).
local scalarValues = list(nil, true, false, 0, -0, 1, -1, 0.5, -0.5, NaN, math.huge, -math.huge,
	2 ^ 31, 2 ^ 31 - 1, 2 ^ 32, 2 ^ 32 - 1, 2 ^ 53, -2 ^ 31, -2 ^ 32, 1e300, -1e300, 1e-300,
	"", "x", "0", "-1", longString, "\0\1\2\255", "%s%s%n", {}, { 1, 2, 3 }, { x = 1 },
	function() end, function() error("hostile callback") end, coroutine.create(function() end),
	function(first) if kova then pcall(kova.deleteLuaData, first) end end,   -- deletes what calls it
	function() collectgarbage("collect") end,
	plainUserdata, io.stdout)

-- Numbers that pass a number check but are no sensible count, index, size or time.
local badNumbers = list(-1, 0, NaN, math.huge, -math.huge, 2 ^ 31, 2 ^ 32, 2 ^ 53, -2 ^ 31, 1e300, 0.5)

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
local function argumentLists(values)
	local lists = { list() }
	for i = 1, values.n do
		local v = values[i]
		lists[#lists + 1] = list(v)
		lists[#lists + 1] = list(v, v, v, v, v, v)
	end
	-- One hostile number among otherwise plain numbers, in each of the first five places.
	for place = 1, 5 do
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
local function reachableFunctions(value)
	local found, seen = {}, {}
	local queue = { getmetatable(value) }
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
			queue[#queue + 1] = getmetatable(t)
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

local calls = 0
local function call(f, self, args)
	calls = calls + 1
	if self == nil then
		pcall(f, unpack(args, 1, args.n))
	else
		pcall(f, self, unpack(args, 1, args.n))
	end
end

--- sweepClass(name, isSingleton, skip [, trace]) -> functions called, calls made. trace, when
--- given, is called with each function's name before its calls.
function sweepClass(name, isSingleton, skip, trace)
	local class = _G[name]
	if class == nil then return 0, 0 end
	calls = 0
	local functions = 0
	local values = hostileValues(type(class) == "table" and class or nil)
	local lists = argumentLists(values)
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
							-- Memory an object was told to take (a huge reserve, say) lives outside
							-- Lua's count: collect it before the next one asks again.
							object = nil
							collectgarbage("collect")
						end
					end
					for i = 1, hostileSelves.n do
						for _, args in ipairs({ list(), list(1), list("x"), list(nil, nil) }) do
							calls = calls + 1
							pcall(m, hostileSelves[i], unpack(args, 1, args.n))
						end
					end
				end
			end
		end
	end
	collectgarbage("collect")
	return functions, calls
end
