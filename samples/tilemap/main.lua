-- tilemap: a walker crosses a tile map along the path A* finds around water and rocks, with
-- a camera that follows it. Touch a tile (or press R) to send the walker there.

local WIDTH, HEIGHT = 320, 480
local TILE = 32                -- pixels per tile
local COLUMNS, ROWS = 20, 24   -- the map is bigger than the screen: the camera scrolls

-- Two layers share one viewport: the map scrolls under a camera, the HUD stays put.
local viewport = KOVAViewport.new()
viewport:setSize(WIDTH, HEIGHT)
viewport:setScale(WIDTH, HEIGHT)
local mapLayer = KOVALayer.new()
mapLayer:setViewport(viewport)
mapLayer:setClearColor(0, 0, 0, 1)
local hudLayer = KOVALayer.new()
hudLayer:setViewport(viewport)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ mapLayer, hudLayer })

-- A new camera is a perspective camera with its near plane at 1: a 2D scene is not seen
-- through it until it is made orthographic, and the props at depth 0 are clipped until the
-- near plane lies behind them.
local camera = KOVACamera.new()
camera:setOrtho(true)
camera:setNearPlane(-1)
mapLayer:setCamera(camera)

-- The tile set, drawn by the engine into a 128 x 32 image: grass, sand, water, rock.
local GRASS, SAND, WATER, ROCK = 1, 2, 3, 4
local tiles = KOVAImage.new()
tiles:init(4 * TILE, TILE)
tiles:fillRect(0, 0, 32, 32, 0.3, 0.62, 0.28, 1)
tiles:fillRect(6, 8, 9, 11, 0.24, 0.5, 0.22, 1)
tiles:fillRect(21, 19, 24, 22, 0.24, 0.5, 0.22, 1)
tiles:fillRect(32, 0, 64, 32, 0.86, 0.76, 0.5, 1)
tiles:fillRect(40, 22, 42, 24, 0.72, 0.62, 0.4, 1)
tiles:fillRect(54, 9, 56, 11, 0.72, 0.62, 0.4, 1)
tiles:fillRect(64, 0, 96, 32, 0.2, 0.42, 0.8, 1)
tiles:fillRect(68, 10, 80, 12, 0.45, 0.65, 0.95, 1)
tiles:fillRect(80, 22, 92, 24, 0.45, 0.65, 0.95, 1)
tiles:fillRect(96, 0, 128, 32, 0.3, 0.62, 0.28, 1)
tiles:fillCircle(112, 17, 13, 0.35, 0.35, 0.38, 1)
tiles:fillCircle(109, 13, 7, 0.6, 0.6, 0.62, 1)

-- Scrolling maps show seams between tiles unless the texture is sampled with nearest
-- filtering and each tile's texture rectangle is inset by half a texel.
local texture = KOVATexture.new()
texture:load(tiles)
texture:setFilter(KOVATexture.GL_NEAREST)
local deck = KOVATileDeck2D.new()
deck:setTexture(texture)
local texel = 1 / (4 * TILE)
deck:setSize(4, 1, 0.25, 1, texel / 2, 1 / (2 * TILE), 0.25 - texel, 1 - 1 / TILE)

-- The map: grass with a river, a bridge of sand and a few rocks, made by a small function.
local grid = KOVAGrid.new()
grid:setSize(COLUMNS, ROWS, TILE, TILE)
for row = 1, ROWS do
	for column = 1, COLUMNS do
		local tile = GRASS
		if row == 12 or row == 13 then tile = (column == 15 or column == 16) and SAND or WATER end
		if (column * 7 + row * 5) % 17 == 0 and row ~= 12 and row ~= 13 then tile = ROCK end
		if column == 1 or column == COLUMNS or row == 1 or row == ROWS then tile = ROCK end
		grid:setTile(column, row, tile)
	end
end
local map = KOVAProp.new()
map:setDeck(deck)
map:setGrid(grid)
mapLayer:insertProp(map)

-- The path finder walks the grid; a terrain deck says which tiles a walker may cross (mask 1).
local terrain = KOVAPathTerrainDeck.new()
terrain:reserve(4, 0)
terrain:setMask(GRASS, 1)
terrain:setMask(SAND, 1)
terrain:setMask(WATER, 2)
terrain:setMask(ROCK, 2)
local finder = KOVAPathFinder.new()
finder:setGraph(grid)
finder:setTerrainDeck(terrain)
finder:setTerrainMask(1)
finder:setFlags(KOVAGridPathGraph.NO_DIAGONALS)

-- The walker, drawn by the engine too: a round head on a red coat.
local figure = KOVAImage.new()
figure:init(32, 32)
figure:fillRect(9, 14, 23, 30, 0.85, 0.2, 0.2, 1)
figure:fillCircle(16, 10, 7, 1, 0.85, 0.7, 1)
local walkerDeck = KOVAGfxQuad2D.new()
walkerDeck:setTexture(figure)
walkerDeck:setRect(-14, -14, 14, 14)
local walker = KOVAProp.new()
walker:setDeck(walkerDeck)
walker:setPriority(10)
mapLayer:insertProp(walker)

