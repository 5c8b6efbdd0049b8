-- decks_api.lua: KOVADeckRemapper and KOVAGfxQuad2D as scripts see them: the remapper's
-- table through its node attributes, setRemap's default value, and class tables.
local function check(cond, message)
	if not cond then error(message, 2) end
end

local r = KOVADeckRemapper.new()
check(r:getClassName() == "KOVADeckRemapper", "class name")
check(KOVADeckRemapper.EVENT_UPDATE == 0, "node constants")
r:reserve(4)
for i = 1, 4 do check(r:getAttr(i) == i, "identity entry " .. i) end

-- The omitted value is index - 1.
r:setRemap(3)
check(r:getAttr(3) == 2, "setRemap(3) stores 2")
r:setRemap(2, 3 + KOVAGrid.TILE_X_FLIP)
check(r:getAttr(2) >= 2 ^ 29, "flags kept in the entry (as a float)")
r:setRemap(9, 1)
r:setRemap(0, 1)
check(r:getAttr(1) == 1, "indices outside the table are ignored")

-- An animation curve can drive an entry through a link.
local curve = KOVAAnimCurve.new()
curve:reserveKeys(2)
curve:setKey(1, 0, 4)
curve:setKey(2, 1, 4)
r:setAttrLink(1, curve, KOVAAnimCurve.ATTR_VALUE)
curve:forceUpdate()
r:forceUpdate()
check(r:getAttr(1) == 4, "entry driven by a link")

r:reserve()
check(r:getAttr(1) == nil, "reserve() empties the table")

local q = KOVAGfxQuad2D.new()
check(q:getClassName() == "KOVAGfxQuad2D", "quad class")
check(type(q.setRect) == "function" and type(q.transformUV) == "function", "quad methods")

require("kovatest").done()
