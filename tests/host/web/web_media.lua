-- web_media.lua: a page's sound and video. With GStreamer's plugins installed a short sound
-- (to the system's sound output, through GStreamer's) and a short video play through; run
-- with KOVA_TEST_MEDIA=missing and the plugins hidden, the page has no media players and goes
-- on, where WebKit's web process would end.
local T = require("kovatest")
local socket = require("socket")
local W = KOVAWebViewIOS

local data = os.getenv("KOVA_TEST_DATA")
T.check(data, "KOVA_TEST_DATA names the test data")
local missing = os.getenv("KOVA_TEST_MEDIA") == "missing"

local function waitFor(predicate, label)
	T.wait(function() socket.sleep(0.005) return predicate() end, label)
end

T.case(missing and "without the plugins a page's media fail and the page goes on" or "a page plays a sound and a video",
	function()
		local web = W.new()
		local log = {}
		web:setListener(W.WEB_VIEW_DID_FINISH_LOAD, function() log[#log + 1] = "finish" end)
		web:setListener(W.DID_FAIL_LOAD_WITH_ERROR, function(_, err)
			log[#log + 1] = "fail " .. tostring(err.domain) .. " " .. tostring(err.code)
		end)
		web:initWebView(0, 0, 200, 200, false)
		web:setMediaPlaybackRequiresAction(false)
		-- As a file: WebKit's players read no game:/// URL.
		web:loadRequest(data .. "/web/media/play.html")
		waitFor(function() return log[#log] == "finish" end, "the page's load")
		-- Each element's end, or its failure; a page whose process ended answers no more.
		local heard
		waitFor(function()
			heard = web:runJavaScript("document.body.dataset.heard")
			return (heard and not heard:find("waiting")) or #log > 1
		end, "the media's end")
		local expected = missing and "no player,no player,no player,no player" or "ended,idle,ended,can make"
		T.check(heard == expected, "media: " .. tostring(heard) .. " (" .. table.concat(log, ";") .. ")")
		T.check(#log == 1, "no failure: " .. table.concat(log, ";"))
		-- The page answers after its media too.
		local title
		waitFor(function() title = web:runJavaScript("document.title") return title ~= nil end, "the page's answer")
		T.check(title == "media", "the page's title: " .. tostring(title))
		web:closeWebView()
	end)

T.done()
