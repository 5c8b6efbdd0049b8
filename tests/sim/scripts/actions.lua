-- actions.lua: the action tree as scripts see it: constants, start and stop with the stop
-- event, children, throttle, interval, pause, clear, and stop listeners that restart their
-- action forever. Each case runs in its own coroutine, one step per frame, all at once.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check, near, wait, case = T.check, T.near, T.wait, T.case
local step = KOVASim.getStep()

check(KOVAAction.EVENT_STOP == 1 and KOVAAction.EVENT_UPDATE == 0, "constants")
check(KOVAAction.getClassName() == "KOVAAction", "class name")
check(KOVANode == nil, "the node base class is not published")
check(KOVAActionMgr.getRoot() == KOVAActionMgr:getRoot(), "root in both call forms")
check(KOVAActionMgr.getRoot():getClassName() == "KOVAAction", "root is a plain action")

-- A coroutine under parent that records what each resume after the first received.
local function probe(parent)
	local co = KOVACoroutine.new()
	local seen = {}
	co:run(function()
		while true do seen[#seen + 1] = coroutine.yield() end
	end)
	co:attach(parent)
	return co, seen
end

case("a plain action stops at its first visit", function()
	-- A plain action with no children is finished at its first visit: it detaches and
	-- raises EVENT_STOP with itself as the argument.
	local plain = KOVAAction.new()
	local stoppedWith, stops = nil, 0
	plain:setListener(KOVAAction.EVENT_STOP, function(a)
		stoppedWith = a
		stops = stops + 1
	end)
	check(plain:start() == plain, "start returns self")
	check(plain:isActive() and plain:isDone() and not plain:isBusy(), "started without work")
	wait(1)
	check(stops == 1 and stoppedWith == plain, "EVENT_STOP once, with the action")
	check(not plain:isActive(), "detached itself")
end)

case("done but not yet visited", function()

	-- Work done but not visited since: done, not busy, still active.
	local parent, child = KOVAAction.new(), KOVAAction.new()
	check(parent:addChild(child) == parent, "addChild returns self")
	parent:start()
	check(parent:isBusy(), "busy with a child")
	child:detach()
	check(parent:isDone() and not parent:isBusy() and parent:isActive(), "done but not yet visited")
	check(parent:addChild(KOVAScriptNode.new()) == parent and parent:isDone(), "a node is not a child")
	local other = KOVAAction.new()
	check(other:start(parent) == other and other:isActive() and parent:isBusy(), "start under a parent")
	other:detach()
	wait(1)
	check(not parent:isActive(), "left at its visit")
end)

case("throttle", function()

	-- Throttle 0.5 on a parent halves the step of its subtree.
	local slow = KOVAAction.new()
	check(slow:throttle(0.5) == slow, "throttle returns self")
	local _, seenSlow = probe(slow)
	slow:start()
	wait(3)
	check(#seenSlow >= 2 and near(seenSlow[#seenSlow], step * 0.5), "throttled step " .. tostring(seenSlow[#seenSlow]))
	slow:stop()
end)

case("pause", function()

	-- A paused parent keeps its place; its subtree waits.
	local holder = KOVAAction.new()
	local _, seenHeld = probe(holder)
	holder:start()
	wait(2)
	local count = #seenHeld
	holder:pause()
	wait(2)
	check(#seenHeld == count and holder:isActive(), "paused subtree waits")
	holder:pause(false)
	wait(1)
	check(#seenHeld == count + 1, "runs again after the pause")
	holder:stop()
end)

case("interval", function()
	-- Simulation time 0 reads as "never ran": start once the clock has moved.
	wait(2)

	-- An interval parent runs on simulation time, with the elapsed time as its step.
	local periodic = KOVAAction.new()
	check(periodic:setInterval(0.03) == periodic and near(periodic:getInterval(), 0.03), "interval")
	local _, seenPeriodic = probe(periodic)
	periodic:start()
	wait(7)
	periodic:stop()
	check(#seenPeriodic >= 2 and #seenPeriodic <= 4, "interval runs: " .. #seenPeriodic)
	for i = 1, #seenPeriodic do
		check(near(seenPeriodic[i], 2 * step, 1e-4), "interval step " .. tostring(seenPeriodic[i]))
	end
	check(KOVAAction.getIntervalDefault() == 0, "default interval")
	KOVAAction.setIntervalDefault(0.25)
	check(KOVAAction.new():getInterval() == 0.25, "new actions take the default")
	KOVAAction.setIntervalDefault()
	check(KOVAAction.getIntervalDefault() == 0, "default reset")
end)

case("clear", function()

	-- An action cannot go under its own child.
	local up, down = KOVAAction.new(), KOVAAction.new()
	up:addChild(down)
	down:addChild(up)
	check(not up:isActive() and up:isBusy() == false, "refused")

	-- clear detaches the children present, each raising EVENT_STOP; a listener putting its
	-- action straight back does not keep clear going.
	local box = KOVAAction.new()
	local boxStops = 0
	for _ = 1, 3 do
		local c = KOVAAction.new()
		c:setListener(KOVAAction.EVENT_STOP, function() boxStops = boxStops + 1 end)
		box:addChild(c)
	end
	check(box:clear() == box and box:isDone() and boxStops == 3, "clear")
	local sticky = KOVAAction.new()
	sticky:setListener(KOVAAction.EVENT_STOP, function(a) box:addChild(a) end)
	box:addChild(sticky)
	box:clear()
	check(not box:isDone(), "put back by its listener")
	sticky:setListener(KOVAAction.EVENT_STOP, nil)
	box:clear()
	check(box:isDone(), "cleared")
end)

case("a stop listener that restarts", function()

	-- A stop listener that restarts its action forever: each step still ends.
	local restarts = 0
	local forever = KOVAAction.new()
	forever:setListener(KOVAAction.EVENT_STOP, function(a)
		restarts = restarts + 1
		a:start()
	end)
	forever:start()
	wait(1)
	check(restarts > 1, "restarted within the step: " .. restarts)
	forever:setListener(KOVAAction.EVENT_STOP, nil)
	wait(2)
	check(not forever:isActive(), "stops once the listener lets it")
end)

case("a collected parent", function()

	-- A parent collected by the garbage collector lets its children go without EVENT_STOP
	-- (no Lua runs from inside a finaliser).
	local orphanStops = 0
	local kept = KOVAAction.new()
	kept:setListener(KOVAAction.EVENT_STOP, function() orphanStops = orphanStops + 1 end)
	do
		local doomed = KOVAAction.new()
		doomed:addChild(kept)
	end
	collectgarbage("collect")
	collectgarbage("collect")
	check(not kept:isActive() and orphanStops == 0, "children of a collected parent")
end)

T.done()
