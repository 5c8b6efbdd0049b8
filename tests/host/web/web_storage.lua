-- web_storage.lua: what pages store lives in WebKit's network process (in memory: the context
-- is ephemeral); a page storing without end has that process ended at its memory limit, and
-- the page and later loads go on. A test of its own: half a gigabyte to fill.
local T = require("kovatest")
local socket = require("socket")
local W = KOVAWebViewIOS

local data = os.getenv("KOVA_TEST_DATA")
T.check(data, "KOVA_TEST_DATA names the test data")
KOVAFileSystem.setWorkingDirectory(data .. "/web")

local function waitFor(predicate, label)
	T.wait(function() socket.sleep(0.005) return predicate() end, label)
end

T.case("a page storing without end loses its storage, and goes on", function()
	local web = W.new()
	local events = {}
	web:setListener(W.WEB_VIEW_DID_FINISH_LOAD, function() events[#events + 1] = "finish" end)
	web:setListener(W.DID_FAIL_LOAD_WITH_ERROR, function(_, err)
		events[#events + 1] = "fail " .. tostring(err.domain) .. " " .. tostring(err.code)
	end)
	web:initWebView(0, 0, 200, 200, false)
	-- The page stores 32 MB entries in IndexedDB until storing fails.
	web:loadRequest("hoard.html")
	waitFor(function() return events[#events] == "finish" end, "the page's load")
	local status
	waitFor(function()
		status = web:runJavaScript("document.body.dataset.status")
		return status and status:find("^stopped")
	end, "storing to stop")
	-- 512 MB hold 16 entries; the page stored more than a few before its storage went.
	local stored = tonumber(status:match("after (%d+)"))
	T.check(status:find("^stopped: closed") and stored >= 8, "storage ended at the limit: " .. status)
	T.check(#events == 1, "the page itself went on: " .. table.concat(events, ";"))
	-- A new network process serves the next load.
	web:loadRequest("second.html")
	waitFor(function() return events[#events] ~= "finish" or #events > 1 end, "the next load")
	waitFor(function() return web:runJavaScript("document.title") == "second" end, "the next page")
	T.check(events[#events] == "finish", "the next load finished: " .. table.concat(events, ";"))
	web:closeWebView()
end)

T.done()
