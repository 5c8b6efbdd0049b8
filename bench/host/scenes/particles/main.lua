-- 20,000 live particles: four particle systems of 5,000, 2,520 particles a second each, living
-- 2 s, launched upwards (spread 60 degrees, 150-250 pixels a second) under gravity (200 pixels
-- a second squared), colour from yellow to transparent red; 8 x 8 pixels (the 16 x 16 spark
-- at half size).
dofile("../harness.lua")
local layer = PB.layer(0.05, 0.05, 0.1)

local spark = PB.sprite("spark.png", 16, 16)

local S = KOVAParticleScript
local AGE = S.packReg(1)
local look = KOVAParticleScript.new()
look:time(AGE)
look:sprite()
look:set(S.SPRITE_RED, S.packConst(1))
look:ease(S.SPRITE_GREEN, S.packConst(0.9), S.packConst(0.2), KOVAEaseType.LINEAR)
look:ease(S.SPRITE_BLUE, S.packConst(0.3), S.packConst(0.1), KOVAEaseType.LINEAR)
look:ease(S.SPRITE_OPACITY, S.packConst(1), S.packConst(0), KOVAEaseType.LINEAR)
look:set(S.SPRITE_X_SCL, S.packConst(0.5))
look:set(S.SPRITE_Y_SCL, S.packConst(0.5))

-- y points down in this layer: gravity pulls towards +y, and "up" is -90 degrees.
local gravity = KOVAParticleForce.new()
gravity:initLinear(0, 200)
gravity:setType(KOVAParticleForce.GRAVITY)
local state = KOVAParticleState.new()
state:setTerm(2)
state:pushForce(gravity)
state:setRenderScript(look)

for k = 0, 3 do
	local system = KOVAParticleSystem.new()
	system:reserveParticles(5000, 1)
	system:reserveSprites(5000)
	system:reserveStates(1)
	system:setState(1, state)
	system:setDeck(spark)
	layer:insertProp(system)
	system:start()
	-- 42 particles a step at 60 steps a second: 2,520 a second.
	local emitter = KOVAParticleTimedEmitter.new()
	emitter:setSystem(system)
	emitter:setFrequency(1 / 60)
	emitter:setEmission(42)
	emitter:setAngle(-120, -60)
	emitter:setMagnitude(150, 250)
	emitter:setLoc(160 + k * 320, 600)
	emitter:start()
end
PB.run("particles")
