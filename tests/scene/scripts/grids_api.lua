-- grids_api.lua: KOVAGridSpace and KOVAGrid as scripts see them: constants, coordinates from
-- 1, the examples of each initialiser, tiles and flags, streams, and saved grids: the round
-- trip through the serializer and malformed saved tables that must be refused.
local function check(cond, message)
	if not cond then error(message, 2) end
end
local function near(a, b) return math.abs(a - b) <= 1e-4 end
local function is2(ex, ey, x, y) return near(x, ex) and near(y, ey) end

-- Constants on both classes.
for _, class in ipairs({ KOVAGridSpace, KOVAGrid }) do
	check(class.TILE_X_FLIP == 0x20000000 and class.TILE_Y_FLIP == 0x40000000, "flip flags")
	check(class.TILE_XY_FLIP == 0x60000000 and class.TILE_HIDE == 0x80000000, "flags")
	check(class.TILE_LEFT_TOP == 0 and class.TILE_CENTER == 8, "positions")
	check(class.RECT_SHAPE == 0 and class.DIAMOND_SHAPE == 0x80000001, "shapes")
	check(class.OBLIQUE_SHAPE == 2 and class.HEX_SHAPE == 0x80000003, "shapes")
end

-- The initialisers' examples.
local g = KOVAGridSpace.new()
g:initRectGrid(4, 3, 32, 32, 2, 2)
check(is2(32, 32, g:getCellSize()) and is2(1, 1, g:getOffset()) and is2(30, 30, g:getTileSize()), "rect grid")
check(is2(16, 16, g:getTileLoc(1, 1)), "tile centre")
check(is2(33, 1, g:getTileLoc(2, 1, KOVAGridSpace.TILE_LEFT_TOP)), "tile corner")
g:initDiamondGrid(8, 8, 64, 32)
check(is2(64, 16, g:getCellSize()) and is2(0, -8, g:getOffset()) and is2(64, 32, g:getTileSize()), "diamond grid")
local c, r = g:locToCoord(48, 24)
check(c == 1 and r == 2, "diamond point")
check(is2(64, 24, g:getTileLoc(1, 2)), "diamond centre")
g:initHexGrid(5, 5, 10)
check(is2(30, 8.6602535, g:getCellSize()) and is2(20, 17.320507, g:getTileSize()), "hex grid")
check(g:getSize() == 5, "size")

-- Addresses and wrapping (width 4).
g:initRectGrid(4, 3)
check(g:getCellAddr(5, 1) == 1 and g:getCellAddr(0, 1) == 4, "addresses wrap")
c, r = g:wrapCoord(-1, 1)
check(c == 3 and r == 1, "wrapCoord")
c, r = g:cellAddrToCoord(6)
check(c == 2 and r == 2, "cellAddrToCoord")
c, r = g:locToCoord(-0.5, 0)
check(c == 0 and r == 1, "points below the grid are not clamped")
check(g:locToCellAddr(-0.5, 0) == 4, "locToCellAddr wraps")

-- A grid without cells never divides.
local empty = KOVAGridSpace.new()
check(empty:getCellAddr(3, 3) == 1 and empty:locToCellAddr(5, 5) == 1, "no cells: address 1")
c, r = empty:cellAddrToCoord(7)
check(c == 1 and r == 1, "no cells: cell 1, 1")
c, r = empty:wrapCoord(-2, 9)
check(c == -2 and r == 9, "no cells: nothing to wrap into")

-- setSize defaults: the tile size follows the cell size; bad sizes change nothing.
g:setSize(2, 2, 8, 4, 1, 1)
check(is2(8, 4, g:getTileSize()) and is2(1, 1, g:getOffset()), "setSize")
g:setSize(-2, 2, 99, 99)
g:setSize(65536, 65536)
check(g:getSize() == 2 and is2(8, 4, g:getCellSize()), "refused sizes change nothing")

