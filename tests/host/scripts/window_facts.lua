-- window_facts.lua: after openWindow the environment's resolution is the window's, so
-- kova.ScreenLayer.new() covers the whole frame; a size the host refuses never becomes the
-- engine's view size, so what the game draws stays drawn.
local T = require("kovatest")

local RED = 0xff0000ff

local function size(w, h) return string.format("%sx%s", tostring(w), tostring(h)) end
local function resolution() return size(KOVAEnvironment.horizontalResolution, KOVAEnvironment.verticalResolution) end
local function viewSize() return size(KOVAGfxDevice.getViewSize()) end
local function same(got, expected, what) T.check(got == expected, what .. ": " .. got .. ", expected " .. expected) end
local frameBuffer = KOVAGfxDevice.getFrameBuffer()

local function grab()
	local image = KOVAImage.new()
	local grabbed = false
	frameBuffer:grabNextFrame(image, function() grabbed = true end)
	T.wait(function() return grabbed end, "the grabbed frame")
	return image
end

local function countRed(image)
	local w, h = image:getSize()
	local red = 0
	for y = 0, h - 1 do
		for x = 0, w - 1 do
			if image:getColor32(x, y) == RED then red = red + 1 end
		end
	end
	return red
end

T.case("the window's facts follow openWindow, and refused sizes change nothing", function()
	KOVASim.openWindow("Facts", 400, 300)
	same(resolution(), "400x300", "resolution")
	same(viewSize(), "400x300", "view size")

	-- The screen layer covers the frame: its clear colour reaches every corner.
	local layer = kova.ScreenLayer.new()
	layer:setClearColor(0, 0, 1, 1)
	local quad = KOVAGfxQuad2D.new()
	quad:setRect(-100, -100, 100, 100)
	local prop = KOVAProp.new()
	prop:setDeck(quad)
	prop:setColor(1, 0, 0, 1)
	layer:insertProp(prop)
	frameBuffer:setRenderTable({ layer })
	local image = grab()
	same(size(image:getSize()), "400x300", "frame size")
	for _, corner in ipairs({ { 0, 0 }, { 399, 0 }, { 0, 299 }, { 399, 299 } }) do
		T.check(image:getColor32(corner[1], corner[2]) == 0xffff0000, "the layer's colour at " .. corner[1] .. "," .. corner[2])
	end
	T.check(countRed(image) == 200 * 200, "the square whole")

	local resized = 0
	KOVAGfxDevice.setListener(KOVAGfxDevice.EVENT_RESIZE, function() resized = resized + 1 end)
	-- Sizes past the integer range or not finite once wrapped into small ones (4294967396 gave
	-- a 100-point window).
	local huge = { { math.huge, 10 }, { 10, -math.huge }, { 0 / 0, 10 }, { 4294967396, 100 }, { 100, 2 ^ 32 + 50 },
		{ 1e300, 20 } }
	local refused = { { 0, 0 }, { 1, 100000 }, { -5, 200 }, { 8193, 100 }, { 100, -1 }, unpack(huge) }
	for _, size in ipairs(refused) do
		KOVASim.openWindow("Refused", size[1], size[2])
		local what = tostring(size[1]) .. "x" .. tostring(size[2])
		same(viewSize(), "400x300", "view size after " .. what)
		same(resolution(), "400x300", "resolution after " .. what)
	end
	T.check(resized == 0, "no resize for a refused size")
	T.check(countRed(grab()) == 200 * 200, "the square still whole")

	-- The largest size there is, then back: the resolution follows each.
	KOVASim.openWindow("Facts", 8192, 2)
	same(resolution(), "8192x2", "the limit")
	KOVASim.openWindow("Facts", 320, 480)
	same(resolution(), "320x480", "back")
end)

T.done()
