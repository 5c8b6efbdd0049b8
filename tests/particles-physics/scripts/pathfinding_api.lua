-- pathfinding_api.lua: KOVAPathFinder, KOVAGridPathGraph and KOVAPathTerrainDeck as scripts
-- see them: node ids from 1, setGraph with a grid or a graph, sliced searches, terrain decks
-- and the refusals.
local function check(cond, message)
	if not cond then error(message, 2) end
end

check(KOVAGridPathGraph.MANHATTAN_DISTANCE == 0 and KOVAGridPathGraph.DIAGONAL_DISTANCE == 1, "heuristics")
check(KOVAGridPathGraph.EUCLIDEAN_DISTANCE == 2 and KOVAGridPathGraph.NO_DIAGONALS == 1, "flags")

-- A 4 x 3 grid with a wall; ids are addresses + 1.
local grid = KOVAGrid.new()
grid:initRectGrid(4, 3)
grid:fill(1)
grid:setTile(2, 1, 0)
grid:setTile(2, 2, 0)

local finder = KOVAPathFinder.new()
check(finder:findPath() == false, "no graph: refused")
finder:setGraph(grid)
local graph = finder:getGraph()
check(graph and graph:getClassName() == "KOVAGridPathGraph", "a graph made over the grid")
finder:setFlags(KOVAGridPathGraph.NO_DIAGONALS)
finder:init(grid:getCellAddr(1, 1), grid:getCellAddr(3, 1))
local calls = 0
while finder:findPath(1) do calls = calls + 1 end
check(calls > 1, "sliced")
check(finder:findPath() == false, "ended")
local expected = { { 1, 1 }, { 1, 2 }, { 1, 3 }, { 2, 3 }, { 3, 3 }, { 3, 2 }, { 3, 1 } }
check(finder:getPathSize() == #expected, "path size " .. finder:getPathSize())
for i, cell in ipairs(expected) do
	check(finder:getPathEntry(i) == grid:getCellAddr(cell[1], cell[2]), "entry " .. i)
end
check(finder:getPathEntry(0) == nil and finder:getPathEntry(#expected + 1) == nil, "entries outside the path")

-- The same graph object, shared; a wrong class leaves no graph.
local other = KOVAPathFinder.new()
other:setGraph(graph)
check(other:getGraph() == graph, "a graph is used as it is")
other:setGraph(KOVADataBuffer.new())
check(other:getGraph() == nil, "anything else: no graph")

-- Terrain decks.
local deck = KOVAPathTerrainDeck.new()
deck:reserve(3, 2)
check(deck:getMask(1) == 0xFFFFFFFF and deck:getMask(3) == 0xFFFFFFFF, "masks start full")
check(deck:getMask(4) == nil and deck:getMask(0) == nil, "no such terrain")
local a, b = deck:getTerrainVec(2)
check(a == 0 and b == 0, "vectors start at 0")
deck:setTerrainVec(2, 5, 6, 7)
a, b = deck:getTerrainVec(2)
check(a == 5 and b == 6 and select("#", deck:getTerrainVec(2)) == 2, "setTerrainVec writes the vector size")
check(select("#", deck:getTerrainVec(9)) == 0, "no such terrain: nothing")
deck:setTerrainVec(9, 1)
deck:setMask(2, 0x2)
deck:setMask(7, 0x2)
check(deck:getMask(2) == 2, "setMask")
deck:reserve(65536, 65536)
check(deck:getMask(2) == 2, "an oversized reserve changes nothing")

-- Terrain 2 blocks a finder whose mask is 0x1 and passes one whose mask is 0x3.
grid:fill(1)
grid:setTile(2, 1, 2)
grid:setTile(2, 2, 2)
grid:setTile(2, 3, 2)
finder:setTerrainDeck(deck)
finder:setTerrainMask(0x1)
finder:init(grid:getCellAddr(1, 1), grid:getCellAddr(3, 1))
finder:findPath()
check(finder:getPathSize() == 0, "terrain 2 blocks")
finder:setTerrainMask(0x3)
finder:init(grid:getCellAddr(1, 1), grid:getCellAddr(3, 1))
finder:findPath()
check(finder:getPathSize() == 3, "terrain 2 passes")
finder:setTerrainDeck(KOVAGrid.new())

-- Weights are kept for scripts only.
finder:reserveTerrainWeights(2)
finder:setTerrainWeight(1, 0.5, 2)
finder:setTerrainWeight(5, 1, 1)
finder:setWeight(1, 2)
finder:setHeuristic(KOVAGridPathGraph.EUCLIDEAN_DISTANCE)
finder:init(grid:getCellAddr(1, 1), grid:getCellAddr(3, 1))
check(finder:findPath() == false and finder:getPathSize() == 3, "weighted search")

require("kovatest").done()
