-- Two pages side by side, the first hidden once both have painted: the second must still show
-- its own picture where it now draws first (regression: it showed the first page's).
local layer = KOVALayer.new()
local viewport = KOVAViewport.new()
viewport:setSize(320, 480)
viewport:setScale(320, 480)
layer:setViewport(viewport)
layer:setClearColor(0, 0, 0, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

local red = KOVAWebViewIOS.new()
red:initWebView(0, 0, 160, 200, false)
red:loadHTML("<body style='margin:0;background:#ff0000'></body>")
local blue = KOVAWebViewIOS.new()
blue:initWebView(160, 0, 160, 200, false)
blue:loadHTML("<body style='margin:0;background:#0000ff'></body>")

local frame = 0
local timer = KOVATimer.new()
timer:setSpan(1 / 60)
timer:setMode(KOVATimer.LOOP)
timer:setListener(KOVATimer.EVENT_TIMER_LOOP, function()
	frame = frame + 1
	if frame == 30 then red:hideWebView() end
	return blue
end)
timer:start()
