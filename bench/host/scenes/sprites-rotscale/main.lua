-- 5,000 sprites, 32 x 32 pixels, each rotating and scaling every frame, in 8 textures taken
-- in turn: a prop per sprite, drawn in the order made (its priority), so that the texture
-- changes from each sprite to the next.
dofile("../harness.lua")
local layer = PB.layer(0.1, 0.1, 0.15)
local N = 5000

local decks = {}
for k = 1, 8 do
	decks[k] = PB.sprite((PB.ASSETS or "") .. "sprite" .. k .. ".png", 32, 32)
end

local props, rot, spin, phase = {}, {}, {}, {}
for i = 1, N do
	local prop = KOVAProp.new()
	prop:setDeck(decks[(i - 1) % 8 + 1])
	prop:setLoc(PB.random() * PB.W, PB.random() * PB.H)
	prop:setPriority(i)
	rot[i] = PB.random() * 360
	spin[i] = PB.random() * 4 - 2
	phase[i] = PB.random() * 6.283
	layer:insertProp(prop)
	props[i] = prop
end

local frame, sin = 0, math.sin
function PB.update(dt)
	frame = frame + 1
	local t = frame / 60
	for i = 1, N do
		rot[i] = rot[i] + spin[i]
		local s = 0.75 + 0.25 * sin(t * 2 + phase[i])
		local prop = props[i]
		prop:setRot(0, 0, rot[i])
		prop:setScl(s, s)
	end
end
PB.run(PB.NAME or "sprites-rotscale")
