-- quiet: a game that ends (os.exit) KOVA_TEST_DELAY seconds after a web view of its opened,
-- while the view's web process may be starting. With KOVA_TEST_FROM=start the view is its
-- first (WebKit starting too); otherwise a second view, opened once the first page showed.
local socket = require("socket")
local W = KOVAWebViewIOS
local delay = tonumber(os.getenv("KOVA_TEST_DELAY") or "0.3")
if os.getenv("KOVA_TEST_WINDOW") then KOVASim.openWindow("Quiet", 320, 240) end

local function endAfter(seconds)
	local from = socket.gettime()
	ending = KOVACoroutine.new()
	ending:run(function()
		while socket.gettime() < from + seconds do
			socket.sleep(0.005)
			coroutine.yield()
		end
		os.exit(0)
	end)
end

first = W.new()
first:setListener(W.DID_FAIL_LOAD_WITH_ERROR, function(_, err)
	print("first failed: " .. tostring(err.description))
	os.exit(1)
end)
first:setListener(W.WEB_VIEW_DID_FINISH_LOAD, function()
	if ending then return end
	second = W.new()
	second:initWebView(0, 120, 160, 120, false)
	second:loadHTML("<title>second</title>")
	print("second view opened")
	endAfter(delay)
end)
first:initWebView(0, 0, 160, 120, false)
first:loadHTML("<title>first</title>")
print("first view opened")
if os.getenv("KOVA_TEST_FROM") == "start" then endAfter(delay) end
