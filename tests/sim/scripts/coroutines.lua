-- coroutines.lua: KOVACoroutine as scripts see it: run arguments and yielded steps, functions
-- that return at once, run twice and run from inside the function, blockOnAction inside and
-- outside a coroutine, stop from inside and outside. Each case runs in its own coroutine,
-- one step per frame, all at once; each case's function gets its coroutine first.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check, wait = T.check, T.wait
local step = KOVASim.getStep()
local function case(name, fn, ...)
	return T.case(name, function(...) fn(KOVACoroutine.currentThread(), ...) end, ...)
end

local function forever()
	local c = KOVACoroutine.new()
	c:run(function()
		while true do coroutine.yield() end
	end)
	return c
end

check(KOVACoroutine.getClassName() == "KOVACoroutine", "class name")
check(KOVACoroutine.EVENT_STOP == nil, "the action constants live on KOVAAction")
local sample = KOVACoroutine.new()
check(sample.create == coroutine.create and sample.resume == coroutine.resume, "library functions copied")
check(KOVACoroutine.currentThread() == nil, "no current coroutine outside an update")
sample:setInterval(0.5)
check(sample:getInterval() == 0, "setInterval is ignored")

-- Outside an action update (here the main chunk) there is nothing to make wait: it returns
-- at once with nothing, on a running action too (it raised "only the function of a running
-- coroutine can wait").
local running = forever()
check(select("#", KOVACoroutine.blockOnAction(running)) == 0, "main chunk, running action: returns at once")
check(running:isActive() and running:isBusy(), "the action runs on")
check(select("#", KOVACoroutine.blockOnAction(KOVAAction.new())) == 0, "not running: returns at once")
running:stop()
check(running:isDone() and not running:isActive(), "stopped from outside: thread released")


local argsCase
argsCase = case("run arguments and yields", function(self, a, b)
	check(a == "x" and b == 42 and select("#", a, b) == 2, "run arguments reach the first resume")
	check(self == argsCase, "currentThread is the running coroutine")
	local s = coroutine.yield()
	check(math.abs(s - step) < 1e-6, "a yield returns the step: " .. tostring(s))
	s = coroutine.yield()
	check(math.abs(s - step) < 1e-6, "every yield returns the step: " .. tostring(s))
end, "x", 42)

case("returns at once", function()
	-- A function that returns at once runs once, halts in that tick and raises EVENT_STOP.
	local quick = KOVACoroutine.new()
	local runs, stops = 0, 0
	quick:setListener(KOVAAction.EVENT_STOP, function(c)
		check(c == quick, "EVENT_STOP with the coroutine")
		stops = stops + 1
	end)
	quick:run(function() runs = runs + 1 end)
	check(quick:isActive() and quick:isBusy(), "running")
	wait(1)
	check(runs == 1 and stops == 1 and not quick:isActive(), "ran once and stopped")
end)

case("run twice", function()
	-- run twice before the first update: the second function starts with its own arguments.
	local twice = KOVACoroutine.new()
	local got = {}
	twice:run(function(v) got[#got + 1] = "first " .. v end, 1)
	twice:run(function(v) got[#got + 1] = "second " .. v end, 2)
	wait(1)
	check(table.concat(got, ",") == "second 2", "second function: " .. table.concat(got, ","))
end)

case("run from inside", function()
	-- run from inside the coroutine's own function: the old function goes on to its next
	-- yield (its thread survives collections meanwhile), the new one starts next update.
	local restarter = KOVACoroutine.new()
	local log = {}
	restarter:run(function()
		log[#log + 1] = "old"
		restarter:run(function(v) log[#log + 1] = "new " .. v end, 7)
		-- Collect from a nested coroutine: the collector then sees this thread only as
		-- suspended, so nothing but the resume itself keeps it alive.
		coroutine.wrap(function()
			collectgarbage("collect")
			collectgarbage("collect")
		end)()
		log[#log + 1] = "old continues"
		coroutine.yield()
		log[#log + 1] = "old resumed"
	end)
	wait(3)
	collectgarbage("collect")
	check(table.concat(log, ",") == "old,old continues,new 7", "restart: " .. table.concat(log, ","))
	check(not restarter:isActive(), "the new function returned")
end)

case("blockOnAction", function(self)
	-- blockOnAction waits until the action is done; the yield inside returns the step.
	local worker = KOVACoroutine.new()
	local ticks = 0
	worker:run(function()
		for _ = 1, 3 do
			ticks = ticks + 1
			coroutine.yield()
		end
	end)
	local r = KOVACoroutine.blockOnAction(worker)
	check(ticks == 3 and not worker:isBusy(), "resumed after the worker finished: " .. ticks)
	check(math.abs(r - step) < 1e-6, "blockOnAction returns the step: " .. tostring(r))
	check(select("#", KOVACoroutine.blockOnAction(KOVAAction.new())) == 0, "not running: at once")
	check(select("#", KOVACoroutine.blockOnAction(self)) == 0, "not on itself")
end)

case("a plain listener cannot wait", function()
	-- While a coroutine is updated, a plain listener cannot wait: it would block that coroutine.
	local target = forever()
	local victim = KOVAAction.new()
	local refused
	victim:setListener(KOVAAction.EVENT_STOP, function()
		refused = select(2, pcall(KOVACoroutine.blockOnAction, target))
	end)
	victim:start()
	victim:stop()
	check(refused and tostring(refused):find("blockOnAction"), "refused in a listener: " .. tostring(refused))
	-- Nor can a thread of its own that the coroutine's function resumes.
	local ok, err = coroutine.resume(coroutine.create(function() return KOVACoroutine.blockOnAction(target) end))
	check(not ok and tostring(err):find("blockOnAction"), "refused in a thread of coroutine.create: " .. tostring(err))
	target:stop()
end)

case("stop from inside", function()
	-- stop from inside the function: the coroutine leaves at once and lets go of its thread
	-- when the resume ends.
	local quitter = KOVACoroutine.new()
	local after = nil
	quitter:run(function()
		quitter:stop()
		after = "went on"
		coroutine.yield()
		after = "resumed"
	end)
	wait(2)
	check(after == "went on" and not quitter:isActive() and quitter:isDone(), "stopped itself: " .. tostring(after))
end)

case("thread information", function()
	-- Thread information for the slow-update log.
	KOVAActionMgr.setThreadInfoEnabled(true)
	local described = KOVACoroutine.new()
	described:run(function() end)
	KOVAActionMgr:setThreadInfoEnabled(false)
	wait(1)
	check(not described:isActive(), "described coroutine ran")
end)

T.done()
