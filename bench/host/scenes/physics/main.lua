-- 600 Box2D bodies, boxes and circles in turn (20 pixels across), falling from a 30 x 20 grid
-- into a pile in a 1280 x 720 box; 32 pixels a metre, gravity 10 m/s², 8 velocity and 3
-- position iterations a step; each body carries a sprite (a prop parented to the body).
dofile("../harness.lua")
local layer = PB.layer(0.16, 0.18, 0.24)
local SIZE = 20
local W, H = PB.W, PB.H

local crate = PB.sprite("crate.png", SIZE, SIZE)
local ball = PB.sprite("ball.png", SIZE, SIZE)

-- y points down in this layer, so gravity does too.
local world = KOVABox2DWorld.new()
world:setUnitsToMeters(1 / 32)
world:setGravity(0, 10 * 32)
world:setIterations(8, 3)

local ground = world:addBody(KOVABox2DBody.STATIC)
ground:addRect(0, H - 20, W, H)
ground:addRect(0, 0, 10, H)
ground:addRect(W - 10, 0, W, H)

for i = 0, 599 do
	local col, row = i % 30, math.floor(i / 30)
	local x, y = 60 + col * 40 + (row % 2) * 10, 20 + row * 30
	local body = world:addBody(KOVABox2DBody.DYNAMIC, x, y)
	local round = (col + row) % 2 == 0
	local fixture
	if round then
		fixture = body:addCircle(0, 0, SIZE / 2)
	else
		fixture = body:addRect(-SIZE / 2, -SIZE / 2, SIZE / 2, SIZE / 2)
	end
	fixture:setDensity(1)
	fixture:setFriction(0.4)
	fixture:setRestitution(round and 0.4 or 0.1)
	body:resetMassData()
	local sprite = KOVAProp.new()
	sprite:setDeck(round and ball or crate)
	sprite:setParent(body)
	layer:insertProp(sprite)
end
world:start()
PB.run("physics")
