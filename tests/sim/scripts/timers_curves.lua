-- timers_curves.lua: the float, quaternion and vector key curves as scripts see them:
-- constants, keys and wrap modes, reported misuse, and a curve following a timer through
-- a link to its ATTR_TIME.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check = T.check
local function near(a, b, tolerance) return T.near(a, b, tolerance or 1e-4) end

for _, class in ipairs({KOVAAnimCurve, KOVAAnimCurveQuat, KOVAAnimCurveVec}) do
	check(class.CLAMP == 0 and class.WRAP == 1 and class.MIRROR == 2 and class.APPEND == 3, "wrap modes")
	check(class.ATTR_TIME == KOVAAnimCurve.ATTR_TIME and class.ATTR_VALUE == KOVAAnimCurve.ATTR_TIME + 1, "attributes")
	check(class.EVENT_UPDATE == 0, "node constants")
	local curve = class.new()
	check(curve:getLength() == 0, "no keys: length 0")
	check(type(curve.setAttrLink) == "function" and type(curve.setWrapMode) == "function", "methods")
end

-- The value table of the wrap modes.
local curve = KOVAAnimCurve.new()
curve:reserveKeys(2)
curve:setKey(1, 0, 0, KOVAEaseType.LINEAR)
curve:setKey(2, 1, 10, KOVAEaseType.LINEAR)
local expected = {
	[KOVAAnimCurve.CLAMP] = {[0.5] = 5, [2] = 10, [1.5] = 10},
	[KOVAAnimCurve.WRAP] = {[0.5] = 5, [2] = 0, [1.5] = 5},
	[KOVAAnimCurve.MIRROR] = {[0.5] = 5, [2] = 0, [1.5] = 5, [-0.5] = 0},
	[KOVAAnimCurve.APPEND] = {[0.5] = 5, [2] = 20, [1.5] = 15},
}
for mode, values in pairs(expected) do
	curve:setWrapMode(mode)
	for time, value in pairs(values) do
		check(near(curve:getValueAtTime(time), value), string.format("mode %d at %g: %g", mode, time, curve:getValueAtTime(time)))
	end
end
curve:setWrapMode()
check(curve:getValueAtTime(2) == 10, "setWrapMode() is CLAMP")
check(curve:getLength() == 1, "length")

-- setKey defaults: value 0, SMOOTH, weight 1.
local smooth = KOVAAnimCurve.new()
smooth:reserveKeys(2)
smooth:setKey(1, 0)
smooth:setKey(2, 2, 8)
check(near(smooth:getValueAtTime(0.5), 0.25), "SMOOTH by default: " .. smooth:getValueAtTime(0.5))
smooth:setKey(1, 0, 0, KOVAEaseType.SMOOTH, 0)
check(near(smooth:getValueAtTime(0.5), 2), "weight 0 is linear")

-- Out-of-range indices and unreserved curves are reported and change nothing.
curve:setKey(3, 5, 99)
curve:setKey(0, 5, 99)
KOVAAnimCurve.new():setKey(1, 5, 99)
check(curve:getValueAtTime(5) == 10 and curve:getLength() == 1, "bad indices change nothing")
curve:reserveKeys(-1)
check(curve:getLength() == 0 and curve:getValueAtTime(3) == 0, "refused reservation: no keys, value 0")

-- One key everywhere, in every wrap mode.
local one = KOVAAnimCurveVec.new()
one:reserveKeys(1)
one:setKey(1, 3, 1, 2, 3)
for mode = 0, 3 do
	one:setWrapMode(mode)
	for _, time in ipairs({-10, 3, 4, 1e30}) do
		local x, y, z = one:getValueAtTime(time)
		check(x == 1 and y == 2 and z == 3, "one key at " .. time)
	end
end

-- Quaternion curves: Euler keys, quaternion keys, Euler and quaternion reads.
local q = KOVAAnimCurveQuat.new()
q:reserveKeys(2)
q:setKey(1, 0, 0, 0, 0, KOVAEaseType.LINEAR)
q:setKeyQuat(2, 1, 0.70710678, 0, 0, 0.70710678, KOVAEaseType.LINEAR)
local qx, qy, qz, qw = q:getValueQuatAtTime(0)
check(near(qx, 0) and near(qy, 0) and near(qz, 0) and near(qw, 1), "identity key")
qx, qy, qz, qw = q:getValueQuatAtTime(1)
check(near(qx, 0.70710678) and near(qw, 0.70710678), "quaternion key as given")
local x, y, z = q:getValueAtTime(0.5)
check(near(x, 0, 1e-3) and near(y, 0, 1e-3) and near(z, 45, 1e-3), string.format("halfway: %g %g %g", x, y, z))

-- A curve following a timer: ATTR_TIME linked to the timer's, ATTR_VALUE read each step.
local step = KOVASim.getStep()
local follower = KOVAAnimCurve.new()
follower:reserveKeys(2)
follower:setKey(1, 0, 0, KOVAEaseType.LINEAR)
follower:setKey(2, 4 * step, 40, KOVAEaseType.LINEAR)
local timer = KOVATimer.new()
timer:setSpan(4 * step)
follower:setAttrLink(KOVAAnimCurve.ATTR_TIME, timer, KOVATimer.ATTR_TIME)
timer:start()
local seen = {}
T.case("a curve following a timer", function()
	for _ = 1, 6 do
		coroutine.yield()
		seen[#seen + 1] = follower:getAttr(KOVAAnimCurve.ATTR_VALUE)
	end
	-- The coroutine runs before the node queue of its step: each reading is the previous step's.
	check(near(seen[#seen], 40), "the curve ends at its last value: " .. table.concat(seen, " "))
	for i = 2, #seen do check(seen[i] >= seen[i - 1], "rising: " .. table.concat(seen, " ")) end
end)

T.done()
