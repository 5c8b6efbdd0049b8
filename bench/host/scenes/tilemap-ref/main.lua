-- The tilemap scene as a game developer writes it from the reference pages and the README
-- alone (not tuned like ../tilemap): the README's first scene (a viewport of one world unit a
-- pixel, the origin in the middle, y up), a 2D camera, the tile set sampled nearest with each
-- tile's texture rectangle inset by half a texel (the README's advice against seams), a
-- 512 x 512 grid filled a tile at a time, and the camera moved a pixel to the right a frame.
dofile("../harness.lua")
local ASSETS = PB.ASSETS or "../tilemap/"
local W, H = PB.W, PB.H
local N, TILE = 512, 32

local viewport = KOVAViewport.new()
viewport:setSize(W, H)
viewport:setScale(W, H)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0, 0, 0, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })
local camera = KOVACamera2D.new()
layer:setCamera(camera)

local texture = KOVATexture.new()
texture:load(ASSETS .. "tiles.png")
texture:setFilter(KOVATexture.GL_NEAREST)
local tiles = KOVATileDeck2D.new()
tiles:setTexture(texture)
local texel = 1 / (4 * TILE)
tiles:setSize(4, 1, 0.25, 1, texel / 2, 1 / (2 * TILE), 0.25 - texel, 1 - 1 / TILE)

local grid = KOVAGrid.new()
grid:setSize(N, N, TILE, TILE)
for row = 1, N do
	for col = 1, N do
		grid:setTile(col, row, (col * 7 + row * 13 + math.floor(col / 5) * 3) % 4 + 1)
	end
end
local map = KOVAProp.new()
map:setDeck(tiles)
map:setGrid(grid)
layer:insertProp(map)

-- The camera's centre: the map's bottom-left corner starts at the window's.
local scroll = 0
camera:setLoc(W / 2, H / 2)
function PB.update(dt)
	scroll = scroll + 1
	camera:setLoc(W / 2 + scroll, H / 2)
end
PB.run(PB.NAME or "tilemap-ref")
