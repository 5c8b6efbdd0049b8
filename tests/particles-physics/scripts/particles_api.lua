-- particles_api.lua: particle systems, states, forces and scripts as scripts see them: class
-- constants and packers, slots counted from 1, pushes that need a pool, a state, a ring and
-- a deck, the refusals, and a started system whose particles die at the end of their term.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local function check(cond, message)
	if not cond then error(message, 2) end
end

local S = KOVAParticleScript
check(S.PARTICLE_X == 2 * 2^32 and S.PARTICLE_DY == 2 * 2^32 + 3, "particle register constants")
check(S.SPRITE_X_LOC == 4 * 2^32 and S.SPRITE_IDX == 4 * 2^32 + 10, "sprite register constants")
check(S.packReg(1) == 2 * 2^32 + 7 and S.packScriptValue(1) == 8 * 2^32, "packers")
check(S.packConst(1) == 2^32 + 0x3F800000, "packConst")
check(KOVAParticleForce.FORCE == 0 and KOVAParticleForce.GRAVITY == 1 and KOVAParticleForce.OFFSET == 2, "force types")
check(KOVAParticleSystem.EVENT_STOP == 1 and KOVAParticleSystem.ATTR_X_LOC ~= nil, "action and transform constants")
for _, name in ipairs({ "setLoc", "start", "stop", "setDeck", "surge", "setSpriteColor" }) do
	check(type(KOVAParticleSystem.new()[name]) == "function", "system method " .. name)
end
check(type(KOVAParticleForce.new().moveLoc) == "function", "forces are transforms")

-- Slots count from 1; a non-state empties a slot.
local system = KOVAParticleSystem.new()
local state = KOVAParticleState.new()
check(system:pushParticle() == false, "no pool, no states")
system:reserveStates(2)
check(system:getState(1) == nil, "empty slot")
system:setState(1, state)
check(system:getState(1) == state and system:getState(0) == nil and system:getState(3) == nil, "getState")
system:setState(3, state)
check(system:getState(2) == nil, "setState beyond the slots changes nothing")
check(system:pushParticle() == false, "no pool")
system:reserveParticles(2, 1)
check(system:isIdle(), "idle before any push")
check(system:pushParticle(1, 2, 3, 4) == true and not system:isIdle(), "pushed")
system:setState(2, KOVAParticleForce.new())
check(system:getState(2) == nil, "a force is not a state")
system:reserveParticles(-1)
check(not system:isIdle(), "a refused reserve keeps the particles")
system:reserveParticles(2, 1)
check(system:isIdle(), "a reserve discards the particles")

-- Sprites need a ring and a deck.
check(system:pushSprite(0, 0) == false, "no ring")
system:reserveSprites(3)
check(system:pushSprite(0, 0) == false, "no deck")
system:setDeck(KOVAGfxQuad2D.new())
check(system:pushSprite(0, 0) == true, "pushed a sprite")
system:setSpriteColor(1, 0, 0, 1)
system:setSpriteDeckIdx(2)
system:capSprites(true)
check(system:pushSprite(1, 1) and system:pushSprite(2, 2) and system:pushSprite(3, 3) == false, "capped ring")
system:clearSprites()
check(system:pushSprite(1, 1), "cleared ring")

-- Scripts and states accept their own kinds only.
local script = S.new()
script:add(S.PARTICLE_X, S.PARTICLE_X, S.packConst(1))
script:sprite()
state:setRenderScript(script)
state:setInitScript(KOVAParticleForce.new())  -- a bad cast clears
state:setTerm(0.05)
state:setMass(1, 2)
state:setDamping(0.5)
local force = KOVAParticleForce.new()
force:initRadial(2)
force:setType(KOVAParticleForce.OFFSET)
state:pushForce(force)
state:pushForce(script)  -- not a force: nothing
state:setNext()
state:clearForces()
state:pushForce(force)

-- A started system steps its particles; with a term of 0.05 s they are gone within a few steps.
system:surge(5, 0, 0, 1, 0)
check(not system:isIdle(), "surged")
system:start()
require("kovatest").case("particles die", function()
	for _ = 1, 6 do coroutine.yield() end
	check(system:isIdle(), "particles die at the end of their term")
	system:stop()
end)

require("kovatest").done()
