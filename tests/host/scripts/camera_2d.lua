-- camera_2d.lua: KOVACamera2D is a 2D camera: props at depth 0 show through it and it scrolls
-- the scene one world unit a pixel; a plain KOVACamera (perspective, near plane 1) shows none
-- of them, which is what the 2D name once gave.
local T = require("kovatest")

local width, height = KOVAGfxDevice.getViewSize()
local viewport = KOVAViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0, 0, 1, 1)
local frameBuffer = KOVAGfxDevice.getFrameBuffer()
frameBuffer:setRenderTable({ layer })

local quad = KOVAGfxQuad2D.new()
quad:setRect(-16, -16, 16, 16)
local prop = KOVAProp.new()
prop:setDeck(quad)
prop:setColor(1, 0, 0, 1)
layer:insertProp(prop)

local RED, BLUE = 0xff0000ff, 0xffff0000
local cx, cy = math.floor(width / 2), math.floor(height / 2)

local function grab()
	local image = KOVAImage.new()
	local grabbed = false
	frameBuffer:grabNextFrame(image, function() grabbed = true end)
	T.wait(function() return grabbed end, "the grabbed frame")
	return image
end

T.case("a 2D camera shows props at depth 0 and scrolls them", function()
	local camera = KOVACamera2D.new()
	T.check(camera:getClassName() == "KOVACamera", "a 2D camera is a camera")
	T.check(camera:getNearPlane() < 0, "its near plane is behind depth 0")
	layer:setCamera(camera)
	local image = grab()
	T.check(image:getColor32(cx, cy) == RED, "the prop at the centre")
	T.check(image:getColor32(cx + 24, cy) == BLUE, "one world unit a pixel")
	camera:setLoc(100, 0)
	image = grab()
	T.check(image:getColor32(cx, cy) == BLUE, "the camera moved off the prop")
	T.check(image:getColor32(cx - 100, cy) == RED, "the prop 100 pixels left")

	-- (in the same case: one frame grab at a time)
	layer:setCamera(KOVACamera.new())
	T.check(grab():getColor32(cx, cy) == BLUE, "the perspective camera cuts the prop away")
end)

T.done()
