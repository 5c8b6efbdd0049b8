-- physics_debug_views.lua: a layer takes a Box2D world and a Chipmunk space as its debug
-- views, holds them while it has them and draws them over the host's frames.
local T = require("kovatest")

local viewport = KOVAViewport.new()
viewport:setSize(64, 64)
viewport:setScale(64, 64)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:showDebugLines(true)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

local function collect()
	collectgarbage()
	collectgarbage()
end

-- Only the layer holds them: they outlive every script reference.
local held = setmetatable({}, { __mode = "v" })
do
	local world = KOVABox2DWorld.new()
	world:addBody(KOVABox2DBody.DYNAMIC, 0, 8):addCircle(0, 0, 4)
	world:addBody(KOVABox2DBody.STATIC):addRect(-30, -2, 30, 0)
	layer:setBox2DWorld(world)
	local space = KOVACpSpace.new()
	local body = KOVACpBody.new(1, KOVACpShape.momentForCircle(1, 2))
	body:setPos(0, 5)
	space:insertPrim(body)
	space:insertPrim(body:addCircle(2))
	space:insertPrim(space:getStaticBody():addSegment(-30, 0, 30, 0, 1))
	layer:setCpSpace(space)
	held.world, held.space = world, space
end
collect()
T.check(held.world and held.space, "the layer holds its world and its space")

T.case("the views draw over frames, then are let go", function()
	held.world:start()
	held.space:start()
	T.wait(5)
	held.world:stop()
	held.space:stop()
	layer:setBox2DWorld(nil)
	-- Another class counts as none (and is logged): the space is let go as well.
	layer:setCpSpace(KOVAProp.new())
	T.wait(1)
	collect()
	T.check(held.world == nil and held.space == nil, "nothing holds them any more")
end)

T.done()
