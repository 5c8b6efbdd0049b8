-- particle_prop.lua: a particle system as the prop it is: prop, action and system methods on
-- one object, inserted into a layer and started; its sprites give it world bounds that move
-- with its transform, and the layer's partition finds it by them.
local T = require("kovatest")
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local system = KOVAParticleSystem.new()
for _, name in ipairs({ "setDeck", "setIndex", "setBlendMode", "setVisible", "getWorldBounds", "inside",
	"setColor", "setLoc", "start", "stop", "isActive", "surge", "setComputeBounds" }) do
	T.check(type(system[name]) == "function", "method " .. name)
end
T.check(KOVAParticleSystem.ATTR_INDEX == KOVAProp.ATTR_INDEX and KOVAParticleSystem.BLEND_ADD ~= nil,
	"prop constants")
T.check(KOVAParticleSystem.EVENT_STOP == 1, "action constants")
T.check(system:getIndex() == 0, "index word 0: sprite index 1 draws item 1")

local deck = KOVAGfxQuad2D.new()
deck:setRect(-1, -1, 1, 1)
local script = KOVAParticleScript.new()
script:sprite()
local state = KOVAParticleState.new()
state:setTerm(100)
state:setRenderScript(script)
system:reserveParticles(4)
system:reserveSprites(4)
system:reserveStates(1)
system:setState(1, state)
system:setDeck(deck)
system:setComputeBounds(true)
system:setLoc(10, 0)

-- Serialising keeps the prop part (its deck) and nothing of the system.
local copy = loadstring(KOVASerializer.serializeToString({ system }))()[1]
T.check(copy ~= system and copy:getClassName() == "KOVAParticleSystem", "a new system")
T.check(copy:getState(1) == nil and copy:getIndex() == 0, "no states, index word 0")
copy:reserveSprites(1)
T.check(copy:pushSprite(0, 0), "the deck came back")

-- Computed bounds before any sprite was drawn: the zero box, a box all the same.
T.results(T.pack(system:getBounds()), T.pack(0, 0, 0, 0, 0, 0), "no sprite yet: the zero box")
T.results(T.pack(system:getDims()), T.pack(0, 0, 0), "no sprite yet: no extent")

local layer = KOVALayer.new()
layer:insertProp(system)
local partition = layer:getPartition()
system:pushParticle(5, 5)
system:start()
T.check(system:isActive(), "started")

T.case("a started system in a layer", function()
	-- The step pushes the sprite; its box (reach 1.4 about (5, 5)) is carried to the world.
	T.wait(function() return select(1, system:getWorldBounds()) ~= nil and system:inside(15, 5) end,
		"the sprite bounds")
	local x0, y0, _, x1, y1 = system:getWorldBounds()
	T.check(T.near(x0, 13.6) and T.near(x1, 16.4) and T.near(y0, 3.6) and T.near(y1, 6.4), "world bounds")
	T.check(partition:propListForPoint(15, 5) == system, "found at the sprite")
	T.check(partition:propListForPoint(0, 0) == nil, "not found away from it")

	-- Moving the system moves its bounds and its place in the partition.
	system:setLoc(-10, 0)
	T.wait(1)
	T.check(partition:propListForPoint(-5, 5) == system, "found where it moved")
	T.check(partition:propListForPoint(15, 5) == nil, "gone from where it was")

	-- The particles go (reserving discards them): a step that draws no sprite leaves the zero
	-- box, which the partition files as empty.
	system:reserveParticles(4)
	T.wait(function() return system:getBounds() == 0 and system:getDims() == 0 end, "the last sprite gone")
	T.results(T.pack(system:getBounds()), T.pack(0, 0, 0, 0, 0, 0), "no sprite in the last step: the zero box")
	T.check(select("#", system:getWorldBounds()) == 0, "filed as empty")

	-- Global bounds: every query finds it.
	system:setComputeBounds(false)
	system:forceUpdate()
	T.check(partition:propListForPoint(100, -100) == system, "global bounds")
	T.check(select("#", system:getBounds()) == 0, "global: no box")
	system:stop()
	layer:removeProp(system)
	T.check(not system:isActive() and partition:propListForPoint(100, -100) == nil, "stopped and removed")
end)

T.done()
