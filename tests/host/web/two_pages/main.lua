-- Two pages side by side, the first hidden once both have painted: the second must still show
-- its own picture where it now draws first (regression: it showed the first page's). A third
-- view below them loads nothing: nothing of it shows (regression: a white rectangle until its
-- first paint). Frames do not wait for pages: the game waits, in real time, for both to load
-- and paint before it hides the first.
local socket = require("socket")
local layer = KOVALayer.new()
local viewport = KOVAViewport.new()
viewport:setSize(320, 480)
viewport:setScale(320, 480)
layer:setViewport(viewport)
layer:setClearColor(0, 0, 0, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

local finished = 0
local function page(left, colour)
	local web = KOVAWebViewIOS.new()
	web:setListener(KOVAWebViewIOS.WEB_VIEW_DID_FINISH_LOAD, function() finished = finished + 1 end)
	web:initWebView(left, 0, 160, 200, false)
	web:loadHTML("<body style='margin:0;background:" .. colour .. "'></body>")
	return web
end
local red = page(0, "#ff0000")
local blue = page(160, "#0000ff")
local empty = KOVAWebViewIOS.new()
empty:initWebView(0, 240, 320, 240, false)

-- Half a second after both loaded (time for their paints), the first is hidden.
local hideAt
local timer = KOVATimer.new()
timer:setSpan(1 / 60)
timer:setMode(KOVATimer.LOOP)
timer:setListener(KOVATimer.EVENT_TIMER_LOOP, function()
	if red:isHidden() then return end
	if not hideAt and finished == 2 then hideAt = socket.gettime() + 0.5 end
	if hideAt and socket.gettime() >= hideAt then
		red:hideWebView()
	else
		socket.sleep(0.01)
	end
	return blue, empty
end)
timer:start()
