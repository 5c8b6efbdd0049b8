-- timers_timer.lua: KOVATimer, KOVAEaseDriver and KOVAEaseType as scripts see them:
-- constants, the timer's methods and events, drivers made with setLink, and the node's
-- moveAttr and seekAttr. Stepping cases run in coroutines, one step per frame.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check, wait, case = T.check, T.wait, T.case
local function near(a, b, tolerance) return T.near(a, b, tolerance or 1e-4) end
local step = KOVASim.getStep()

-- Constants: the timer's own, then those it shares with actions and nodes.
local modes = {NORMAL = 0, REVERSE = 1, CONTINUE = 2, CONTINUE_REVERSE = 3, LOOP = 4, LOOP_REVERSE = 5, PING_PONG = 6}
for name, value in pairs(modes) do
	check(KOVATimer[name] == value, name)
	check(KOVAEaseDriver[name] == value, "driver " .. name)
end
check(KOVATimer.EVENT_TIMER_KEYFRAME == 2 and KOVATimer.EVENT_TIMER_LOOP == 3, "timer events")
check(KOVATimer.EVENT_TIMER_BEGIN_SPAN == 4 and KOVATimer.EVENT_TIMER_END_SPAN == 5, "span events")
check(KOVATimer.EVENT_STOP == 1 and KOVATimer.EVENT_UPDATE == 0, "action and node constants")
check(KOVATimer.ATTR_TIME == KOVAEaseDriver.ATTR_TIME and KOVATimer.ATTR_TIME % 0x10000 == 0, "ATTR_TIME")
check(KOVATimer.getClassName() == "KOVATimer" and KOVAEaseDriver.getClassName() == "KOVAEaseDriver", "class names")

local easeNames = {"EASE_IN", "EASE_OUT", "FLAT", "LINEAR", "SHARP_EASE_IN", "SHARP_EASE_OUT", "SHARP_SMOOTH",
	"SMOOTH", "SOFT_EASE_IN", "SOFT_EASE_OUT", "SOFT_SMOOTH", "SPRING", "WOBBLE", "BOUNCE", "BOUNCE_PAST"}
for i, name in ipairs(easeNames) do check(KOVAEaseType[name] == i - 1, name) end
check(KOVAEaseType.getClassName() == "KOVAEaseType" and KOVAEaseType.new == nil, "ease type has no objects")

-- Methods of every kind reach a timer: node, action, event source and its own.
local t = KOVATimer.new()
for _, name in ipairs({"getAttr", "setAttrLink", "moveAttr", "start", "stop", "isDone", "setListener",
		"getTime", "getTimesExecuted", "setCurve", "setMode", "setSpan", "setSpeed", "setTime"}) do
	check(type(t[name]) == "function", "method " .. name)
end
check(t:getTime() == 0 and t:getTimesExecuted() == 0, "fresh timer")
t:setMode(KOVATimer.LOOP)
t:setTime(1.7)
check(near(t:getTime(), 0.7), "setTime folds into the span")
t:setSpan(1, 3)
t:setTime(2)
check(t:getTime() == 2, "span [1, 3]")
check(t:getAttr(KOVATimer.ATTR_TIME) == 2, "ATTR_TIME reads the time")
t:setMode("x")  -- a failed check changes nothing
t:setTime(4)
check(t:getTime() == 2, "still looping over [1, 3]: " .. t:getTime())

case("a normal timer over two steps", function()
	-- A NORMAL timer over two steps: begin, end with the count before it rises, stop.
	local events = {}
	local timer = KOVATimer.new()
	timer:setSpan(2 * step)
	timer:setListener(KOVATimer.EVENT_TIMER_BEGIN_SPAN, function(self, n) events[#events + 1] = "begin" .. n end)
	timer:setListener(KOVATimer.EVENT_TIMER_END_SPAN, function(self, n)
		check(self == timer, "listener gets the timer")
		events[#events + 1] = "end" .. n
	end)
	timer:setListener(KOVATimer.EVENT_STOP, function() events[#events + 1] = "stop" end)
	timer:start()
	check(table.concat(events, " ") == "begin0", "begin at start")
	wait(4)
	check(table.concat(events, " ") == "begin0 end0 stop", table.concat(events, " "))
	check(timer:isDone() and not timer:isActive() and timer:getTimesExecuted() == 1, "finished")
	check(near(timer:getTime(), 2 * step), "time at the end")
end)

case("keyframes", function()
	-- Keyframes of a curve, with their index, count, time and value.
	local curve = KOVAAnimCurve.new()
	curve:reserveKeys(2)
	curve:setKey(1, 0, 5)
	curve:setKey(2, 1, 6)
	local keys = {}
	local timer = KOVATimer.new()
	timer:setCurve(curve)
	timer:setSpeed(0.5 / step)  -- half a span per step
	timer:setListener(KOVATimer.EVENT_TIMER_KEYFRAME, function(self, index, count, time, value)
		keys[#keys + 1] = string.format("%d:%d:%g:%g", index, count, time, value)
	end)
	timer:start()
	wait(4)
	check(table.concat(keys, " ") == "1:0:0:5 2:0:1:6", table.concat(keys, " "))
end)

case("a driver made by a script", function()
	-- A driver made by a script: a value link and a source link, 1-based indices.
	local dest, source = KOVAScriptNode.new(), KOVAScriptNode.new()
	dest:reserveAttrs(2)
	source:reserveAttrs(1)
	source:setAttr(0, 8)
	local driver = KOVAEaseDriver.new()
	driver:reserveLinks(2)
	driver:setLink(1, dest, 0, 6, KOVAEaseType.LINEAR)
	driver:setLink(2, dest, 1, source, 0, KOVAEaseType.LINEAR)
	driver:setLink(3, dest, 0, 100)   -- beyond the reserved links: ignored
	driver:setLink(0, dest, 0, 100)
	driver:setSpan(2 * step)
	check(driver:start() == driver, "start returns the driver")
	wait(5)
	check(near(dest:getAttr(0), 6), "value link: " .. dest:getAttr(0))
	check(near(dest:getAttr(1), 8), "source link: " .. dest:getAttr(1))
	check(not driver:isActive(), "finished")
end)

case("moveAttr and seekAttr", function()
	-- moveAttr and seekAttr return running drivers; length 0 applies at once.
	local node = KOVAScriptNode.new()
	node:reserveAttrs(2)
	node:setAttr(1, 10)
	local move = node:moveAttr(0, 4, 2 * step, KOVAEaseType.LINEAR)
	local seek = node:seekAttr(1, 2, 2 * step)   -- SMOOTH by default
	check(move:getClassName() == "KOVAEaseDriver" and move:isBusy(), "moveAttr starts a driver")
	check(seek:isBusy(), "seekAttr starts a driver")
	wait(5)
	check(near(node:getAttr(0), 4) and near(node:getAttr(1), 2), "moved and sought")
	check(node:moveAttr(0, 1, 0) == nil and node:getAttr(0) == 5, "length 0: at once")
	check(node:seekAttr(0, -3, 0) == nil and node:getAttr(0) == -3, "seek with length 0: at once")
	check(node:moveAttr(7, 1, 1) == nil, "missing attribute: nothing")
	-- Two moves of one attribute sum.
	node:moveAttr(0, 3, 2 * step, KOVAEaseType.LINEAR)
	node:moveAttr(0, 5, 3 * step, KOVAEaseType.LINEAR)
	wait(5)
	check(near(node:getAttr(0), 5), "two moves sum: " .. node:getAttr(0))
end)

T.done()
