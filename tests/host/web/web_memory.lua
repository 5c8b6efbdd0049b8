-- web_memory.lua: a page that allocates without end is ended at its web process's memory
-- limit: the view reports DID_FAIL_LOAD_WITH_ERROR and loads the page again, and the game and
-- the view go on. A test of its own: a busy machine takes a while to fill a gigabyte.
local T = require("kovatest")
local socket = require("socket")
local W = KOVAWebViewIOS

local data = os.getenv("KOVA_TEST_DATA")
T.check(data, "KOVA_TEST_DATA names the test data")
KOVAFileSystem.setWorkingDirectory(data .. "/web")

T.case("a page past its memory limit ends, and the game runs on", function()
	local web = W.new()
	local events = {}
	web:setListener(W.WEB_VIEW_DID_FINISH_LOAD, function() events[#events + 1] = "finish" end)
	web:setListener(W.DID_FAIL_LOAD_WITH_ERROR, function(_, err) events[#events + 1] = "fail"; events.error = err end)
	local function waitFor(last)
		T.wait(function() socket.sleep(0.005) return events[#events] == last end, "the event " .. last)
	end
	local function failed()
		for _, event in ipairs(events) do
			if event == "fail" then return true end
		end
		return false
	end
	web:initWebView(0, 0, 200, 200, false)
	web:loadRequest("first.html")
	waitFor("finish")
	-- 64 MB more each turn of the page's event loop, where WebKit checks its memory: a byte
	-- written in each 4 KB page makes the system give the page all of it. On a busy machine the
	-- answer can come after runJavaScript's second: the page starts growing once however often
	-- it is asked, and may be ended before an answer comes.
	T.wait(function()
		socket.sleep(0.005)
		return failed() or web:runJavaScript("if (!window.hoard) { window.hoard = []; (function grow() { "
			.. "var a = new Uint8Array(64 << 20); for (var i = 0; i < a.length; i += 4096) a[i] = 1; "
			.. "hoard.push(a); setTimeout(grow, 0); })(); } 'growing'") == "growing"
	end, "the page to start growing")
	T.wait(function() socket.sleep(0.005) return failed() end, "the page's end")
	T.check(events.error.domain == "WebKitWebProcess" and events.error.code == 1, "ended for its memory: "
		.. tostring(events.error.domain) .. " " .. tostring(events.error.code) .. " " .. tostring(events.error.description))
	-- The view loads the page again, in a new process (regression: it stayed empty).
	waitFor("finish")
	T.wait(function() socket.sleep(0.005) return web:runJavaScript("document.title") == "local" end, "the page loaded again")
	web:loadRequest("second.html")
	waitFor("finish")
	T.wait(function() socket.sleep(0.005) return web:runJavaScript("document.title") == "second" end, "the page again")
	-- A page growing within one script that does not return, which WebKit's own check waits
	-- for: ended all the same, for its memory, and loaded again (regression: it grew on, past
	-- 1.6 GB). Without an end it holds 2.5 GB and spins for a minute, and the wait gives up.
	local before = #events
	web:runJavaScript("setTimeout(function () { var a = []; for (var i = 0; i < 40; i++) { "
		.. "var b = new Uint8Array(64 << 20); for (var j = 0; j < b.length; j += 4096) b[j] = 1; a.push(b); } "
		.. "for (var t = Date.now(); Date.now() - t < 60000;) {} }, 0); 1")
	local from = socket.gettime()
	T.wait(function() socket.sleep(0.005) return #events > before or socket.gettime() - from > 45 end, "the script's end")
	T.check(events[before + 1] == "fail" and events.error.domain == "WebKitWebProcess" and events.error.code == 1,
		"ended within its script, for its memory: " .. table.concat(events, ",", before + 1) .. " "
		.. tostring(events.error.description))
	waitFor("finish")
	T.wait(function() socket.sleep(0.005) return web:runJavaScript("document.title") == "second" end, "loaded again")
	web:closeWebView()
end)

T.done()