-- Tiles.
local grid = KOVAGrid.new()
grid:initRectGrid(2, 2)
check(grid:getTile(0, 1) == 0, "outside reads 0")
grid:setTile(0, 1, 5)
grid:setTile(3, 1, 5)
grid:setRow(2, 7, 8, 9)
check(grid:getTile(1, 2) == 7 and grid:getTile(2, 2) == 8, "setRow")
grid:setTileFlags(1, 2, KOVAGrid.TILE_X_FLIP)
check(grid:getTileFlags(1, 2, KOVAGrid.TILE_XY_FLIP) == KOVAGrid.TILE_X_FLIP, "setTileFlags")
grid:toggleTileFlags(1, 2, KOVAGrid.TILE_XY_FLIP)
check(grid:getTile(1, 2) == 7 + KOVAGrid.TILE_Y_FLIP, "toggleTileFlags")
grid:clearTileFlags(1, 2, KOVAGrid.TILE_Y_FLIP)
check(grid:getTile(1, 2) == 7, "clearTileFlags")
grid:setTile(1, 1, KOVAGrid.TILE_HIDE + 3)
check(grid:getTile(1, 1) == 0x80000003, "values are unsigned")
grid:fill()
check(grid:getTile(2, 1) == 0, "fill needs its value (type check)")
grid:fill(1)
check(grid:getTile(2, 1) == 1, "fill")
grid:setSize(2, 2)
check(grid:getTile(2, 1) == 0, "setSize empties the tiles")

-- Streams: little-endian words in address order.
grid:initRectGrid(3, 2)
for i = 1, 6 do grid:setTile((i - 1) % 3 + 1, math.floor((i - 1) / 3) + 1, i * 0x01010101) end
local stream = KOVAMemStream.new()
stream:open()
check(grid:streamTilesOut(stream) == 24, "24 bytes out")
stream:seek(0)
check(stream:readU8() == 1 and stream:readU32() == 0x02010101, "little-endian")
stream:seek(0)
local back = KOVAGrid.new()
back:initRectGrid(3, 2)
check(back:streamTilesIn(stream) == 24, "24 bytes in")
check(back:getTile(3, 2) == 6 * 0x01010101, "streamed in")
check(back:streamTilesIn(KOVADataBuffer.new()) == nil, "not a stream: nothing returned")

-- Save and load a 3 x 2 grid with tiles 1 .. 6 through the serializer.
local saved = KOVAGrid.new()
saved:initObliqueGrid(3, 2, 16, 8, 2, 0)
saved:setRepeat(true, false)
for i = 1, 6 do saved:setTile((i - 1) % 3 + 1, math.floor((i - 1) / 3) + 1, i) end
local loaded = loadstring(KOVASerializer.serializeToString(saved))()
check(loaded ~= saved and loaded:getClassName() == "KOVAGrid", "a new grid")
check(loaded:getSize() == 3 and is2(16, 8, loaded:getCellSize()) and is2(30, 8, loaded:getTileSize()), "fields")
for i = 1, 6 do
	check(loaded:getTile((i - 1) % 3 + 1, math.floor((i - 1) / 3) + 1) == i, "tile " .. i)
end

-- Malformed saved tables: a size that is not acceptable refuses everything; tile data that
-- does not inflate leaves the tiles at 0.
local function load(grid, members)
	KOVADeserializer.new():initObject(grid, nil, members)
end
local victim = KOVAGrid.new()
victim:initRectGrid(2, 2)
victim:fill(3)
local refused = {
	{ mWidth = -1, mHeight = 2 },
	{ mWidth = 65536, mHeight = 65536 },
	{ mWidth = 1e300, mHeight = 0 },
	{ mWidth = 0 / 0, mHeight = 1 },
	{ mWidth = 4097, mHeight = 4096, mData = "AAAA" },
}
for i, members in ipairs(refused) do
	members.mCellWidth = 5
	load(victim, members)
	check(victim:getSize() == 2 and is2(1, 1, victim:getCellSize()) and victim:getTile(2, 2) == 3, "refused " .. i)
end
load(victim, { mWidth = 2, mHeight = 1, mData = "not base64 at all" })
check(victim:getSize() == 2 and victim:getTile(1, 1) == 0, "undecodable data is no data")
load(victim, { mData = 42 })
check(victim:getTile(1, 1) == 0, "data that is not a string")
load(victim, { mHeight = 3 })
check(select(2, victim:getSize()) == 3 and victim:getTile(2, 3) == 0, "missing fields keep their values")

require("kovatest").done()
