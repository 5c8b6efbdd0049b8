-- webview: a game with a help page. The page is a file of the game's folder
-- (help/index.html, with its style sheet beside it) shown over the game under a toolbar;
-- Done hides it, and a tap on the game shows it again. The page's links stay in the help
-- folder: anything else is refused by the listener.
local width = KOVAEnvironment.horizontalResolution or 320
local height = KOVAEnvironment.verticalResolution or 480

-- The game: a coloured layer with one square.
local viewport = KOVAViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.2, 0.3, 0.5, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })
local square = KOVAGfxQuad2D.new()
square:setRect(-40, -40, 40, 40)
local prop = KOVAProp.new()
prop:setDeck(square)
prop:setColor(1, 0.8, 0.2, 1)
layer:insertProp(prop)

-- The help page, 20 points in from the window's edges.
local help = KOVAWebViewIOS.new()
help:setListener(KOVAWebViewIOS.SHOULD_START_LOAD_WITH_REQUEST, function(_, url)
	return url:match("^game:///help/") ~= nil
end)
help:setListener(KOVAWebViewIOS.WEB_VIEW_DID_FINISH_LOAD, function(web)
	print("help page shown: " .. web:runJavaScript("document.title"))
end)
help:setListener(KOVAWebViewIOS.DID_FAIL_LOAD_WITH_ERROR, function(_, err)
	print("help page failed: " .. tostring(err.description))
end)
help:initWebView(20, 20, width - 40, height - 40, false)
help:loadRequest("help/index.html")

-- A tap on the game brings the help back once Done hid it.
KOVAInputMgr.device.touch:setCallback(function(eventType)
	if eventType == KOVATouchSensor.TOUCH_UP and help:isHidden() then help:show() end
end)
