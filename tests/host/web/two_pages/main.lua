-- Two pages side by side, the first hidden once both show: the second must still show its own
-- picture where it now draws first (regression: it showed the first page's). A third view below
-- them loads nothing: nothing of it shows (regression: a white rectangle until its first paint).
-- A test run (kova --test): it ends once the first page is hidden, whenever WebKit's processes
-- get there, and its last frame is the one compared.
local T = require("kovatest")
local socket = require("socket")
local layer = KOVALayer.new()
local viewport = KOVAViewport.new()
viewport:setSize(320, 480)
viewport:setScale(320, 480)
layer:setViewport(viewport)
layer:setClearColor(0, 0, 0, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

local function page(left, colour)
	local web = KOVAWebViewIOS.new()
	web:setListener(KOVAWebViewIOS.WEB_VIEW_DID_FINISH_LOAD, function(self) self.finished = true end)
	web:initWebView(left, 0, 160, 200, false)
	web:loadHTML("<body style='margin:0;background:" .. colour .. "'></body>")
	return web
end
local red = page(0, "#ff0000")
local blue = page(160, "#0000ff")
local empty = KOVAWebViewIOS.new()
empty:initWebView(0, 240, 320, 240, false)

-- Waits for what WebKit's processes do in real time: each frame waited sleeps a little, so a
-- busy machine's slow start runs out of time, not of frames.
local function waitFor(predicate, label)
	T.wait(function() socket.sleep(0.005) return predicate() end, label)
end
-- A page has drawn what it loaded once it finished, shows (the host has a picture of it since
-- its load began) and a second animation frame after the finish ran: WebKit renders the next
-- frame only once the host took the one before.
local function drawn(web, x, y)
	waitFor(function() return web.finished and T.mouse(x, y) == "page" end, "the page at " .. x .. "," .. y .. " to load and show")
	waitFor(function()
		return web:runJavaScript("window.drawn = false; requestAnimationFrame(function() { "
			.. "requestAnimationFrame(function() { window.drawn = true; }); }); 1") == "1"
	end, "the page at " .. x .. "," .. y .. " to answer")
	waitFor(function() return web:runJavaScript("String(window.drawn)") == "true" end,
		"the page at " .. x .. "," .. y .. " to draw a frame after its load")
end

T.case("the second page keeps its picture", function()
	drawn(red, 80, 120)
	drawn(blue, 240, 120)
	T.check(T.mouse(160, 360) == "game", "nothing of the empty view shows")
	red:hideWebView()
	T.wait(1)
end)
T.done()
