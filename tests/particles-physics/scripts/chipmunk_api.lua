-- chipmunk_api.lua: the Chipmunk classes as a game script meets them in the host's frame
-- loop: constants, a space started as an action, a body falling onto the space's static
-- ground with a handler called, and a transform parented to the body following it.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local function check(cond, message)
	if not cond then error(message, 2) end
end

check(KOVACpSpace.BEGIN == 1 and KOVACpSpace.PRE_SOLVE == 2 and KOVACpSpace.POST_SOLVE == 4, "phases")
check(KOVACpSpace.SEPARATE == 8 and KOVACpSpace.ALL == 15 and KOVACpSpace.EVENT_STOP == 1, "space constants")
check(KOVACpBody.NONE == 0 and KOVACpBody.REMOVE_BODY == 1 and KOVACpBody.REMOVE_BODY_AND_SHAPES == 2, "flags")
check(KOVACpBody.ATTR_WORLD_X_LOC ~= nil and KOVACp.INFINITY == math.huge, "inherited constants")
check(KOVACpBody.new().setLoc == nil, "a body is not an editable transform")

local space = KOVACpSpace.new()
space:setGravity(0, -1000)
local ground = space:getStaticBody():addSegment(-100, 0, 100, 0, 1)
ground:setType(1)
space:insertPrim(ground)

local body = KOVACpBody.new(1, KOVACpShape.momentForCircle(1, 2))
body:setPos(0, 5)
space:insertPrim(body)
local ball = body:addCircle(2)
ball:setType(2)
space:insertPrim(ball)

local follower = KOVATransform.new()
follower:setParent(body)

local touched = false
space:setCollisionHandler(2, 1, KOVACpSpace.BEGIN, function(phase, a, b, arbiter)
	check(a == ground and b == ball and arbiter:countContacts() >= 1, "handler arguments")
	touched = true
end)
space:start()

require("kovatest").case("the space steps", function()
	-- This coroutine runs after the space in each step, before the node updates: the
	-- follower shows where the body was at the end of the previous step.
	local x, y
	for _ = 1, 8 do
		x, y = body:getPos()
		coroutine.yield()
	end
	check(y < 5, "the body fell")
	local wx, wy = follower:getWorldLoc()
	check(math.abs(wx - x) < 1e-3 and math.abs(wy - y) < 1e-3, "the follower is where the body was")
	check(touched, "the ball reached the ground: " .. y)
end)

require("kovatest").done()
