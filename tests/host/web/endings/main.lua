-- endings: a game that ends while it has web views, in the way KOVA_TEST_ENDING names (see
-- endings.sh beside this folder). With KOVA_TEST_VIEWS=starting it ends while its views wait
-- for WebKit to start; with running, once it has a view of each kind: one showing its page,
-- one loading (from a server of the game's own that never answers), one hung (a script of
-- the game's left unanswered) and one collected while a script of the game's still runs in
-- it. When it is about to end (or to be ended from outside) it writes its process id to the
-- file KOVA_TEST_READY names (its output may reach the driver only once it ended).
local socket = require("socket")
local W = KOVAWebViewIOS
local ending = os.getenv("KOVA_TEST_ENDING") or "exit0"
local views = os.getenv("KOVA_TEST_VIEWS") or "running"
KOVASim.openWindow("Endings", 320, 240)

-- The process's id, for the driver to signal it and find its window.
local stat = io.open("/proc/self/stat")
local pid = stat and stat:read("*n") or 0
if stat then stat:close() end

local function ready(what)
	local path = assert(os.getenv("KOVA_TEST_READY"))
	local file = assert(io.open(path .. ".part", "w"))
	file:write(what, "\n")
	file:close()
	assert(os.rename(path .. ".part", path))
end

-- Frames pass slowly until the predicate holds (so a frame limit is reached after it held).
local function waitFor(predicate)
	while not predicate() do
		socket.sleep(0.01)
		coroutine.yield()
	end
end

local function finish()
	ready(pid)
	if ending == "exit0" then os.exit(0) end
	if ending == "exit3" then os.exit(3) end
	if ending == "error" then error("the game fails on purpose") end
	-- frames: the game runs to its frame limit; close, term: it goes on until it is ended.
	if ending ~= "frames" then
		local going = KOVACoroutine.new()
		going:run(function() waitFor(function() return false end) end)
		kept = going
	end
end

local function view(name)
	local web = W.new()
	local state = { web = web }
	web:setListener(W.WEB_VIEW_DID_FINISH_LOAD, function() state.finished = true end)
	web:setListener(W.DID_FAIL_LOAD_WITH_ERROR, function(_, err)
		print(name .. " failed: " .. tostring(err.description))
		-- Where WebKit cannot start there is nothing to end with.
		if err.domain == "KovaWebViewsNotAvailable" then ready("skip") end
	end)
	web:initWebView(0, 0, 160, 120, false)
	return state
end

if views == "starting" then
	first, second = view("first"), view("second")
	first.web:loadRequest("page.html")
	second.web:loadHTML("<title>second</title>")
	finish()
	return
end

-- A server that takes each request and never answers it.
local server = assert(socket.bind("127.0.0.1", 0))
server:settimeout(0)
local _, port = server:getsockname()
local held = {}

-- Kept by the game (a view no Lua value holds is collected).
open, loading, hung = view("open"), view("loading"), view("hung")
open.web:loadRequest("page.html")
loading.web:loadRequest("http://127.0.0.1:" .. port .. "/never")
hung.web:loadHTML("<title>hung</title>")
local collected = view("collected")
collected.web:loadHTML("<title>collected</title>")

local waiting = KOVACoroutine.new()
waiting:run(function()
	waitFor(function()
		local client = server:accept()
		if client then held[#held + 1] = client end
		return open.finished and hung.finished and collected.finished and #held > 0
	end)
	-- A script that outlasts runJavaScript's wait keeps the view in WebKit while the game lets
	-- it go; the hung page's script never answers.
	collected.web:runJavaScript("for (var t = Date.now(); Date.now() - t < 3000;) {} 1")
	collected = nil
	collectgarbage()
	collectgarbage()
	hung.web:runJavaScript("for (;;) {}")
	finish()
end)
