-- props_api.lua: KOVAProp as scripts see it: constants, defaults, index words, bounds and
-- the point test, shader values, visibility through parents, the argument checks and a
-- round trip through the serializer.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local function check(cond, message)
	if not cond then error(message, 2) end
end
local function wait(steps)
	for _ = 1, steps do coroutine.yield() end
end
local function same(list, expected)
	if #list ~= #expected then return false end
	for i = 1, #list do
		if math.abs(list[i] - expected[i]) > 1e-4 then return false end
	end
	return true
end

-- Attribute ids carry the prop's class part; the GL values are GL's own.
local attrs = { "ATTR_INDEX", "ATTR_PARTITION", "ATTR_SHADER", "ATTR_BLEND_MODE", "ATTR_LOCAL_VISIBLE",
	"ATTR_VISIBLE", "INHERIT_VISIBLE", "INHERIT_FRAME", "FRAME_TRAIT" }
for i, name in ipairs(attrs) do
	check(KOVAProp[name] % 65536 == i - 1, name)
	check(math.floor(KOVAProp[name] / 65536) == math.floor(KOVAProp.ATTR_INDEX / 65536), name .. " class part")
end
check(KOVAProp.ATTR_X_LOC == KOVATransform.ATTR_X_LOC and KOVAProp.ATTR_R_COL == KOVAColor.ATTR_R_COL,
	"transform and colour constants")
local consts = { BLEND_ADD = 1, GL_FUNC_REVERSE_SUBTRACT = 32779, GL_SRC_ALPHA_SATURATE = 776,
	DEPTH_TEST_GREATER_EQUAL = 518, CULL_ALL = 1032, CULL_FRONT = 1028 }
for name, value in pairs(consts) do check(KOVAProp[name] == value, name) end

-- A new prop: index 1, no priority, nothing to measure.
local p = KOVAProp.new()
check(p:getIndex() == 1, "index 1")
check(select("#", p:getPriority()) == 0, "no priority outside a partition")
check(select("#", p:getBounds()) == 0 and select("#", p:getDims()) == 0, "no bounds without deck or grid")
check(select("#", p:getWorldBounds()) == 0, "no world bounds outside a partition")
check(p:inside(0, 0) == false, "nothing inside an empty prop")

-- The whole index word goes through.
p:setIndex(0xA0000005)
check(p:getIndex() == 0xA0000005, "flips and hide kept")
p:setIndex()
check(p:getIndex() == 1, "index defaults to 1")

-- Bounds: the override wins over the deck; six numbers or the override is cleared.
local deck = KOVAGfxQuad2D.new()
deck:setRect(-2, -3, 2, 3)
p:setDeck(deck)
check(same({ p:getBounds() }, { -2, -3, 0, 2, 3, 0 }), "deck item bounds")
p:setBounds(0, 0, 0, 10, 10, 0)
check(same({ p:getDims() }, { 10, 10, 0 }), "override")
check(p:inside(-1, -1, 1, 1) and not p:inside(-1.5, 0, 0, 1), "pad 1 around 0..10")
p:setBounds(1, 2, 3)
check(same({ p:getBounds() }, { -2, -3, 0, 2, 3, 0 }), "override cleared by a short setBounds")

-- A repeating grid makes the prop global: inside everywhere, no box.
local grid = KOVAGrid.new()
grid:initRectGrid(2, 2, 8, 8)
grid:setRepeat(true)
local g = KOVAProp.new()
g:setGrid(grid)
check(g:getGrid() == grid and g:inside(1e6, -1e6), "global prop")
check(select("#", g:getBounds()) == 0, "no box for a global prop")
g:setGrid(deck)
check(g:getGrid() == grid, "a non-grid leaves the grid")

-- Shader values: indices from 1 up to the reserved count, others ignored.
p:reserveShaderAttr(2)
p:setShaderAttr(0, 5)
p:setShaderAttr(3, 5)
p:setShaderAttr(2, 5)

-- Arguments that fail the type strings change nothing.
p:setIndex(4)
p.setIndex(deck, 9)
check(p:getIndex() == 4, "self of another class")
p:reserveShaderAttr("x")
check(p:setTexture() == nil, "no texture, nothing returned")

-- Visibility, colour and location follow the parent after the next update.
local parent = KOVAProp.new()
local child = KOVAProp.new()
child:setParent(parent)
parent:setLoc(5, 0)
parent:setVisible(false)
local loner = KOVAProp.new()

-- Serialised: the deck and the grid come back (location and colour are not saved).
local saved = KOVAProp.new()
saved:setDeck(deck)
local gridded = KOVAProp.new()
gridded:setGrid(grid)
local loaded = loadstring(KOVASerializer.serializeToString({ saved, gridded }))()
check(loaded[1] ~= saved and loaded[1]:getClassName() == "KOVAProp", "a new prop")
check(select("#", loaded[1]:getBounds()) == 6, "the deck came back")
local loadedGrid = loaded[2]:getGrid()
check(loadedGrid and loadedGrid:getClassName() == "KOVAGrid" and loadedGrid:getSize() == 2, "the grid came back")
check(loaded[2]:inside(1e6, 1e6), "still repeating")

local done = false
require("kovatest").case("the update cases", function()
	wait(1)
	check(child:getAttr(KOVAProp.ATTR_VISIBLE) == 0, "hidden through the parent")
	check(child:getAttr(KOVAProp.ATTR_LOCAL_VISIBLE) == 1, "still locally visible")
	check(loner:getAttr(KOVAProp.ATTR_VISIBLE) == 1, "no parent: visible")
	check(same({ child:getWorldLoc() }, { 5, 0, 0 }), "moved with the parent")
	child:setAttr(KOVAProp.ATTR_VISIBLE, 1)
	check(child:getAttr(KOVAProp.ATTR_VISIBLE) == 0, "read only")
	parent:setVisible(true)
	wait(1)
	check(child:getAttr(KOVAProp.ATTR_VISIBLE) == 1, "shown again")

	-- setLoc on objects of several classes in turn (their node parts lie at different
	-- places): each schedules its own update, which the next step runs.
	local movers = { KOVAProp.new(), KOVACamera.new(), KOVATransform.new(), KOVATextBox.new(), KOVAProp.new() }
	for round = 1, 2 do
		for i, m in ipairs(movers) do m:setLoc(i * 10 + round, -i, round) end
		wait(1)
		for i, m in ipairs(movers) do
			check(same({ m:getWorldLoc() }, { i * 10 + round, -i, round }), m:getClassName() .. " moved in round " .. round)
		end
	end
	done = true
end)

require("kovatest").case("the update cases finish", function()
	wait(8)
	check(done, "update cases still pending")
end)

require("kovatest").done()
