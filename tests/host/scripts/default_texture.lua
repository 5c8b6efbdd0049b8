-- default_texture.lua: the host gives the device a white default texture at start-up, so a
-- prop without a texture shows its own colour (it once drew nothing but the clear colour).
local T = require("kovatest")

local width = KOVAEnvironment.horizontalResolution or 320
local height = KOVAEnvironment.verticalResolution or 480
local viewport = KOVAViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0, 0, 1, 1)
local frameBuffer = KOVAGfxDevice.getFrameBuffer()
frameBuffer:setRenderTable({ layer })

local quad = KOVAGfxQuad2D.new()
quad:setRect(-32, -32, 32, 32)
local prop = KOVAProp.new()
prop:setDeck(quad)
prop:setColor(1, 0, 0, 1)
layer:insertProp(prop)

T.case("an untextured prop shows its colour", function()
	local image = KOVAImage.new()
	local grabbed = false
	frameBuffer:grabNextFrame(image, function() grabbed = true end)
	T.wait(function() return grabbed end, "the grabbed frame")
	local w, h = image:getSize()
	T.check(w == width and h == height, "the whole frame is grabbed")
	T.check(image:getColor32(math.floor(w / 2), math.floor(h / 2)) == 0xff0000ff, "red at the centre")
	T.check(image:getColor32(2, 2) == 0xffff0000, "the clear colour around it")
end)

T.done()
