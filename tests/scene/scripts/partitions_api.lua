-- partitions_api.lua: KOVAPartition as scripts see it: filing props into levels and the
-- special lists, picking by point (priorities), ray (distances) and rectangle, planes,
-- props without a deck, and removal.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local function check(cond, message)
	if not cond then error(message, 2) end
end
local function wait(steps)
	for _ = 1, steps do coroutine.yield() end
end
local SORT_PRIORITY_DESCENDING = 0x80000003
local SORT_X_ASCENDING = 4

check(KOVAPartition.PLANE_XY == 0 and KOVAPartition.PLANE_XZ == 1 and KOVAPartition.PLANE_YZ == 2, "planes")

local unit = KOVAGfxQuad2D.new()
unit:setRect(-5, -5, 5, 5)
local function prop(x, y, priority)
	local p = KOVAProp.new()
	p:setDeck(unit)
	p:setLoc(x, y)
	if priority then p:setPriority(priority) end
	return p
end

local part = KOVAPartition.new()
part:reserveLevels(2)
part:setLevel(1, 16, 8, 8)
part:setLevel(2, 64, 4, 4)
part:setLevel(0, 1, 1, 1)  -- no such level: ignored
part:setLevel(3, 1, 1, 1)

local a, b, c = prop(0, 0, 1), prop(2, 2, 5), prop(-2, 1, 3)
local far = prop(100, 0, 0)
for _, p in ipairs({ a, b, c, far }) do part:insertProp(p) end
part:insertProp(unit)  -- not a prop: logged and ignored
check(b:getPriority() == 5, "a set priority stays")
local fresh = prop(300, 300)
part:insertProp(fresh)
check(fresh:getPriority() == 0, "the counter's first value")

-- A repeating grid: global, found by every point and rectangle query.
local grid = KOVAGrid.new()
grid:initRectGrid(2, 2, 8, 8)
grid:setRepeat(true)
local everywhere = KOVAProp.new()
everywhere:setGrid(grid)
everywhere:setPriority(-10)
everywhere:setLoc(0, 500)  -- its box of no extent sits off the rays below
part:insertProp(everywhere)

local done = false
require("kovatest").case("the query cases", function()
	wait(1)
	check(part:propForPoint(1, 1) == b, "highest priority of the three")
	check(part:propForPoint(1, 1, 0, SORT_PRIORITY_DESCENDING) == everywhere, "descending: the lowest")
	check(part:propForPoint(1000, -1000) == everywhere, "global prop far away")
	local list = { part:propListForPoint(1, 1, 0, SORT_PRIORITY_DESCENDING) }
	check(#list == 4 and list[1] == b and list[2] == c and list[3] == a and list[4] == everywhere, "sorted list")
	check(select("#", fresh:getWorldBounds()) == 6, "world bounds of a filed prop")
	check(select("#", everywhere:getWorldBounds()) == 0, "none for a global prop")

	local row = { part:propListForRect(-50, -50, 150, 50, SORT_X_ASCENDING) }
	check(#row == 5 and row[1] == c and row[5] == far, "rect, by x (the global prop sits at x 0)")

	-- Rays: the list runs nearest first; propForRay gives the farthest hit.
	local hits = { part:propListForRay(-50, 0, 0, 1, 0, 0) }
	check(#hits == 4 and hits[1] == c and hits[4] == far, "nearest first")
	check(part:propForRay(-50, 0, 0, 1, 0, 0) == far, "the farthest")
	check(select("#", part:propListForRay(-50, 0, 0, 0, 0, 0)) == 0, "a zero direction finds nothing")

	-- A prop whose deck was cleared has query mask 0: no query finds it.
	far:setDeck(nil)
	far:setBounds(-5, -5, 0, 5, 5, 0)
	wait(1)
	check(part:propForPoint(100, 0) == everywhere, "cleared deck not found")

	-- Removing a prop takes it out at once.
	part:removeProp(a)
	check(select("#", a:getPriority()) == 1, "keeps its priority")
	check(part:propForPoint(-1, -1, 0, SORT_PRIORITY_DESCENDING) == everywhere, "only the global prop left")

	-- In the x-z plane props are filed and found by x and z.
	local side = KOVAPartition.new()
	side:setPlane(KOVAPartition.PLANE_XZ)
	side:reserveLevels(1)
	side:setLevel(1, 32, 4, 4)
	local deep = KOVAProp.new()
	deep:setBounds(-5, -1, 40, 5, 1, 60)
	side:insertProp(deep)
	wait(1)
	check(side:propForPoint(0, 0, 50) == deep, "found by z")
	check(side:propForPoint(0, 0, 70) == nil, "beyond its depth")

	-- Without levels every prop is oversize, still found prop by prop.
	local bare = KOVAPartition.new()
	local lone = prop(7, 7)
	bare:insertProp(lone)
	wait(1)
	check(bare:propForPoint(8, 8) == lone and bare:propForPoint(20, 20) == nil, "oversize list")
	bare:clear()
	check(bare:propForPoint(8, 8) == nil, "cleared")
	done = true
end)

require("kovatest").case("the query cases finish", function()
	wait(8)
	check(done, "query cases still pending")
end)

require("kovatest").done()
