-- callbacks_let_go.lua: a Chipmunk collision handler deletes, removes, stops, re-types or
-- rebinds its shapes, their bodies, the arbiter and the space, in every phase, while the space
-- steps; a particle system's and an emitter's stop listeners do the same to each other. Run
-- under the sanitizer build, where a read of a freed object stops the run.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check = T.check

local function noop() end

-- Each takes the target and the round's space.
local mischief = {
	delete = function(x) kova.deleteLuaData(x) end,
	remove = function(x, space)
		if x == space then space:stop() elseif x.getBody or x.addCircle then space:removePrim(x) end
	end,
	clearHandler = function(_, space) space:setCollisionHandler(2, 1, KOVACpSpace.ALL, nil) end,
	rebindHandler = function(_, space) space:setCollisionHandler(2, 1, KOVACpSpace.ALL, noop) end,
	retype = function(x) if x.setType then x:setType(3) x:setIsSensor(true) end end,
	insert = function(_, space)
		local body = KOVACpBody.new(1, 1)
		space:insertPrim(body)
		space:insertPrim(body:addCircle(1))
	end,
	stopSpace = function(_, space) space:stop() end,
	collect = function() collectgarbage("collect") end,
}
local names = {}
for name in pairs(mischief) do names[#names + 1] = name end
table.sort(names)

local targets = { "a", "b", "bodyA", "bodyB", "arbiter", "space" }
local phases = { KOVACpSpace.BEGIN, KOVACpSpace.PRE_SOLVE, KOVACpSpace.POST_SOLVE, KOVACpSpace.SEPARATE }

-- One space per round: a ball dropped on the ground bounces off, so every phase comes. The
-- handler acts once, in its phase.
local function round(phase, target, how)
	local space = KOVACpSpace.new()
	space:setGravity(0, -1000)
	local ground = space:getStaticBody():addSegment(-100, 0, 100, 0, 1)
	ground:setType(1)
	space:insertPrim(ground)
	local body = KOVACpBody.new(1, KOVACpShape.momentForCircle(1, 2))
	body:setPos(0, 3)
	space:insertPrim(body)
	local ball = body:addCircle(2)
	ball:setType(2)
	ball:setElasticity(1)
	ground:setElasticity(1)
	space:insertPrim(ball)
	local calls = 0
	space:setCollisionHandler(2, 1, KOVACpSpace.ALL, function(p, a, b, arbiter)
		if p ~= phase then return true end
		calls = calls + 1
		if calls > 1 then return true end
		local x = ({ a = a, b = b, arbiter = arbiter, space = space, bodyA = a:getBody(), bodyB = b:getBody() })[target]
		mischief[how](x, space)
		return true
	end)
	space:start()
	return space, function() return calls end
end

T.case("chipmunk collision handlers", function()
	local spaces = {}
	for _, phase in ipairs(phases) do
		for _, target in ipairs(targets) do
			for _, how in ipairs(names) do
				spaces[#spaces + 1] = { round(phase, target, how) }
			end
		end
	end
	T.wait(40)
	local called = 0
	for _, s in ipairs(spaces) do
		if s[2]() > 0 then called = called + 1 end
	end
	check(called > #spaces / 2, "most handlers ran: " .. called .. " of " .. #spaces)
	spaces = nil
	collectgarbage("collect")
	collectgarbage("collect")
end)

T.case("particle systems and emitters stopping each other", function()
	local hows = {
		delete = function(x) kova.deleteLuaData(x) end,
		stop = function(x) x:stop() end,
		clear = function(x) if x.clearSprites then x:clearSprites() end x:clear() end,
		unlink = function(_, emitter) emitter:setSystem(nil) end,
		restart = function(x) x:start() end,
		collect = function() collectgarbage("collect") end,
	}
	local kept = {}
	for how, f in pairs(hows) do
		for _, listenerOn in ipairs({ "system", "emitter" }) do
			for _, target in ipairs({ "system", "emitter" }) do
				local system = KOVAParticleSystem.new()
				local state = KOVAParticleState.new()
				system:reserveStates(1)
				system:setState(1, state)
				system:reserveParticles(8)
				system:reserveSprites(8)
				local emitter = KOVAParticleTimedEmitter.new()
				emitter:setSystem(system)
				emitter:setFrequency(0.01)
				system:start()
				emitter:start()
				local objects = { system = system, emitter = emitter, on = listenerOn, target = target }
				local done = false
				objects[listenerOn]:setListener(KOVAAction.EVENT_STOP, function()
					if done then return end
					done = true
					f(objects[target], emitter)
				end)
				kept[#kept + 1] = objects
			end
		end
	end
	T.wait(2)
	-- The stop of the object with the listener (from its own stop method) calls it; then the
	-- other stops too, unless the listener deleted it.
	for _, objects in ipairs(kept) do
		local count = KOVASim.getLuaObjectCount()
		objects[objects.on]:stop()
		local gone = KOVASim.getLuaObjectCount() < count
		for _, k in ipairs({ "system", "emitter" }) do
			if not (gone and k == objects.target) then objects[k]:stop() end
		end
	end
	T.wait(2)
	kept = nil
	collectgarbage("collect")
	collectgarbage("collect")
end)

T.done()
