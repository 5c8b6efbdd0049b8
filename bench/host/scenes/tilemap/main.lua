-- A 512 x 512 tile map of 32 x 32-pixel tiles scrolled one pixel a frame to the right: one
-- prop showing the map's grid through a tile deck of the four-tile set, seen through a
-- camera moved a pixel a step. Row 1 is at the bottom.
dofile("../harness.lua")
local N, TILE = 512, 32

-- The grid's rows go up: this layer keeps the engine's axes (y up), with the origin at the
-- bottom-left corner.
local viewport = KOVAViewport.new()
viewport:setSize(PB.W, PB.H)
viewport:setScale(PB.W, PB.H)
viewport:setOffset(-1, -1)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0, 0, 0, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })
local camera = KOVACamera.new()
camera:setOrtho(true)
camera:setNearPlane(-1)
layer:setCamera(camera)

local texture = KOVATexture.new()
texture:load((PB.ASSETS or "") .. "tiles.png")
texture:setFilter(KOVATexture.GL_NEAREST)
local deck = KOVATileDeck2D.new()
deck:setTexture(texture)
deck:setSize(4, 1)

local grid = KOVAGrid.new()
grid:setSize(N, N, TILE, TILE)
local row = {}
for r = 1, N do
	for col = 1, N do row[col] = (col * 7 + r * 13 + math.floor(col / 5) * 3) % 4 + 1 end
	grid:setRow(r, unpack(row))
end
local map = KOVAProp.new()
map:setDeck(deck)
map:setGrid(grid)
layer:insertProp(map)

local scroll = 0
function PB.update(dt)
	scroll = scroll + 1
	camera:setLoc(scroll, 0)
end
PB.run(PB.NAME or "tilemap")
