-- A game with a help page on a machine where web views cannot be had: the view is a stand-in
-- that shows nothing, its load fails in the next frame update saying why, and the game runs on.
local web = KOVAWebViewIOS.new()
web:setListener(KOVAWebViewIOS.WEB_VIEW_DID_START_LOAD, function() print("started") end)
web:setListener(KOVAWebViewIOS.DID_FAIL_LOAD_WITH_ERROR, function(self, err)
	print("failed: " .. tostring(err.domain) .. " " .. tostring(err.URL) .. " " .. tostring(self:getCurrentRequest()))
	print(tostring(err.description):match("^web views are not available: ") and "said why" or err.description)
end)
web:initWebView(0, 0, 200, 200, false)
web:loadRequest("help.html")
print("hidden " .. tostring(web:isHidden()) .. ", script " .. tostring((web:runJavaScript("1+1"))))

local frames = 0
local timer = KOVATimer.new()
timer:setSpan(1 / 60)
timer:setMode(KOVATimer.LOOP)
timer:setListener(KOVATimer.EVENT_TIMER_LOOP, function()
	frames = frames + 1
	if frames == 30 then print("the game runs on") end
	-- Two seconds on, the game ends itself (a window's frames follow the real clock: its frame
	-- count is only the most the run may take).
	if frames == 120 then os.exit(0) end
	return web
end)
timer:start()
