-- layers_api.lua: KOVALayer as scripts see it: defaults and constants, the partition made
-- on demand, hit tests through the layer's partition, window and world conversions, fitting,
-- and arguments of the wrong class.
local T = require("kovatest")
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local layer = KOVALayer.new()
T.check(layer:getSortMode() == KOVALayer.SORT_PRIORITY_ASCENDING, "sort mode 3 by default")
T.results(T.pack(layer:getSortScale()), T.pack(0, 0, 1), "default sort scale")
layer:setSortScale(1, 2, 3, 4)
T.results(T.pack(layer:getSortScale()), T.pack(1, 2, 4), "sort scale without z")
T.check(KOVALayer.SORT_PRIORITY_DESCENDING == 0x80000003 and KOVALayer.SORT_VECTOR_ASCENDING == 7, "sort constants")
T.check(KOVALayer.ATTR_X_LOC == KOVAProp.ATTR_X_LOC and layer.setClearColor ~= nil, "prop and clear-view parts")
T.check(layer:getPartition() == nil, "no partition at first")
T.check(layer:getFitting(0, 0, 100, 50) == 50, "centre x without a viewport")
T.check(select(3, layer:getFitting(0, 0, 100, 50)) == 1, "fitting 1 without camera and viewport")

-- Hit tests: a table of props and points, through the partition insertProp makes.
local function sprite(x0, y0, x1, y1)
	local deck = KOVAGfxQuad2D.new()
	deck:setRect(x0, y0, x1, y1)
	local prop = KOVAProp.new()
	prop:setDeck(deck)
	return prop
end
local a = sprite(0, 0, 10, 10)
local b = sprite(-5, -5, 5, 5)
b:setLoc(20, 0)
b:setScl(2, 2)       -- covers 10..30 by -10..10
local c = sprite(-1, -1, 1, 1)
c:setLoc(5, 5)
layer:insertProp(a)
layer:insertProp(b)
layer:insertProp(c)
layer:insertProp(layer)  -- refused
local partition = layer:getPartition()
T.check(partition ~= nil and partition == layer:getPartition(), "partition made by insertProp")

T.case("hit tests", function()
	T.wait(1)
	local function set(...)
		local s = {}
		for _, p in ipairs({ ... }) do s[p] = true end
		return s
	end
	local cases = {
		{ 1, 1, { a } },
		{ 5, 5, { a, c } },     -- the scaled prop before does not move the point for the next
		{ 10, 0, { a, b } },    -- edges count
		{ 29, -9, { b } },
		{ 31, 0, {} },
		{ -0.5, 5, {} },
	}
	for _, case in ipairs(cases) do
		local got = set(partition:propListForPoint(case[1], case[2]))
		local count = 0
		for _ in pairs(got) do count = count + 1 end
		T.check(count == #case[3], string.format("%d props at %g, %g", count, case[1], case[2]))
		for _, p in ipairs(case[3]) do T.check(got[p], string.format("hit at %g, %g", case[1], case[2])) end
	end
	T.check(partition:propForPoint(5, 5) == c, "the later prop is on top")
	-- inside with pad, in world space through the prop's transform.
	local inside = {
		{ b, 9.5, 0, 0, 0, false },
		{ b, 9.5, 0, 0, 0.5, true },  -- the pad is in model units: 0.25 model units reach 9.5
		{ a, -1, -1, 1, 1, true },
		{ a, -1.5, 0, 0, 1, false },
	}
	for i, t in ipairs(inside) do
		T.check(t[1]:inside(t[2], t[3], t[4], t[5]) == t[6], "inside case " .. i)
	end
	layer:removeProp(c)
	T.wait(1)
	T.check(partition:propForPoint(5, 5) == a, "removed props are not hit")
	layer:clear()
	T.check(partition:propForPoint(5, 5) == nil, "clear empties the partition")
end)

-- Window and world: a 320 x 480 viewport showing 320 x 480 units, with a camera.
local viewport = KOVAViewport.new()
viewport:setSize(320, 480)
viewport:setScale(320, 480)
local view = KOVALayer.new()
view:setViewport(viewport)
T.results(T.pack(view:worldToWnd(0, 0)), T.pack(160, 240, 0), "origin at the centre")
T.results(T.pack(view:worldToWnd(10, 20)), T.pack(170, 220, 0), "y grows up in the world")
local camera = KOVACamera.new()
camera:setOrtho(true)
camera:setNearPlane(-1)
camera:setFarPlane(1)
camera:setLoc(30, -40)
view:setCamera(camera)
T.case("conversions round trip", function()
	T.wait(1)
	for _, p in ipairs({ { 0, 0, 0 }, { 12.5, -7, 0 }, { -160, 240, 0 } }) do
		local wx, wy, wz = view:worldToWnd(p[1], p[2], p[3])
		local x, y, z, dx, dy, dz = view:wndToWorld(wx, wy, wz)
		T.check(T.near(x, p[1], 1e-3) and T.near(y, p[2], 1e-3) and T.near(z, p[3], 1e-3),
			string.format("round trip of %g, %g: %g, %g, %g", p[1], p[2], x, y, z))
		T.check(T.near(dx * dx + dy * dy + dz * dz, 1, 1e-4), "unit direction")
	end
	T.results(T.pack(view:worldToWnd(30, -40)), T.pack(160, 240, 0), "the camera is at the centre")
	-- Fitting a 100 x 50 rect into 320 x 480.
	T.results(T.pack(view:getFitting(0, 0, 100, 50)), T.pack(50, 25, 3.2000000476837158), "fitting")
	T.check(T.near(select(3, view:getFitting(100, 50, 0, 0, 10)), 3), "fitting with x padding")
end)

-- A layer never ends up drawing itself: such insertions and partitions are refused.
local l1, l2, l3 = KOVALayer.new(), KOVALayer.new(), KOVALayer.new()
l1:insertProp(l2)
l2:insertProp(l3)
local function filed(layer) return select("#", layer:getPriority()) > 0 end
T.check(filed(l2) and filed(l3), "layers inside layers")
l3:insertProp(l1)
l2:insertProp(l2)
l3:getPartition():insertProp(l1)
T.check(not filed(l1), "a layer that draws the inserting layer is refused")
l3:setPartition(l1:getPartition())
T.check(l3:getPartition() ~= l1:getPartition(), "a partition that reaches the layer's own is refused")
local l4 = KOVALayer.new()
l4:setPartition(l1:getPartition())
T.check(l4:getPartition() == l1:getPartition(), "partitions may be shared")

-- Objects of other classes count as none (and are logged); nil clears.
local other = KOVALayer.new()
other:setViewport(viewport)
other:setCamera(camera)
other:setCamera(KOVAProp.new())
other:setViewport(nil)
T.results(T.pack(other:worldToWnd(1, 2)), T.pack(1, 2, 0), "the layer's own transform alone")
other:setCpSpace(KOVAProp.new())
other:setBox2DWorld(nil)
other:showDebugLines()

T.done()
