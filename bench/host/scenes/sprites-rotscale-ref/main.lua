-- The sprites-rotscale scene as a game developer writes it from the reference pages and the
-- README alone (not tuned like ../sprites-rotscale): the README's first scene (a viewport of
-- one world unit a pixel, the origin in the middle, y up), a sprite deck per picture given
-- the file's name, its texture given one filter both ways as KOVAGfxQuad2D's page shows (the
-- sprites are drawn turned and scaled), 5,000 props of the 8 decks taken in turn, inserted in
-- order without a priority of their own, each turned and scaled from Lua every frame.
dofile("../harness.lua")
local ASSETS = PB.ASSETS or "../sprites-rotscale/"
local W, H = PB.W, PB.H
local N = 5000

local viewport = KOVAViewport.new()
viewport:setSize(W, H)
viewport:setScale(W, H)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.1, 0.1, 0.15, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

local decks = {}
for k = 1, 8 do
	local deck = KOVAGfxQuad2D.new()
	local texture = deck:setTexture(ASSETS .. "sprite" .. k .. ".png")
	texture:setFilter(KOVATexture.GL_LINEAR)
	deck:setRect(-16, -16, 16, 16)
	decks[k] = deck
end

local props, rot, spin, phase = {}, {}, {}, {}
for i = 1, N do
	local prop = KOVAProp.new()
	prop:setDeck(decks[(i - 1) % 8 + 1])
	prop:setLoc(PB.random() * W - W / 2, H / 2 - PB.random() * H)
	rot[i] = PB.random() * 360
	spin[i] = PB.random() * 4 - 2
	phase[i] = PB.random() * 6.283
	layer:insertProp(prop)
	props[i] = prop
end

local frame = 0
function PB.update(dt)
	frame = frame + 1
	local t = frame / 60
	for i = 1, N do
		rot[i] = rot[i] + spin[i]
		local s = 0.75 + 0.25 * math.sin(t * 2 + phase[i])
		props[i]:setRot(0, 0, -rot[i])
		props[i]:setScl(s, s)
	end
end
PB.run(PB.NAME or "sprites-rotscale-ref")
