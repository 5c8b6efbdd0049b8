-- particle_emitters.lua: emitters and designer-file plugins as scripts see them: the classes
-- published (the emitter base is not), the methods emitters share with transforms and
-- actions, setSystem's refusals, and a designer file driving a started system through a
-- timed emitter until the emitter stops and the particles die.
local T = require("kovatest")
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

T.check(KOVAParticleEmitter == nil, "the emitter base is not published")
for _, class in ipairs({ KOVAParticleTimedEmitter, KOVAParticleDistanceEmitter }) do
	local emitter = class.new()
	for _, name in ipairs({ "setLoc", "moveRot", "start", "stop", "setAngle", "setEmission", "setMagnitude",
		"setRadius", "setRect", "setSystem", "surge" }) do
		T.check(type(emitter[name]) == "function", class.getClassName() .. " method " .. name)
	end
	T.check(class.EVENT_STOP == 1 and class.ATTR_X_LOC ~= nil, "action and transform constants")
end
T.check(type(KOVAParticleTimedEmitter.new().setFrequency) == "function", "setFrequency")
T.check(type(KOVAParticleDistanceEmitter.new().reset) == "function", "reset")
T.check(type(KOVAParticleDistanceEmitter.new().setDistance) == "function", "setDistance")
T.check(KOVAParticleCallbackPlugin.new():getSize() == 0, "a callback plugin of nothing")

-- A system to emit into.
local system = KOVAParticleSystem.new()
local state = KOVAParticleState.new()
system:reserveStates(1)
system:setState(1, state)

-- Objects of other classes are refused and clear the system, as nil does.
local emitter = KOVAParticleTimedEmitter.new()
emitter:setSystem(system)
emitter:setSystem(state)  -- logs a bad cast
system:reserveParticles(4)
emitter:surge(2)
emitter:forceUpdate()
T.check(system:isIdle(), "a state is not a system")
emitter:setSystem(system)
emitter:surge(2)
emitter:forceUpdate()
T.check(not system:isIdle(), "surge emits at the node update")
emitter:setSystem()
system:reserveParticles(4)
emitter:surge(2)
emitter:forceUpdate()
T.check(system:isIdle(), "nil clears")

-- A designer file's values set up the system, state and emitter.
local data = os.getenv("KOVA_TEST_DATA")
local file = KOVAParticlePexPlugin.load(data .. "/particles/gravity.pex")
T.results(T.pack(file:getBlendMode()), T.pack(770, 1), "getBlendMode")
T.results(T.pack(file:getRect()), T.pack(-40, -10, 40, 10), "getRect")
T.results(T.pack(file:getLifespan()), T.pack(2, 2), "getLifespan")
T.check(file:getMaxParticles() == 10 and file:getEmission() == 1 and T.near(file:getFrequency(), 0.2), "emission")
T.check(file:getTextureName() == data .. "/particles/spark.png", file:getTextureName())
T.check(file:getDuration() == -1 and file:getSize() == 4, "duration and size")

local plugin = KOVAParticlePexPlugin.loadString("fx.pex", [[
<particleEmitterConfig>
  <maxParticles value="16"/><particleLifeSpan value="0.125"/>
  <speed value="10"/><speedVariance value="2"/><angleVariance value="180"/>
  <startColor red="1" green="1" blue="1" alpha="1"/>
  <startParticleSize value="4"/><finishParticleSize value="1"/>
</particleEmitterConfig>]])
T.check(plugin:getSize() == 6 and plugin:getEmission() == 7 and plugin:getFrequency() == 0.0546875, "inline file")

T.case("a designer file drives a started system", function()
	local fx = KOVAParticleSystem.new()
	fx:reserveParticles(plugin:getMaxParticles(), plugin:getSize())
	fx:reserveSprites(plugin:getMaxParticles())
	fx:reserveStates(1)
	fx:setDeck(KOVAGfxQuad2D.new())
	local fxState = KOVAParticleState.new()
	fxState:setTerm(plugin:getLifespan())
	fxState:setPlugin(plugin)
	fx:setState(1, fxState)

	local timed = KOVAParticleTimedEmitter.new()
	timed:setSystem(fx)
	timed:setFrequency(plugin:getFrequency())
	timed:setEmission(plugin:getEmission())
	timed:setRect(plugin:getRect())
	timed:setLoc(100, 50)
	fx:start()
	timed:start()
	T.wait(function() return not fx:isIdle() end, "the first emission")
	T.wait(3)
	T.check(not fx:isIdle(), "particles live while the emitter runs")
	timed:stop()
	T.wait(function() return fx:isIdle() end, "the particles' death")
	fx:stop()
end)

T.done()
