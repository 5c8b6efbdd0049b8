-- anim_api.lua: KOVAAnim as scripts see it: the timer's class table, "apply", "getLength",
-- "reserveLinks" and "setLink" with their argument rules, links to transforms and to other
-- nodes, and an animation played by the simulation with the timer's events.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check, wait, case = T.check, T.wait, T.case
local function near(a, b, tolerance) return T.near(a, b, tolerance or 1e-4) end
local function linear(...)
	local kv = { ... }
	local c = KOVAAnimCurve.new()
	c:reserveKeys(#kv / 2)
	for i = 1, #kv, 2 do c:setKey((i + 1) / 2, kv[i], kv[i + 1], KOVAEaseType.LINEAR) end
	return c
end

check(KOVAAnim.getClassName() == "KOVAAnim", "class name")
check(KOVAAnim.EVENT_TIMER_END_SPAN == KOVATimer.EVENT_TIMER_END_SPAN and KOVAAnim.LOOP == KOVATimer.LOOP,
	"the class table is the timer's")
check(KOVAAnim.ATTR_TIME == KOVATimer.ATTR_TIME, "the timer's time attribute")

local anim = KOVAAnim.new()
check(anim:getLength() == 0, "length 0 at first")
check(select("#", anim:apply()) == 0, "apply with no links")

-- setLink needs reserved links, a node target and an attribute it answers.
local t = KOVATransform.new()
local curve = linear(0, 0, 4, 8)
anim:setLink(1, curve, t, KOVATransform.ATTR_X_LOC)
check(anim:getLength() == 0, "no links reserved: ignored")
anim:reserveLinks(3)
anim:setLink(1, curve, t, KOVATransform.ATTR_WORLD_X_LOC + 100)
check(anim:getLength() == 0, "missing attribute: ignored")
anim:setLink(1, curve, t)
check(anim:getLength() == 0, "attribute id required by the check")
anim:setLink(1, curve, t, KOVATransform.ATTR_X_LOC)
check(anim:getLength() == 4, "linked")

-- Links to any node: a script node's attribute, relative.
local sn = KOVAScriptNode.new()
sn:reserveAttrs(1)
sn:setAttr(0, 1)
anim:setLink(2, linear(0, 0, 1, 10), sn, 0, true)
-- And the y location, absolute, from a vector-free float curve with one key.
anim:setLink(3, linear(0, 7), t, KOVATransform.ATTR_Y_LOC)
check(anim:getLength() == 4, "shorter curves keep the length")

anim:apply(2)
check(t:getAttr(KOVATransform.ATTR_X_LOC) == 4 and t:getAttr(KOVATransform.ATTR_Y_LOC) == 7, "apply(t)")
check(sn:getAttr(0) == 1, "relative links wait for two times")
anim:apply(0, 0.5)
check(near(sn:getAttr(0), 6), "relative: the change over [0, 0.5]")
check(t:getAttr(KOVATransform.ATTR_X_LOC) == 1, "absolute: the value at the second time")
anim:apply(2, 2)
check(near(sn:getAttr(0), 6), "equal times add nothing")
anim:setLink(2, "not a curve", sn, 0, "yes")   -- checked out: nothing changes
anim:apply(0.5, 1)
check(near(sn:getAttr(0), 11), "the link kept its curve")

case("played by the simulation", function()
	-- Played by the simulation: steps of 1/4 s over a 1 s curve, end event at the end.
	KOVASim.setStep(1 / 4)
	local mover = KOVATransform.new()
	mover:setLoc(0, 10, 0)
	local a = KOVAAnim.new()
	a:reserveLinks(2)
	a:setLink(1, linear(0, 0, 1, 40), mover, KOVATransform.ATTR_X_LOC)
	a:setLink(2, linear(0, 0, 1, 40), mover, KOVATransform.ATTR_Y_LOC, true)
	local ends = 0
	a:setListener(KOVATimer.EVENT_TIMER_END_SPAN, function(self) ends = ends + 1 end)
	a:start()
	wait(3)
	check(near(mover:getAttr(KOVATransform.ATTR_X_LOC), 20), "halfway")
	wait(3)
	check(ends == 1 and not a:isActive(), "one end event, then stopped")
	local wx, wy = mover:getWorldLoc()
	check(near(wx, 40) and near(wy, 50), "absolute and relative ends, in the matrices too")
	KOVASim.setStep(1 / 60)
end)

T.done()
