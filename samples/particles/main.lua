-- particles: two particle systems. A fountain built in script (two states, forces and the
-- render scripts that colour and shrink each spark) and a flame loaded from a particle
-- designer file (flame.pex). The flame follows the touch; the S key switches the fountain
-- on and off.

local WIDTH, HEIGHT = 320, 480

local viewport = KOVAViewport.new()
viewport:setSize(WIDTH, HEIGHT)
viewport:setScale(WIDTH, HEIGHT)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.05, 0.05, 0.12, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

-- A soft round spark, drawn by the engine: rings of rising opacity towards the centre.
local spark = KOVAImage.new()
spark:init(32, 32)
for ring = 0, 7 do
	local alpha = (ring + 1) / 8
	spark:fillCircle(16, 16, 15 - ring * 2, alpha, alpha, alpha, alpha)
end
local sparkDeck = KOVAGfxQuad2D.new()
sparkDeck:setTexture(spark)
sparkDeck:setRect(-8, -8, 8, 8)

-- Registers of the render scripts: the particle's age (0 to 1) and a scratch value.
local S = KOVAParticleScript
local AGE, FADE = S.packReg(1), S.packReg(2)

-- State 1, "rising": gravity pulls, air slows; the spark turns from yellow to orange.
local rising = KOVAParticleState.new()
rising:setTerm(1)
rising:setDamping(0.4)
local gravity = KOVAParticleForce.new()
gravity:initLinear(0, -260)
gravity:setType(KOVAParticleForce.GRAVITY)
rising:pushForce(gravity)
local risingLook = KOVAParticleScript.new()
risingLook:time(AGE)
risingLook:sprite()
risingLook:set(S.SPRITE_RED, S.packConst(1))
risingLook:ease(S.SPRITE_GREEN, S.packConst(0.95), S.packConst(0.5), KOVAEaseType.LINEAR)
risingLook:set(S.SPRITE_BLUE, S.packConst(0.3))
risingLook:set(S.SPRITE_OPACITY, S.packConst(0.9))
rising:setRenderScript(risingLook)

-- State 2, "embers": a radial force pushes them apart while they fade and shrink.
local embers = KOVAParticleState.new()
embers:setTerm(0.8)
local spread = KOVAParticleForce.new()
spread:initRadial(-40)
embers:pushForce(spread)
embers:pushForce(gravity)
local embersLook = KOVAParticleScript.new()
embersLook:time(AGE)
embersLook:sub(FADE, S.packConst(1), AGE)
embersLook:sprite()
embersLook:set(S.SPRITE_RED, S.packConst(1))
embersLook:ease(S.SPRITE_GREEN, S.packConst(0.5), S.packConst(0.1), KOVAEaseType.LINEAR)
embersLook:set(S.SPRITE_BLUE, S.packConst(0.1))
embersLook:set(S.SPRITE_OPACITY, FADE)
embersLook:set(S.SPRITE_X_SCL, FADE)
embersLook:set(S.SPRITE_Y_SCL, FADE)
embers:setRenderScript(embersLook)
rising:setNext(embers)

-- The fountain: a particle system is a prop (place it with setLoc) and an action (start it).
local fountain = KOVAParticleSystem.new()
fountain:reserveParticles(400, 2)
fountain:reserveSprites(400)
fountain:reserveStates(2)
fountain:setState(1, rising)
fountain:setState(2, embers)
fountain:setDeck(sparkDeck)
fountain:setBlendMode(KOVAProp.BLEND_ADD)
fountain:setLoc(0, -200)
layer:insertProp(fountain)
fountain:start()

-- Its jets come from a timer, not a random emitter, so every run shows the same sparks:
-- three sparks a frame, aimed back and forth across the upward direction.
local jets = 0
local jetTimer = KOVATimer.new()
jetTimer:setSpan(1 / 60)
jetTimer:setMode(KOVATimer.LOOP)
jetTimer:setListener(KOVATimer.EVENT_TIMER_LOOP, function()
	jets = jets + 1
	for i = -1, 1 do
		local angle = math.rad(90 + 18 * math.sin(jets * 0.21) + i * 7)
		local speed = 440 + 20 * i
		fountain:surge(1, 0, 0, math.cos(angle) * speed, math.sin(angle) * speed)
	end
end)
jetTimer:start()

-- The flame: a designer file gives its particle plugin and the numbers of its emitter.
local flameFile = KOVAParticlePexPlugin.load("flame.pex")
local flameState = KOVAParticleState.new()
flameState:setTerm(flameFile:getLifespan())
flameState:setPlugin(flameFile)
local flame = KOVAParticleSystem.new()
flame:reserveParticles(flameFile:getMaxParticles(), flameFile:getSize())
flame:reserveSprites(flameFile:getMaxParticles())
flame:reserveStates(1)
flame:setState(1, flameState)
local flameDeck = KOVAGfxQuad2D.new()
flameDeck:setTexture(spark)
flameDeck:setRect(-0.5, -0.5, 0.5, 0.5)
flame:setDeck(flameDeck)
flame:setBlendMode(KOVAProp.BLEND_ADD)
layer:insertProp(flame)
flame:start()

local emitter = KOVAParticleTimedEmitter.new()
emitter:setSystem(flame)
emitter:setFrequency(flameFile:getFrequency())
emitter:setEmission(flameFile:getEmission())
emitter:setRect(flameFile:getRect())
emitter:setLoc(0, 150)
emitter:start()

-- The flame follows the touch: window pixels become world coordinates through the layer.
KOVAInputMgr.device.touch:setCallback(function(eventType, idx, x, y)
	if eventType == KOVATouchSensor.TOUCH_CANCEL then return end
	local wx, wy = layer:wndToWorld(x, y)
	emitter:setLoc(wx, wy)
	print(string.format("flame at (%d, %d)", wx, wy))
end)
if KOVAInputMgr.device.keyboard then
	KOVAInputMgr.device.keyboard:setCallback(function(key, down)
		if down and key == string.byte("s") then
			if jetTimer:isBusy() then jetTimer:stop() else jetTimer:start() end
			print("fountain " .. (jetTimer:isBusy() and "on" or "off"))
		end
	end)
end
