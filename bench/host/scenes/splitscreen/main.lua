-- Split screen: one world of 2,000 sprites (32 x 32, one texture, props placed once) over
-- 1280 x 720 world units, seen by four cameras, each player's view in a quarter of the window:
-- 960 x 540 world units in 640 x 360 pixels, centred on that player's camera, each camera
-- circling the world's centre on its own path. Four layers share one partition of props.
dofile("../harness.lua")
local N = 2000

local world = KOVAPartition.new()
local sprite = PB.sprite("sprite1.png", 32, 32)
PB.scatter(world, sprite, N)

-- A player's view: its quarter of the window, the world's y pointing down as in LOVE's twin.
local w, h = PB.W / 2, PB.H / 2
local layers, cameras = {}, {}
for k = 1, 4 do
	local x0, y0 = ((k - 1) % 2) * w, math.floor((k - 1) / 2) * h
	local viewport = KOVAViewport.new()
	viewport:setSize(x0, y0, x0 + w, y0 + h)
	viewport:setScale(PB.W * 0.75, -PB.H * 0.75)
	local layer = KOVALayer.new()
	layer:setViewport(viewport)
	layer:setPartition(world)
	local camera = KOVACamera.new()
	camera:setOrtho(true)
	camera:setNearPlane(-1)
	layer:setCamera(camera)
	layers[k], cameras[k] = layer, camera
end
-- The window is cleared once, as LOVE's twin does, and the layers clear nothing: the quarters
-- tile it. (Mesa's state tracker draws a clear within a scissor as a quad, a fragment a pixel:
-- four layer clears would cost the software rasteriser a full-window draw a frame.)
KOVAGfxDevice.getFrameBuffer():setClearColor(0.1, 0.1, 0.15, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable(layers)

local sin, cos = math.sin, math.cos
local function centre(k, frame)
	local a = frame / 120 + k * 1.7
	return PB.W / 2 + 200 * cos(a * (1 + k * 0.1)), PB.H / 2 + 120 * sin(a)
end
local frame = 0
function PB.update(dt)
	frame = frame + 1
	for k = 1, 4 do cameras[k]:setLoc(centre(k, frame)) end
end
PB.run("splitscreen")
