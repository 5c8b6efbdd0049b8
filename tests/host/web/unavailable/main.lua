-- A game with a help page on a machine where web views cannot be had: the view shows nothing,
-- its load fails in a frame update saying why (once WebKit's libraries were tried, which the
-- game's frames do not wait for), and the game runs on.
local web = KOVAWebViewIOS.new()
local failedAt
web:setListener(KOVAWebViewIOS.WEB_VIEW_DID_START_LOAD, function() print("started") end)
web:setListener(KOVAWebViewIOS.DID_FAIL_LOAD_WITH_ERROR, function(self, err)
	failedAt = failedAt or 0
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
	if failedAt == 0 then failedAt = frames end
	-- Half a second after the failure, the game ends itself (the run's frame count is only
	-- the most it may take: a window's frames follow the real clock, and a headless run's
	-- outpace the thread that tries WebKit's libraries).
	if failedAt and frames == failedAt + 30 then
		print("the game runs on")
		os.exit(0)
	end
	return web
end)
timer:start()
