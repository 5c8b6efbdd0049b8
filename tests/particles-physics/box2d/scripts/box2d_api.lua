-- box2d_api.lua: the Box2D classes as scripts see them: class tables and constants, who may
-- call "new", argument defaults, a world stepping as an action over the host's frames, and
-- calls on bindings whose physics objects are gone.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local function check(cond, message)
	if not cond then error(message, 2) end
end
local function near(a, b, tolerance)
	return math.abs(a - b) <= (tolerance or 1e-4)
end

-- Class tables and constants.
check(KOVABox2DWorld.DEBUG_DRAW_SHAPES == 1 and KOVABox2DWorld.DEBUG_DRAW_JOINTS == 2, "draw flags")
check(KOVABox2DWorld.DEBUG_DRAW_BOUNDS == 4 and KOVABox2DWorld.DEBUG_DRAW_PAIRS == 8, "draw flags")
check(KOVABox2DWorld.DEBUG_DRAW_CENTERS == 16 and KOVABox2DWorld.DEBUG_DRAW_DEFAULT == 19, "draw flags")
check(KOVABox2DWorld.EVENT_STOP == 1, "action constants")
check(KOVABox2DBody.STATIC == 0 and KOVABox2DBody.KINEMATIC == 1 and KOVABox2DBody.DYNAMIC == 2, "body types")
check(KOVABox2DBody.ATTR_WORLD_X_LOC ~= nil, "transform constants")
local phases = { BEGIN = 1, END = 2, POST_SOLVE = 4, PRE_SOLVE = 8, ALL = 15 }
for name, value in pairs(phases) do check(KOVABox2DArbiter[name] == value, name) end
check(KOVABox2DArbiter.new() == nil, "the engine alone makes arbiters")
local classes = { "KOVABox2DWorld", "KOVABox2DBody", "KOVABox2DFixture", "KOVABox2DArbiter",
	"KOVABox2DDistanceJoint", "KOVABox2DFrictionJoint", "KOVABox2DGearJoint", "KOVABox2DMouseJoint",
	"KOVABox2DPrismaticJoint", "KOVABox2DPulleyJoint", "KOVABox2DRevoluteJoint", "KOVABox2DRopeJoint",
	"KOVABox2DWeldJoint", "KOVABox2DWheelJoint" }
for _, name in ipairs(classes) do check(_G[name].getClassName() == name, name) end
check(KOVABox2DJoint == nil and KOVABox2DBinding == nil, "no classes for the bases")

-- Defaults.
local world = KOVABox2DWorld.new()
check(select("#", world:getGravity()) == 2 and world:getGravity() == 0, "no gravity at first")
check(near(world:getTimeToSleep(), 0.5) and near(world:getLinearSleepTolerance(), 0.01), "sleep defaults")
check(near(world:getAngularSleepTolerance(), 2, 1e-3), "angular sleep default")
check(world:getAutoClearForces(), "forces cleared after each step")
world:setAutoClearForces(false)
check(not world:getAutoClearForces(), "setAutoClearForces")
world:setAutoClearForces()
local body = world:addBody(KOVABox2DBody.STATIC)
check(body:getClassName() == "KOVABox2DBody" and not body:isBullet() and body:isActive(), "addBody defaults")
check(body:getMass() == 0 and select(2, body:getPosition()) == 0, "a static body at the origin")
local fixture = body:addRect(0, 0, 2, 1)
check(fixture:getBody() == body, "getBody")
local category, mask, group = fixture:getFilter()
check(category == 1 and mask == 0xffff and group == 0, "default filter")
local edges = body:addEdges({ 0, 0, 1, 0, 2, 0, 3, 1 })
check(#edges == 2 and edges[1]:getClassName() == "KOVABox2DFixture", "addEdges")
check(body:addPolygon({ 0, 0, 1, 0, 1, 1, 0, 1, 0.5, 1.5, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6 }) ~= nil, "the first 8 vertices")
check(body:addChain({ 0, 0, 1, 1, 2, 0 }, true) ~= nil, "a loop of three")

-- A started world steps its bodies over the host's frames.
world:setGravity(0, -10)
local ball = world:addBody(KOVABox2DBody.DYNAMIC, 10, 10)
ball:addCircle(0, 0, 0.5):setDensity(1)
ball:resetMassData()
-- A dynamic body whose shapes have no density weighs 1, and falls like any other.
local light = world:addBody(KOVABox2DBody.DYNAMIC, 20, 10)
light:addRect(0, 0, 1, 1)
light:resetMassData()
check(light:getMass() == 1 and light:getInertia() == 0, "a dynamic body has mass 1 at least")
world:start()
require("kovatest").case("the world steps", function()
	for _ = 1, 5 do coroutine.yield() end
	local x, y = ball:getPosition()
	check(x == 10 and y < 10, "the ball falls")
	check(select(2, light:getPosition()) < 10, "so does the massless one")
	-- Node updates run after the actions of a step: the matrix is current once forced.
	ball:forceUpdate()
	local wx, wy = ball:getWorldLoc()
	check(near(wx, x) and near(wy, y), "its matrix follows")

	-- Bindings whose physics objects are gone report it and return nothing.
	ball:destroy()
	fixture:destroy()
	check(select("#", ball:getPosition()) == 0, "no results without a body")
	check(select("#", fixture:getFilter()) == 0 and fixture:getBody() == nil, "no results without a fixture")
	ball:destroy()  -- nothing more happens
	world:stop()
	done = true
end)
require("kovatest").case("the world case finishes", function()
	for _ = 1, 8 do coroutine.yield() end
	check(done, "the world case did not finish")
end)

require("kovatest").done()
