-- transform_api.lua: KOVATransform as scripts see it: the class table (attribute ids,
-- quaternion conversions), defaults of every getter and setter, argument defaults, the world
-- getters after a step, parents, node links to the world attributes, eased moves through
-- the simulation, and calls with a wrong self that do nothing.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check, wait, case = T.check, T.wait, T.case
local function near(a, b, tolerance) return T.near(a, b, tolerance or 1e-4) end
local function near3(x, y, z, ex, ey, ez, tolerance)
	return near(x, ex, tolerance) and near(y, ey, tolerance) and near(z, ez, tolerance)
end
-- The expected values first, so a getter's three results can come last.
local function is3(ex, ey, ez, x, y, z, tolerance)
	return near3(x, y, z, ex, ey, ez, tolerance)
end

-- Class table: the node constant, 8 world ids with the base's class bits, 16 with the
-- transform's; indices in table order.
check(KOVATransform.getClassName() == "KOVATransform", "class name")
check(KOVATransformBase == nil, "the base has no class of its own")
check(KOVATransform.EVENT_UPDATE == 0, "node constant")
local world = { "ATTR_WORLD_X_LOC", "ATTR_WORLD_Y_LOC", "ATTR_WORLD_Z_LOC", "ATTR_WORLD_Z_ROT",
	"ATTR_WORLD_X_SCL", "ATTR_WORLD_Y_SCL", "ATTR_WORLD_Z_SCL", "TRANSFORM_TRAIT" }
local own = { "ATTR_X_PIV", "ATTR_Y_PIV", "ATTR_Z_PIV", "ATTR_X_LOC", "ATTR_Y_LOC", "ATTR_Z_LOC",
	"ATTR_X_ROT", "ATTR_Y_ROT", "ATTR_Z_ROT", "ATTR_X_SCL", "ATTR_Y_SCL", "ATTR_Z_SCL",
	"ATTR_ROTATE_QUAT", "ATTR_TRANSLATE", "INHERIT_LOC", "INHERIT_TRANSFORM" }
local function split(id) return math.floor(id / 65536), id % 65536 end
local baseClass = split(KOVATransform[world[1]])
local ownClass = split(KOVATransform[own[1]])
check(baseClass ~= ownClass, "two class parts")
for i, name in ipairs(world) do
	local c, index = split(KOVATransform[name])
	check(c == baseClass and index == i - 1, name)
end
for i, name in ipairs(own) do
	local c, index = split(KOVATransform[name])
	check(c == ownClass and index == i - 1, name)
end

-- Quaternion conversions (scalar last in Lua), missing arguments 0.
local x, y, z, w = KOVATransform.convRPYToQuat(0, 0, 90)
check(near3(x, y, z, math.sqrt(0.5), 0, 0) and near(w, math.sqrt(0.5)), "convRPYToQuat")
local a, b, c = KOVATransform.convQuatToRPY(x, y, z, w)
check(near3(a, b, c, 0, 0, 90), "convQuatToRPY inverts it")
a, b, c = KOVATransform.convQuatToRPY(nil, nil, nil, 1)
check(near3(a, b, c, 0, 0, 0), "identity")
check(select("#", KOVATransform.convQuatToRPY()) == 3, "all missing: three numbers")
x, y, z, w = KOVATransform.convRPYToQuat()
check(x == 0 and y == 0 and z == 0 and w == 1, "no angles: identity")

-- Defaults after construction; the matrices are identity until an update.
local t = KOVATransform.new()
check(is3(0, 0, 0, t:getLoc()) and is3(0, 0, 0, t:getPiv()), "location and pivot 0")
check(is3(0, 0, 0, t:getRot()) and is3(1, 1, 1, t:getScl()), "rotation 0, scale 1")
t:setLoc(1, 2, 3)
check(is3(0, 0, 0, t:getWorldLoc()), "world getters lag behind setters")
t:forceUpdate()
check(is3(1, 2, 3, t:getWorldLoc()), "forceUpdate rebuilds")
check(t:getAttr(KOVATransform.ATTR_WORLD_Z_LOC) == 3, "world attribute")
check(t:getAttr(KOVATransform.TRANSFORM_TRAIT) == 0, "the matrix pointer reads as 0")
check(near(t:getWorldRot(), 90), "unrotated world rotation reads 90")

