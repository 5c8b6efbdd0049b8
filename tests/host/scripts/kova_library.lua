-- The built-in library "@kova.lua": 2D names, the render-pass stack and the screen layer,
-- all in the engine's module table, run before the game's script.

local T = require("kovatest")

-- It ran as its own chunk, before this script, into the engine's module table.
T.check(debug.getinfo(kova.pushRenderPass, "S").source == "@kova.lua", "chunk name")
T.check(package.loaded.kova == kova and type(kova.dump) == "function", "the engine's module keeps its functions")

-- 2D names stand for the engine classes there are.
local aliases = { KOVAProp2D = "KOVAProp", KOVATransform2D = "KOVATransform", KOVALayer2D = "KOVALayer" }
for alias, name in pairs(aliases) do
	T.check(rawget(_G, alias) == rawget(_G, name), alias)
end
T.check(KOVAProp2D ~= nil and KOVAProp2D.new():getClassName() == "KOVAProp", "a 2D prop is a prop")

-- The render-pass stack is the screen frame buffer's render table, bottom first.
local frameBuffer = KOVAGfxDevice.getFrameBuffer()
local function tableOf()
	local t = frameBuffer:getRenderTable()
	if t == nil then return "nil" end
	local names = {}
	for i, pass in ipairs(t) do names[i] = pass.name end
	return table.concat(names, ",")
end
local a, b, c = { name = "a" }, { name = "b" }, { name = "c" }
T.check(tableOf() == "nil", "no passes at first")
T.check(kova.pushRenderPass(a) == a)
kova.pushRenderPass(b)
kova.pushRenderPass(c)
T.check(tableOf() == "a,b,c", tableOf())
T.check(kova.popRenderPass() == c and tableOf() == "a,b", tableOf())
kova.pushRenderPass(a)
T.check(kova.removeRenderPass(a) == true and tableOf() == "b", tableOf())
T.check(kova.removeRenderPass(a) == false, "a pass not on the stack")
local copy = kova.getRenderPasses()
copy[2] = c
T.check(tableOf() == "b" and #kova.getRenderPasses() == 1, "the stack is not the copy")
kova.clearRenderPasses()
T.check(tableOf() == "nil" and kova.popRenderPass() == nil, "empty again")
T.check(not pcall(kova.pushRenderPass, nil), "nil is no pass")

-- The screen layer needs the scene's layers; where they exist it covers the screen.
if rawget(_G, "KOVALayer") and rawget(_G, "KOVAViewport") then
	local layer, viewport = kova.ScreenLayer.new()
	T.check(layer:getClassName() == "KOVALayer" and viewport:getClassName() == "KOVAViewport")
else
	T.check(not pcall(kova.ScreenLayer.new), "no layers: a clear error")
end

T.done()
