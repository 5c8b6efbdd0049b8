-- hello: a minimal game. It shows a small scene (a tile map and a few sprites, one gliding
-- across the screen with an eased move), counts loops of a timer, and reports what the host
-- told the engine.
print("hello from kova")
print(string.format("screen %dx%d at %d dpi",
	KOVAEnvironment.horizontalResolution or 0, KOVAEnvironment.verticalResolution or 0,
	KOVAEnvironment.screenDpi or 0))

local width = KOVAEnvironment.horizontalResolution or 320
local height = KOVAEnvironment.verticalResolution or 480

-- One layer filling the window, one world unit a pixel, the origin at the centre.
local viewport = KOVAViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.2, 0.3, 0.5, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

-- Untextured props draw with the device's default texture: the host's white pixel lets their
-- colours show.

-- A checkered tile map of 32 x 32 cells along the bottom.
local tile = KOVAGfxQuad2D.new()
tile:setRect(-0.5, -0.5, 0.5, 0.5)
local grid = KOVAGrid.new()
grid:setSize(10, 2, 32, 32)
grid:setRow(1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0)
grid:setRow(2, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1)
local map = KOVAProp.new()
map:setDeck(tile)
map:setGrid(grid)
map:setColor(0.3, 0.6, 0.3, 1)
map:setLoc(-160, -height / 2)
layer:insertProp(map)

-- A few sprites; the last one glides across with an eased move and spins.
local square = KOVAGfxQuad2D.new()
square:setRect(-16, -16, 16, 16)
local function sprite(x, y, r, g, b)
	local prop = KOVAProp.new()
	prop:setDeck(square)
	prop:setColor(r, g, b, 1)
	prop:setLoc(x, y)
	layer:insertProp(prop)
	return prop
end
sprite(-80, 60, 1, 0.4, 0.4)
sprite(0, 60, 1, 0.9, 0.3)
sprite(80, 60, 0.5, 0.8, 1)
local mover = sprite(0, 0, 1, 1, 1)
mover:seekLoc(100, 50, 0, 0.5, KOVAEaseType.SMOOTH)
mover:moveRot(0, 0, 360, 4)

local loops = 0
local timer = KOVATimer.new()
timer:setSpan(0.25)
timer:setMode(KOVATimer.LOOP)
timer:setListener(KOVATimer.EVENT_TIMER_LOOP, function()
	loops = loops + 1
	local x, y = mover:getLoc()
	print(string.format("loop %d at %.2fs: mover at (%.1f, %.1f)", loops, KOVASim.getElapsedTime(), x, y))
end)
timer:start()

KOVASim.setListener(KOVASim.EVENT_FINALIZE, function()
	print(string.format("goodbye after %d timer loops", loops))
end)