-- Argument defaults: setScl(x, y = x, z = 1), addScl(dx, dy = dx, dz = 0), others 0.
t:setLoc()
check(is3(0, 0, 0, t:getLoc()), "setLoc()")
t:setScl(2)
check(is3(2, 2, 1, t:getScl()), "setScl(2)")
t:setScl()
check(is3(0, 0, 1, t:getScl()), "setScl()")
t:setScl(1, 1, 1)
t:addScl(2)
check(is3(3, 3, 1, t:getScl()), "addScl(2)")
t:addLoc(1) t:addPiv(0, 1) t:addRot(0, 0, 45)
check(is3(1, 0, 0, t:getLoc()) and is3(0, 1, 0, t:getPiv()) and is3(0, 0, 45, t:getRot()), "adders")
t:setPiv(1, 2, 3) t:setRot(4, 5, 6)
check(is3(1, 2, 3, t:getPiv()) and is3(4, 5, 6, t:getRot()), "setters")
t:setLoc("x", {}, 7)
check(is3(0, 0, 7, t:getLoc()), "non-numbers take the defaults")

-- Attributes through the node methods.
t:setAttr(KOVATransform.ATTR_X_LOC, 9)
check(t:getAttr(KOVATransform.ATTR_X_LOC) == 9, "setAttr / getAttr")
check(select("#", t:getAttr(KOVATransform.INHERIT_LOC)) == 0, "link destinations are not attributes")

-- A wrong self does nothing and returns nothing.
check(select("#", t.getLoc(5)) == 0, "number as self")
check(select("#", t.getLoc(KOVAAnimCurve.new())) == 0, "another class as self")
t.setLoc(KOVAAnimCurve.new(), 1, 2, 3)
check(t:getAttr(KOVATransform.ATTR_X_LOC) == 9, "unchanged")

-- modelToWorld / worldToModel round trip.
local r = KOVATransform.new()
r:setLoc(10, -5, 0) r:setRot(0, 0, 90) r:setScl(2, 4, 1) r:setPiv(1, 1, 0)
r:forceUpdate()
local wx, wy, wz = r:modelToWorld(3, 2, 1)
check(near3(wx, wy, wz, 10 - 4, -5 + 4, 1), "modelToWorld")
check(is3(3, 2, 1, r:worldToModel(wx, wy, wz)), "worldToModel")
check(is3(10 + 4, -5 - 2, 0, r:modelToWorld()), "missing point: the origin")

-- Parents through the simulation: a child follows its parent in the same step; nil or a
-- non-node drops the link; the transform itself is refused as its own parent.
local p, kid = KOVATransform.new(), KOVATransform.new()
kid:setLoc(1, 0, 0)
kid:setParent(p)
check(kid:getAttrLink(KOVATransform.INHERIT_TRANSFORM) == p, "parent link")
kid:setParent(kid)
check(kid:getAttrLink(KOVATransform.INHERIT_TRANSFORM) == p, "self refused, link kept")
p:setParent(kid)
check(p:getAttrLink(KOVATransform.INHERIT_TRANSFORM) == nil, "a loop is refused")

case("a child follows its parent", function()
	p:setLoc(0, 5, 0)
	p:setRot(0, 0, 90)
	wait(1)
	check(is3(0, 6, 0, kid:getWorldLoc()), "child follows its parent")
	kid:setParent({})
	check(kid:getAttrLink(KOVATransform.INHERIT_TRANSFORM) == nil, "a table drops the parent")
	wait(1)
	check(is3(1, 0, 0, kid:getWorldLoc()), "and the child is on its own again")
end)

case("eased moves", function()
	-- An eased move returns a running driver and lands exactly; the immediate form does not.
	KOVASim.setStep(1 / 8)
	local m = KOVATransform.new()
	local d = m:moveLoc(4, 0, 0, 0.5, KOVAEaseType.SMOOTH)
	check(d:getClassName() == "KOVAEaseDriver" and d:isActive(), "a running driver")
	local s = m:seekScl(2, 2, 2, 0.5)
	check(s and s ~= d, "seekScl makes its own driver")
	wait(5)
	check(not d:isActive() and is3(4, 0, 0, m:getLoc()), "the move lands on the target")
	check(is3(2, 2, 2, m:getScl()), "the seek lands on the target")
	check(select("#", m:moveLoc(1, 0, 0)) == 0, "no length: immediate")
	check(is3(5, 0, 0, m:getLoc()), "immediate move")
	KOVASim.setStep(1 / 60)
end)

T.done()
