-- kovatest_cases.lua: cases run side by side, as kovatest's description says: each starts at
-- the next step and every unfinished case is resumed once a step, so two that wait
-- interleave; a case that waits until another has finished runs after it.
local T = require("kovatest")

local log = {}
local function steps(name, count)
	for i = 1, count do
		log[#log + 1] = name .. i
		T.wait(1)
	end
end

local firstDone = false
T.case("first", function()
	steps("a", 3)
	firstDone = true
end)
T.case("second", function() steps("b", 3) end)
T.case("after the first", function()
	T.wait(function() return firstDone end, "the first case")
	steps("c", 2)
end)
T.case("the order", function()
	T.wait(8)
	T.check(table.concat(log, " ") == "a1 b1 a2 b2 a3 b3 c1 c2", "cases interleave: " .. table.concat(log, " "))
end)
T.case("results says what it compares", function()
	T.results(T.pack(1, nil), T.pack(1, nil), "packed lists")
	for _, args in ipairs({ { {}, {} }, { { 1 }, T.pack(1) }, { T.pack(1), nil } }) do
		local ok, err = pcall(T.results, args[1], args[2], "call")
		T.check(not ok and err:find("lists made by kovatest.pack", 1, true), "results refused: " .. tostring(err))
	end
end)
-- A wait for another thread pauses the steps in real time while its work is not done: a task
-- thread's load of a file, whose callback comes in a later step.
T.case("a wait for a thread's work", function()
	local ok, err = pcall(T.waitForThread, "done")
	T.check(not ok and err:find("kovatest.waitForThread: a function", 1, true), tostring(err))
	local path = os.tmpname()
	local file = assert(io.open(path, "wb"))
	file:write("hello")
	file:close()
	local buffer, loaded = KOVADataBuffer.new(), nil
	buffer:loadAsync(path, KOVATaskThread.new(), function(b) loaded = b:getString() end)
	T.waitForThread(function() return loaded ~= nil end, "the load")
	os.remove(path)
	T.check(loaded == "hello", tostring(loaded))
end)
T.done()
