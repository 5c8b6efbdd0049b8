-- Bullets: 5,000 live projectiles (16 x 16 sparks), 500 fired and 500 dropped every frame
-- (each lives 10 frames), all moved every frame. A bullet is a prop made when fired, moved from
-- Lua every step and taken out of the layer (left to the collector) when it dies, kept in a
-- ring of 5,000 slots with its velocity.
dofile("../harness.lua")
local layer = PB.layer(0.1, 0.1, 0.15)
local LIVE, BORN, GUNS = 5000, 500, 25
local spark = PB.sprite("spark.png", 16, 16)

local gunX, gunY = {}, {}
for g = 1, GUNS do gunX[g], gunY[g] = PB.random() * PB.W, PB.random() * PB.H end

local bullets = {}
local nextSlot, fired = 1, 0
local cos, sin = math.cos, math.sin
local function fire(s)
	local old = bullets[s]
	if old then layer:removeProp(old.prop) end
	fired = fired + 1
	local g = fired % GUNS + 1
	local a, speed = PB.random() * 6.2832, 4 + PB.random() * 8
	local prop = KOVAProp.new()
	prop:setDeck(spark)
	prop:setLoc(gunX[g], gunY[g])
	layer:insertProp(prop)
	bullets[s] = { x = gunX[g], y = gunY[g], vx = cos(a) * speed, vy = sin(a) * speed, prop = prop }
end

function PB.update(dt)
	for _ = 1, BORN do
		fire(nextSlot)
		nextSlot = nextSlot % LIVE + 1
	end
	for i = 1, #bullets do
		local b = bullets[i]
		local x, y = b.x + b.vx, b.y + b.vy
		b.x, b.y = x, y
		b.prop:setLoc(x, y)
	end
end
PB.run("bullets")
