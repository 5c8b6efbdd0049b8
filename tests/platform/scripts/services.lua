-- The platform services as scripts see them on the desktop, where the phone's leaderboards,
-- tweet sheet and remote notifications have no counterpart.

local T = require("kovatest")

-- Every service is published, with its class name.
for _, name in ipairs({ "KOVADialogIOS", "KOVAGameCenterIOS", "KOVAKeyboardIOS", "KOVAMoviePlayerIOS",
		"KOVASafariIOS", "KOVATwitterIOS", "KOVABq58IOS", "KOVAJQIOS", "KOVAVyIOS", "KOVAHalmoIOS",
		"KOVANotificationsIOS" }) do
	T.check(_G[name] ~= nil and _G[name].getClassName() == name, name)
end

-- Web views are made by scripts (their pages are tested in tests/host/web); a view that is
-- shown at once is not hidden and has no history before its first page.
local web = KOVAWebViewIOS.new()
T.check(web:getClassName() == "KOVAWebViewIOS")
web:initWebView(0, 0, 480, 320)
web:loadRequest("http://a.example/")
T.check(web:isHidden() == false and web:canGoBack() == false)
web:closeWebView()

-- Notifications: the badge is kept; registering fails at once (no push service here);
-- unregistering reports at once, before it returns.
local N = KOVANotificationsIOS
N.setAppIconBadgeNumber(7)
T.check(N.getAppIconBadgeNumber() == 7)
local registration = {}
N.setListener(function() error("the default event id is ignored") end)
N.setListener(N.REMOTE_NOTIFICATION_REGISTRATION_COMPLETE, function(result, token)
	registration[#registration + 1] = tostring(result) .. " " .. tostring(token)
end)
N.registerForRemoteNotifications(N.REMOTE_NOTIFICATION_ALERT + N.REMOTE_NOTIFICATION_BADGE)
N.unregisterForRemoteNotifications()
T.check(table.concat(registration, ", ") == "2 nil, 1 nil", table.concat(registration, ", "))
N.localNotificationInSeconds(10, "later", { a = 1, b = true })
N.localNotificationInSeconds(10, nil)

-- Leaderboards: no player signs in, so nothing is supported and reports send nothing.
local G = KOVAGameCenterIOS
G.authenticatePlayer()
T.check(G.isSupported() == false and G.getPlayerAlias() == nil)
-- A getter with nothing to give gives one nil, not no value at all (tostring of no value raises).
for name, get in pairs({ alias = G.getPlayerAlias, keyboardText = KOVAKeyboardIOS.getText }) do
	T.check(select("#", get()) == 1 and tostring(get()) == "nil", name)
end
G.setGetScoresCallback(function() error("no scores on this desktop") end)
G.getScores("board", G.PLAYERSCOPE_GLOBAL, G.TIMESCOPE_WEEK, 1, 10)
G.reportScore(12.9, "board")
G.reportAchievementProgress("first", 50)
G.showDefaultLeaderboard()
G.showDefaultAchievements()

-- The tweet sheet does not exist here.
T.check(KOVATwitterIOS.canTweet() == false)
KOVATwitterIOS.setListener(KOVATwitterIOS.TWEET_SUCCESSFUL, function() error("never sent") end)
KOVATwitterIOS.composeTweet("hello", "http://a.example/")

-- Store account bindings: their messages reach no store here and nothing happens.
for _, binding in ipairs({ KOVABq58IOS, KOVAJQIOS, KOVAVyIOS, KOVAHalmoIOS }) do
	binding.init(1, "key", true, false)
	binding.openLoginDialog()
	binding.openMemberCenterDialog()
	binding.setListener(binding.LOGIN_SUCCESS, function() end)
end
T.check(KOVABq58IOS.LOGIN_SUCCESS == 2 and KOVAJQIOS.LOGIN_SUCCESS == 0 and KOVAVyIOS.USERCENTER_ERROR == 7)
T.check(KOVAJQIOS.INIT_SUCCESS == nil and KOVABq58IOS.USERCENTER_SUCCESS == nil)

-- Movies: the desktop has no player, so a played movie ends on the next frame; a stopped one
-- reports nothing, and a paused one reports once played again.
local M = KOVAMoviePlayerIOS
T.check(M.CONTROL_DEFAULT == M.CONTROL_EMBEDDED)
local completed = 0
M.setListener(M.MOVIE_PLAYER_COMPLETED, function() completed = completed + 1 end)
M.setControlStyle(M.CONTROL_FULLSCREEN)
T.case("a played movie ends", function()
	M.init("intro.mp4")
	M.play()
	T.check(completed == 0, "not inside play")
	T.wait(1)
	T.check(completed == 1)
	M.init("stopped.mp4")
	M.play()
	M.stop()
	T.wait(2)
	T.check(completed == 1, "a stopped movie reports nothing")
	M.init("paused.mp4")
	M.play()
	M.pause()
	T.wait(2)
	T.check(completed == 1, "not while paused")
	M.play()
	T.wait(1)
	T.check(completed == 2)
	T.wait(2)
	T.check(completed == 2, "reported once")
end)

T.done()