-- Footprints mark the path found.
local dotDeck = KOVAGfxQuad2D.new()
dotDeck:setTexture(figure)
dotDeck:setUVRect(0.5, 0.1, 0.55, 0.15)
dotDeck:setRect(-3, -3, 3, 3)
local dots = {}

local function cellCentre(column, row)
	return grid:getTileLoc(column, row)
end
local startColumn, startRow = 3, 3
walker:setLoc(cellCentre(startColumn, startRow))

-- The camera follows the walker: a fitter eases it towards an anchor on the walker, kept
-- inside the map's bounds. The anchor is a screen in size, so in the open the fitter only
-- scrolls; near the map's edges the bounds cut the anchor down and the fitter zooms in on
-- what is left (to a scale of 0.85 at the far corner, 0.78 at the start).
local anchor = KOVACameraAnchor2D.new()
anchor:setParent(walker)
anchor:setRect(-WIDTH / 2, -HEIGHT / 2, WIDTH / 2, HEIGHT / 2)
local fitter = KOVACameraFitter2D.new()
fitter:setViewport(viewport)
fitter:setCamera(camera)
fitter:setBounds(0, 0, COLUMNS * TILE, ROWS * TILE)
fitter:setFitMode(KOVACameraFitter2D.FITTING_MODE_SEEK_LOC + KOVACameraFitter2D.FITTING_MODE_APPLY_ANCHORS
	+ KOVACameraFitter2D.FITTING_MODE_APPLY_BOUNDS)
fitter:insertAnchor(anchor)
fitter:setDamper(0.9)
fitter:start()

-- The HUD: a dark band for the text to sit on...
local shade = KOVAImage.new()
shade:init(1, 1)
shade:fillRect(0, 0, 1, 1, 0, 0, 0, 0.6)
local bandDeck = KOVAGfxQuad2D.new()
bandDeck:setTexture(shade)
bandDeck:setRect(-WIDTH / 2, 184, WIDTH / 2, HEIGHT / 2)
local band = KOVAProp.new()
band:setDeck(bandDeck)
hudLayer:insertProp(band)

-- ...and a text box with two styles; markup switches between them (<gold>...</>).
local font = KOVAFont.new()
font:setReader(KOVASCFontReader.new())
font:setCache(KOVAGlyphCache.new())
local plain = KOVATextStyle.new()
plain:setFont(font)
plain:setSize(14)
local gold = KOVATextStyle.new()
gold:setFont(font)
gold:setSize(14)
gold:setColor(1, 0.85, 0.2, 1)
local hud = KOVATextBox.new()
hud:setStyle(plain)
hud:setStyle("gold", gold)
hud:setRect(-150, 186, 150, 234)
hud:setPriority(1)
hud:setYFlip(true)
hudLayer:insertProp(hud)

-- Finds a path to a cell and walks it, one tile per 0.2 seconds, in a coroutine.
local walking
local function walkTo(column, row)
	local x, y = walker:getLoc()
	local fromColumn, fromRow = grid:locToCoord(x, y)
	finder:init(grid:getCellAddr(fromColumn, fromRow), grid:getCellAddr(column, row))
	finder:findPath()
	local steps = finder:getPathSize()
	for _, dot in ipairs(dots) do mapLayer:removeProp(dot) end
	dots = {}
	print(string.format("path to (%d, %d): %d tiles", column, row, steps))
	if steps == 0 then
		hud:setString("<gold>No path</> to that tile")
		return
	end
	hud:setString(string.format("<gold>A*</> path of <gold>%d</> tiles\ntouch a tile to walk there", steps))
	local path = {}
	for i = 1, steps do
		local c, r = grid:cellAddrToCoord(finder:getPathEntry(i))
		path[i] = { cellCentre(c, r) }
		local dot = KOVAProp.new()
		dot:setDeck(dotDeck)
		dot:setLoc(path[i][1], path[i][2])
		mapLayer:insertProp(dot)
		dots[#dots + 1] = dot
	end
	if walking then walking:stop() end
	walking = KOVACoroutine.new()
	walking:run(function()
		for i = 2, #path do
			local move = walker:seekLoc(path[i][1], path[i][2], 0, 0.2, KOVAEaseType.LINEAR)
			while move:isBusy() do coroutine.yield() end
		end
	end)
end

walkTo(17, 21)

-- Input: a touch picks a tile (window pixels to world through the layer), R picks the start.
KOVAInputMgr.device.touch:setCallback(function(eventType, idx, x, y)
	if eventType ~= KOVATouchSensor.TOUCH_DOWN then return end
	local wx, wy = mapLayer:wndToWorld(x, y)
	local column, row = grid:locToCoord(wx, wy)
	if column >= 1 and column <= COLUMNS and row >= 1 and row <= ROWS then walkTo(column, row) end
end)
if KOVAInputMgr.device.keyboard then
	KOVAInputMgr.device.keyboard:setCallback(function(key, down)
		if down and key == string.byte("r") then walkTo(startColumn, startRow) end
	end)
end
