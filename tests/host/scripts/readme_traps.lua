-- readme_traps.lua: the traps the README names behave as it says, and the way it gives to live
-- with each one works. When a trap is mended, its README line goes with it.
local T = require("kovatest")

local SIZE = 64
KOVASim.openWindow("traps", SIZE, SIZE)
local frameBuffer = KOVAGfxDevice.getFrameBuffer()

local function centredLayer()
	local viewport = KOVAViewport.new()
	viewport:setSize(SIZE, SIZE)
	viewport:setScale(SIZE, SIZE)
	local layer = KOVALayer.new()
	layer:setViewport(viewport)
	return layer
end

-- The next frame, read back: whether window pixel (x, y) (the top row first) has a colour.
local function grabFrame()
	local image = KOVAImage.new()
	local grabbed = false
	frameBuffer:grabNextFrame(image, function() grabbed = true end)
	T.wait(function() return grabbed end, "the grabbed frame")
	return function(x, y, er, eg, eb)
		local r, g, b = image:getRGBA(x, y)
		return T.near(r, er, 0.02) and T.near(g, eg, 0.02) and T.near(b, eb, 0.02)
	end
end

T.case("A* steps between two blocked cells unless every diagonal is forbidden", function()
	local OPEN, WALL = 1, 2
	local grid = KOVAGrid.new()
	grid:setSize(2, 2, 1, 1)
	grid:setTile(1, 1, OPEN)
	grid:setTile(2, 2, OPEN)
	grid:setTile(2, 1, WALL)
	grid:setTile(1, 2, WALL)
	local terrain = KOVAPathTerrainDeck.new()
	terrain:reserve(2, 0)
	terrain:setMask(OPEN, 1)
	terrain:setMask(WALL, 2)
	local function pathSize(flags)
		local finder = KOVAPathFinder.new()
		finder:setGraph(grid)
		finder:setTerrainDeck(terrain)
		finder:setTerrainMask(1)
		finder:setFlags(flags)
		finder:init(grid:getCellAddr(1, 1), grid:getCellAddr(2, 2))
		finder:findPath()
		return finder:getPathSize()
	end
	T.check(pathSize(0) == 2, "one diagonal step squeezes between the walls")
	T.check(pathSize(KOVAGridPathGraph.NO_DIAGONALS) == 0, "without diagonals there is no way through")
end)

T.case("EASE_IN decelerates and EASE_OUT accelerates", function()
	local function halfway(mode)
		local curve = KOVAAnimCurve.new()
		curve:reserveKeys(2)
		curve:setKey(1, 0, 0, mode)
		curve:setKey(2, 1, 1)
		return curve:getValueAtTime(0.5)
	end
	T.check(T.near(halfway(KOVAEaseType.EASE_IN), 0.9375), "EASE_IN is nearly there halfway")
	T.check(T.near(halfway(KOVAEaseType.EASE_OUT), 0.0625), "EASE_OUT has hardly started halfway")
end)

T.case("transform setters read a value that is not a number as its default", function()
	local prop = KOVAProp.new()
	prop:setLoc("left", 5, {})
	T.results(T.pack(prop:getLoc()), T.pack(0, 5, 0), "setLoc")
	prop:setScl(true)
	T.results(T.pack(prop:getScl()), T.pack(0, 0, 1), "setScl: y takes x, z 1")
	prop:setRot(nil, "90")
	T.results(T.pack(prop:getRot()), T.pack(0, 0, 0), "a string of digits too")
end)

-- The cases that read frames take turns: each sets the render table.
local physicsDone = false
T.case("physics debug views draw under the props; a layer above shows them", function()
	local world = KOVABox2DWorld.new()
	world:addBody(KOVABox2DBody.STATIC):addRect(-SIZE, -SIZE, SIZE, SIZE)
	local quad = KOVAGfxQuad2D.new()
	quad:setRect(-SIZE, -SIZE, SIZE, SIZE)
	local cover = KOVAProp.new()
	cover:setDeck(quad)
	cover:setColor(1, 0, 0, 1)
	local scene = centredLayer()
	scene:setClearColor(0, 0, 0, 1)
	scene:insertProp(cover)
	scene:setBox2DWorld(world)
	scene:showDebugLines(true)
	frameBuffer:setRenderTable({ scene })
	local isColour = grabFrame()
	T.check(isColour(SIZE / 2, SIZE / 2, 1, 0, 0), "the prop covers the world's debug view")

	scene:showDebugLines(false)
	local debugLayer = centredLayer()
	debugLayer:setBox2DWorld(world)
	debugLayer:showDebugLines(true)
	frameBuffer:setRenderTable({ scene, debugLayer })
	isColour = grabFrame()
	T.check(not isColour(SIZE / 2, SIZE / 2, 1, 0, 0), "a layer of its own draws the view over the props")
	physicsDone = true
end)

-- The box holds its font weakly: the script keeps it.
local font = KOVAFont.new()
font:load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
font:setCache(KOVAGlyphCache.new())
font:setReader(KOVAFreeTypeFontReader.new())
font:setDefaultSize(8)

T.case("the report box's rect is in window pixels: a centred layer culls it", function()
	T.wait(function() return physicsDone end, "the physics case")
	local box = KOVAProfilerReportBox.new()
	box:setFont(font)
	box:setBackgroundColor(0, 1, 0, 1)
	box:setRect(40, 40, 60, 60)  -- window pixels, from the top-left corner
	local scene = centredLayer()
	scene:setClearColor(0, 0, 0, 1)
	scene:insertProp(box)
	frameBuffer:setRenderTable({ scene })
	-- The box's background, under its texts, in the window's rows and columns 40 to 59.
	local function greenPixels(isColour)
		local count = 0
		for y = 40, 59 do
			for x = 40, 59 do
				if isColour(x, y, 0, 1, 0) then count = count + 1 end
			end
		end
		return count
	end
	T.check(greenPixels(grabFrame()) == 0, "culled: its world bounds lie outside the view")

	-- World units that are window pixels, from the top-left corner, y down.
	local viewport = KOVAViewport.new()
	viewport:setSize(SIZE, SIZE)
	viewport:setScale(SIZE, -SIZE)
	viewport:setOffset(-1, 1)
	local pixels = KOVALayer.new()
	pixels:setViewport(viewport)
	pixels:setClearColor(0, 0, 0, 1)
	scene:removeProp(box)
	pixels:insertProp(box)
	frameBuffer:setRenderTable({ pixels })
	T.check(greenPixels(grabFrame()) > 200, "drawn in a layer whose world is the window's pixels")
end)

T.done()
