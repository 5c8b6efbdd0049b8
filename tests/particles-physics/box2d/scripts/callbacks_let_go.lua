-- callbacks_let_go.lua: a Box2D collision handler deletes, destroys, stops, re-filters or
-- rebinds its own fixture, the other fixture, their bodies, the arbiter and the world, in
-- every phase, while the world steps. Run under the sanitizer build, where a read of a freed
-- object stops the run.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check = T.check

local function noop() end

-- Each takes the target and the round's world.
local mischief = {
	delete = function(x) kova.deleteLuaData(x) end,
	destroy = function(x) if x.destroy then x:destroy() elseif x.stop then x:stop() end end,
	rebindHandler = function(x) if x.setCollisionHandler then x:setCollisionHandler(noop, KOVABox2DArbiter.ALL) end end,
	refilter = function(x) if x.setFilter then x:setFilter(0) x:setSensor(true) end end,
	deactivate = function(x) if x.setActive then x:setActive(false) end end,
	addFixture = function(x) if x.addRect then x:addRect(0, 0, 1, 1) end end,
	-- Refused while the world is locked (logged), as is a fixture added to a body.
	addBody = function(_, world) check(world:addBody(KOVABox2DBody.DYNAMIC, 0, 0) == nil, "locked") end,
	stopWorld = function(_, world) world:stop() end,
	collect = function() collectgarbage("collect") end,
}
local names = {}
for name in pairs(mischief) do names[#names + 1] = name end
table.sort(names)

local targets = { "fixture", "other", "body", "otherBody", "arbiter", "world" }
local phases = { KOVABox2DArbiter.BEGIN, KOVABox2DArbiter.END, KOVABox2DArbiter.PRE_SOLVE, KOVABox2DArbiter.POST_SOLVE }

-- One world per round: a ball falling onto the ground and bouncing off, so that every phase
-- comes. The handler acts once, in its phase.
local function round(phase, target, how)
	local world = KOVABox2DWorld.new()
	world:setGravity(0, -20)
	local ground = world:addBody(KOVABox2DBody.STATIC)
	ground:addRect(-10, -1, 10, 0)
	local ball = world:addBody(KOVABox2DBody.DYNAMIC, 0, 0.6)
	local fixture = ball:addCircle(0, 0, 0.5)
	fixture:setDensity(1)
	fixture:setRestitution(0.9)
	ball:resetMassData()
	local calls = 0
	fixture:setCollisionHandler(function(p, own, other, arbiter)
		if p ~= phase then return end
		calls = calls + 1
		if calls > 1 then return end
		local x = ({ fixture = own, other = other, arbiter = arbiter, world = world,
			body = own:getBody(), otherBody = other:getBody() })[target]
		mischief[how](x, world)
	end, KOVABox2DArbiter.ALL)
	world:start()
	return world, function() return calls end
end

T.case("collision handlers", function()
	local worlds = {}
	for _, phase in ipairs(phases) do
		for _, target in ipairs(targets) do
			for _, how in ipairs(names) do
				worlds[#worlds + 1] = { round(phase, target, how) }
			end
		end
	end
	T.wait(30)
	local called = 0
	for _, w in ipairs(worlds) do
		if w[2]() > 0 then called = called + 1 end
	end
	check(called > #worlds / 2, "most handlers ran: " .. called .. " of " .. #worlds)
	worlds = nil
	collectgarbage("collect")
	collectgarbage("collect")
end)

T.done()
