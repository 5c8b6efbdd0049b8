-- draw_api.lua: the Lua faces of viewports, scissor rectangles, KOVADraw and KOVADebugLines,
-- called with good and bad arguments outside a render pass.
local v = KOVAViewport.new()
assert(v:getClassName() == "KOVAViewport")
v:setSize(320, 480)
v:setSize(0, 0, 320, 480)
v:setScale(320, 0)
v:setOffset(0.5, -0.5)
v:setRotation(45)
v:setSize("wide")  -- a type-check failure: logged, nothing changes

local s = KOVAScissorRect.new()
assert(s:getClassName() == "KOVAScissorRect")
s:setRect(1, 2, 3, 4)
local x0, y0, x1, y1 = s:getRect()
assert(x0 == 1 and y0 == 2 and x1 == 3 and y1 == 4)
s:setLoc(10, 20)  -- a transform
assert(KOVAScissorRect.ATTR_X_LOC ~= nil)
local parent = KOVAScissorRect.new()
s:setScissorRect(parent)
parent:setScissorRect(s)  -- a cycle: refused
s:setScissorRect()

for name, id in pairs({PARTITION_CELLS = 0, PARTITION_PADDED_CELLS = 1, PROP_MODEL_BOUNDS = 2,
		PROP_WORLD_BOUNDS = 3, TEXT_BOX = 4, TEXT_BOX_BASELINES = 5, TEXT_BOX_LAYOUT = 6}) do
	assert(KOVADebugLines[name] == id, name)
end
KOVADebugLines.setStyle(KOVADebugLines.TEXT_BOX, 2, 1, 0, 0)
KOVADebugLines.showStyle(KOVADebugLines.TEXT_BOX, false)
KOVADebugLines.setStyle(99)
KOVADebugLines.showStyle()

-- Every drawing function tolerates odd arguments.
KOVADraw.drawLine({0, 0, 1, 1})
KOVADraw.drawLine(0, 0, 1, 1, 2)
KOVADraw.drawLine("x", {1, 2})
KOVADraw.drawLine({a = 1, b = "c", 3})
KOVADraw.drawPoints(nil)
KOVADraw.fillFan(true, false)
KOVADraw.drawCircle()
KOVADraw.fillCircle(0, 0, 5, 0)
KOVADraw.drawEllipse(0, 0, 1, 2, -5)
KOVADraw.fillEllipse("a", "b")
KOVADraw.drawRect()
KOVADraw.fillRect(0, 0, 1, 1)
KOVADraw.drawRay(0, 0, 0, 0)
KOVADraw.drawBoxOutline(0, 0, 0)
KOVADraw.drawText("text", 0, 0)
KOVADraw.drawTexture(0, 0, 1, 1)
KOVADraw.drawTexture(0, 0, 1, 1, v)
KOVADraw.drawAnimCurve()
KOVADraw.drawAnimCurve(v)
local curve = KOVAAnimCurve.new()
KOVADraw.drawAnimCurve(curve, 8)  -- no keys: a flat line
curve:reserveKeys(2)
curve:setKey(1, 0, 0)
curve:setKey(2, 2, 1)
KOVADraw.drawAnimCurve(curve, 16)
print("draw api ok")

require("kovatest").done()
