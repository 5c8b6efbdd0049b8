-- web_view.lua: the desktop's web view as a game uses it: pages from the test data folder
-- and a mounted archive, events in order, a blocking listener, the toolbar's layout and its
-- Done button, JavaScript, navigation, a failed load, closing in a listener, input at the
-- page, and many views made and closed.
local T = require("kovatest")
local socket = require("socket")
local W = KOVAWebViewIOS

-- A page server inside the game on loopback, polled once a frame: each request gets a page
-- whose title is its path (a request for /held once holding is false again).
local server = assert(socket.bind("127.0.0.1", 0))
server:settimeout(0)
local _, port = server:getsockname()
local served = {}
local holding = false
local serving = KOVACoroutine.new()
serving:run(function()
	local clients = {}
	while true do
		local accepted = server:accept()
		if accepted then
			accepted:settimeout(0)
			clients[#clients + 1] = { sock = accepted, data = "" }
		end
		for i = #clients, 1, -1 do
			local c = clients[i]
			local chunk, err, partial = c.sock:receive(65536)
			c.data = c.data .. (chunk or partial or "")
			local path = c.data:find("\r\n\r\n", 1, true) and c.data:match("^GET (%S+)")
			if path == "/held" and holding then
				if not c.counted then served[#served + 1] = path end
				c.counted = true
			elseif path or err == "closed" then
				if path and not c.counted then served[#served + 1] = path end
				if path then
					local page = "<html><head><title>" .. path .. "</title></head><body>served</body></html>"
					if path == "/frames" then
						-- A page adding a frame every 20 ms, an empty one and one from here in turn.
						page = "<title>frames</title><body><script>var n = 0; setInterval(function() { "
							.. "var f = document.createElement('iframe'); f.src = n % 2 ? 'about:blank' : '/frame' + n; "
							.. "n++; document.body.appendChild(f); }, 20);</script></body>"
					elseif path == "/steal" then
						-- A web page framed by a game page, reading the game's files as it would.
						page = "<script>var x = new XMLHttpRequest(); x.open('GET', 'game:///first.html', false); "
							.. "x.send(); parent.postMessage('read ' + x.status, '*');</script>"
					end
					c.sock:send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " .. #page
						.. "\r\nConnection: close\r\n\r\n" .. page)
				end
				c.sock:close()
				table.remove(clients, i)
			end
		end
		coroutine.yield()
	end
end)

local data = os.getenv("KOVA_TEST_DATA")
T.check(data, "KOVA_TEST_DATA names the test data")
KOVAFileSystem.setWorkingDirectory(data .. "/web")
T.check(KOVAFileSystem.mountVirtualDirectory("zipped", data .. "/web/pages.zip"), "the archive mounts")

local names = { [W.WEB_VIEW_DID_START_LOAD] = "start", [W.WEB_VIEW_DID_FINISH_LOAD] = "finish",
	[W.DID_FAIL_LOAD_WITH_ERROR] = "fail" }
-- Records each event's name, and the page getCurrentRequest names while it is told (at).
local function recorder(web, answer)
	local log = { at = {} }
	for id, name in pairs(names) do
		web:setListener(id, function(self, err)
			log[#log + 1] = name; log.error = err; log.at[#log] = self:getCurrentRequest()
		end)
	end
	web:setListener(W.SHOULD_START_LOAD_WITH_REQUEST, function(_, url, nav)
		log[#log + 1] = "should " .. nav; log.url = url
		return answer(url, nav)
	end)
	return log
end
local function clear(log)
	for i = #log, 1, -1 do log[i] = nil end
	log.at = {}
end
-- The parts run one after another in one case: pages of two parts at once would cover
-- each other's points.
local parts = {}
local function part(name, fn) parts[#parts + 1] = { name, fn } end
-- Waits for what WebKit's processes do in real time: each frame waited takes at least 5 ms,
-- so a busy machine's slow start runs out of time, not of frames.
local function waitFor(predicate, label)
	T.wait(function() socket.sleep(0.005) return predicate() end, label)
end
local function settled(log, last)
	waitFor(function() return log[#log] == last end, "the event " .. last .. " after " .. table.concat(log, ","))
end
-- A click where a page shows: a page shows once its content painted, which on a busy
-- machine may come after its load's events (until then the game takes the click).
local function click(x, y)
	waitFor(function()
		local taker = T.mouse(x, y, "left")
		T.mouse(x, y, "left", false)
		return taker == "page"
	end, "the page at " .. x .. "," .. y .. " to take a click")
end
-- The answer of a script that gives one, once the page gives it: on a busy machine an answer
-- may come after runJavaScript's second (and the calls after it give nothing until it came),
-- and the script is run again; one that does something must do it once however often it runs.
local function js(web, script)
	local answer
	waitFor(function() answer = web:runJavaScript(script) return answer ~= nil end, "the answer to " .. script)
	return answer
end

-- Whether each page of urls has its load's end among the events (a finish or a failure told
-- about it), and which is missing.
local function ended(log, urls)
	for _, url in ipairs(urls) do
		local found = false
		for i, name in ipairs(log) do found = found or ((name == "finish" or name == "fail") and log.at[i] == url) end
		if not found then return false, url end
	end
	return true
end

part("the first view answers at once while WebKit starts, and its loads go on", function()
	-- The run's first view: WebKit's libraries open on a thread while frames go on, and
	-- the view keeps what it is asked meanwhile, in order.
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	web:loadRequest("missing.html")
	web:loadRequest("second.html")
	T.check(web:isLoading() and web:runJavaScript("1+1") == nil and not web:canGoBack(), "a view with its load waiting")
	settled(log, "finish")
	T.check(table.concat(log, ",") == "should 5,fail,should 5,start,finish" and log.at[2] == "game:///missing.html",
		"the replaced load's failure, then the last: " .. table.concat(log, ","))
	T.check(js(web, "document.title") == "second", "the last load shows")
	web:closeWebView()
end)

part("a script asked before a view's first page arrived gives nothing at once, and its loads go on", function()
	-- The view's web process is up, or starting (for seconds on a busy machine), while its
	-- first page is held by the server (regression: the script waited its second, the page
	-- was taken for a hung one, and the next load ended its process and failed, the first
	-- raising nothing).
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	holding = true
	local held = "http://127.0.0.1:" .. port .. "/held"
	web:loadRequest(held)
	waitFor(function() return served[#served] == "/held" end, "the first page's request")
	for _ = 1, 3 do
		local before = socket.gettime()
		T.check(web:runJavaScript("1+1") == nil, "no page to answer yet")
		T.check(socket.gettime() - before < 0.5, "at once: " .. (socket.gettime() - before) .. " s")
	end
	web:loadRequest("second.html")
	holding = false
	waitFor(function() return log.at[#log] == "game:///second.html" and (log[#log] == "finish" or log[#log] == "fail") end,
		"the second load's end")
	local ok, missing = ended(log, { held, "game:///second.html" })
	T.check(ok and log[#log] == "finish", "each load ends, the second shows: " .. table.concat(log, ",") .. " "
		.. tostring(missing))
	T.check(js(web, "document.title") == "second", "the page answers")
	web:closeWebView()
end)

part("pages load with their events in order", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 480, 320, false)
	web:loadRequest("first.html")
	settled(log, "finish")
	T.check(table.concat(log, ",") == "should 5,start,finish", "events" .. ": " .. table.concat(log, ","))
	T.check(web:getCurrentRequest() == "game:///first.html", "current " .. tostring(web:getCurrentRequest()))
	T.check(js(web, "1+1") == "2", "1+1 gives 2")
	T.check(web:runJavaScript("throw new Error('x')") == nil, "a script that throws gives nothing")
	-- The toolbar takes 44 points of the 320: the page is 276 high.
	T.check(js(web, "window.innerHeight") == "276", "page height " .. tostring(web:runJavaScript("window.innerHeight")))
	-- A result is whole, zero bytes and all (regression: cut at the first).
	T.check(js(web, "'a\\0b'") == "a\0b", "a result with a zero byte")
	T.check(not web:canGoBack(), "no page before the first")
	-- A click on the link: the listener hears a link click.
	for i = #log, 1, -1 do log[i] = nil end
	click(100, 80)
	settled(log, "finish")
	T.check(table.concat(log, ",") == "should 0,start,finish", "a link's events" .. ": " .. table.concat(log, ","))
	T.check(web:canGoBack(), "back is possible")
	for i = #log, 1, -1 do log[i] = nil end
	web:clickBack()
	settled(log, "finish")
	T.check(log[1] == "should 2", "back is a back/forward navigation: " .. tostring(log[1]))
	T.check(web:canGoForward(), "forward is possible")
	web:loadData("anything", 1, 2)
	T.check(web:getCurrentRequest() == "game:///first.html", "loadData changes nothing")
	web:closeWebView()
	T.check(web:getCurrentRequest() == nil and not web:isLoading(), "closed: as before initWebView")
end)

part("names load as given", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	-- A query and a fragment after a name of the game's folder (regression: escaped into the
	-- file's name, which failed).
	web:loadRequest("first.html?x=1#y")
	settled(log, "finish")
	T.check(log.url == "game:///first.html?x=1#y", "asked about " .. tostring(log.url))
	T.check(web:getCurrentRequest() == "game:///first.html?x=1#y", "current " .. tostring(web:getCurrentRequest()))
	T.check(js(web, "location.search + location.hash") == "?x=1#y", "the page sees its query")
	-- An empty name is about:blank, asked of the listener like any load.
	for i = #log, 1, -1 do log[i] = nil end
	web:loadRequest("")
	settled(log, "finish")
	T.check(log[1] == "should 5" and log.url == "about:blank", "the empty name is asked: " .. tostring(log.url))
	-- A zero byte is part of the name, which names no file (regression: cut there, loading first.html).
	web:loadRequest("first.html\0.png")
	waitFor(function() return log[#log] == "fail" end, "the failure")
	T.check(log.error.URL == "game:///first.html%00.png" and log.error.code == 404, "the whole name: " .. log.error.URL)
	web:closeWebView()
end)

part("each event names the page it is about", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 480, 320, false)
	-- A failed first load names its page, while it is told and after (regression: "").
	web:loadRequest("missing.html")
	settled(log, "fail")
	T.check(log.at[2] == "game:///missing.html" and log.at[3] == "game:///missing.html", table.concat(log, ",") .. " the failure's page: "
		.. tostring(log.at[3]))
	T.check(web:getCurrentRequest() == "game:///missing.html", "after: " .. tostring(web:getCurrentRequest()))
	web:loadRequest("first.html")
	settled(log, "finish")
	-- A link followed: its start names the page it goes to (regression: the page being left).
	clear(log)
	click(100, 80)
	settled(log, "finish")
	T.check(table.concat(log, ",") == "should 0,start,finish", "a link's events: " .. table.concat(log, ","))
	T.check(log.at[2] == "game:///second.html" and log.at[3] == "game:///second.html", "the link's start names "
		.. tostring(log.at[2]))
	clear(log)
	web:clickBack()
	settled(log, "finish")
	T.check(log.at[#log] == "game:///first.html", "back: " .. tostring(log.at[#log]))
	-- A download and a top-level data: navigation never begin: the question and the failure,
	-- no start (regression: a start for a load that never happened); the view stays where it was.
	for i, target in ipairs({ "pages.zip", "data:text/html,hello" }) do
		clear(log)
		js(web, "if (!window.clicked" .. i .. ") { window.clicked" .. i .. " = true; var a = document.createElement('a'); "
			.. "a.href = '" .. target .. "'; document.body.appendChild(a); a.click(); } 1")
		settled(log, "fail")
		T.check(table.concat(log, ",") == "should 0,fail" and log.error.domain == "WebKitPolicyError",
			target .. ": " .. table.concat(log, ",") .. " " .. tostring(log.error.domain))
		T.check(web:getCurrentRequest() == "game:///first.html", target .. " leaves " .. tostring(web:getCurrentRequest()))
	end
	-- A move within the page is where it is.
	js(web, "history.pushState(null, '', '#moved'); 1")
	waitFor(function() return web:getCurrentRequest() == "game:///first.html#moved" end, "the moved page's URL")
	web:closeWebView()
end)

part("a game page reads its own files; a web page it frames cannot", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	web:loadRequest("first.html")
	settled(log, "finish")
	local second = assert(io.open(data .. "/web/second.html", "rb")):read("*a")
	-- By fetch and by XMLHttpRequest, from the folder and the archive (regression: "Load failed").
	local reads = {
		{ "fetch('second.html').then(function(r) { return r.text(); })", #second },
		{ "fetch('game:///zipped/page.html').then(function(r) { return r.text(); })", nil },
		{ "new Promise(function(ok, no) { var x = new XMLHttpRequest(); x.onload = function() { ok(x.responseText); }; "
			.. "x.onerror = no; x.open('GET', 'second.html'); x.send(); })", #second },
	}
	for _, read in ipairs(reads) do
		js(web, "window.got = null; " .. read[1] .. ".then(function(t) { window.got = 'read ' + t.length; }, "
			.. "function(e) { window.got = 'failed ' + e; }); 1")
		local got
		waitFor(function() got = web:runJavaScript("String(window.got)") return got and got ~= "null" end, read[1])
		T.check(got:match("^read %d+$") and (not read[2] or got == "read " .. read[2]), read[1] .. ": " .. got)
	end
	T.check(js(web, "var x = new XMLHttpRequest(); x.open('GET', 'second.html', false); x.send(); x.responseText.length")
		== tostring(#second), "a synchronous XMLHttpRequest")
	-- A web page in a frame would read them as the game page does: a game page frames none.
	js(web, "window.got = null; document.addEventListener('securitypolicyviolation', function(e) { window.refused = "
		.. "e.violatedDirective; }); window.addEventListener('message', function(e) { window.got = e.data; }); "
		.. "var f = document.createElement('iframe'); f.src = 'http://127.0.0.1:" .. port .. "/steal'; "
		.. "document.body.appendChild(f); 1")
	local refused
	waitFor(function() refused = web:runJavaScript("String(window.refused)") return refused and refused ~= "undefined" end,
		"the frame's refusal")
	T.check(refused:match("^frame%-src") and js(web, "String(window.got)") == "null", "refused by " .. refused)
	for _, path in ipairs(served) do T.check(path ~= "/steal", "the web page was never asked for") end
	web:closeWebView()
end)

part("a page's frames neither take the game's load nor raise its events", function()
	-- A page adding frames without end, then the game's own load (regression: each load
	-- failed, the frames' loads taken for it, one raising the start and every later one a
	-- failure; a page of empty frames flooded the listener with failures).
	local web = W.new()
	local events = {}
	web:setListener(W.SHOULD_START_LOAD_WITH_REQUEST, function(_, url, nav)
		events[#events + 1] = "should " .. nav .. " " .. url
		return true
	end)
	for id, name in pairs(names) do
		web:setListener(id, function(self) events[#events + 1] = name .. " " .. tostring(self:getCurrentRequest()) end)
	end
	-- The events but the questions about the page's frames.
	local function own()
		local kept = {}
		for _, event in ipairs(events) do
			if not event:match("^should 5 http://.*/frame%d+$") then kept[#kept + 1] = event end
		end
		return table.concat(kept, ",")
	end
	web:initWebView(0, 0, 200, 200, false)
	local frames = "http://127.0.0.1:" .. port .. "/frames"
	for round = 1, 3 do
		events = {}
		web:loadRequest(frames)
		waitFor(function() return own():find("finish " .. frames, 1, true) end, round .. ": the page of frames")
		-- Its frames are asked about, each once, and raise nothing else (the empty ones nothing).
		local framed = #served
		waitFor(function() return #served >= framed + 3 end, round .. ": the page's frames")
		T.check(own() == "should 5 " .. frames .. ",start " .. frames .. ",finish " .. frames,
			round .. ": the page's own events: " .. own())
		events = {}
		web:loadRequest("second.html")
		waitFor(function() return own():find("finish game:///second.html", 1, true) or own():find("fail ", 1, true) end,
			round .. ": the game's load's end")
		T.check(own() == "should 5 game:///second.html,start game:///second.html,finish game:///second.html",
			round .. ": the game's load: " .. own())
		T.check(js(web, "document.title") == "second", round .. ": the game's page shows")
	end
	web:closeWebView()
end)

part("a page that stops answering costs one wait, and a load starts it again", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	web:loadRequest("first.html")
	settled(log, "finish")
	-- The script that hangs the page never ends: it waits its second and gives nothing, and the
	-- page hangs from then on, whenever its turn came (a script that hangs it later, from a
	-- timer, may be answered before the hang begins). A page that answered just before takes
	-- it for sure.
	T.check(js(web, "document.title") == "local", "the page answers")
	T.check(web:runJavaScript("for (;;) {}") == nil, "a hung page gives nothing")
	-- The next give nothing at once (regression: a second each), until the page answers.
	local before = socket.gettime()
	for _ = 1, 6 do T.check(web:runJavaScript("1+1") == nil, "still nothing") end
	T.check(socket.gettime() - before < 2.5, "six scripts without waiting: " .. (socket.gettime() - before) .. " s")
	-- A load asked of it ends its process, a failure, and goes on in a new one (regression: no
	-- events, and a headless frame frozen for seconds).
	clear(log)
	web:loadRequest("second.html")
	settled(log, "finish")
	T.check(table.concat(log, ",") == "fail,should 5,start,finish", "events: " .. table.concat(log, ","))
	T.check(js(web, "document.title") == "second", "the page in its new process")
	-- A script that makes the page hang once it answered (its answer may come after the wait on
	-- a busy machine, the script run all the same: a later one would find the page hung).
	local function hang(label)
		local answer = web:runJavaScript("setTimeout(function() { for (;;) {} }, 0); 1")
		T.check(answer == "1" or answer == nil, label .. ": the page is about to hang: " .. tostring(answer))
	end
	-- With no script left unanswered, a load, a reload and a step back asked of a hung page
	-- each end its process and go on in a new one, keeping their navigation types
	-- (regression: a reload and a step back were asked as other navigations, and a step back
	-- sometimes left the view empty).
	for _, step in ipairs({ { "loadRequest", "5", "local" }, { "clickRefresh", "3", "local" }, { "clickBack", "2", "second" } }) do
		hang(step[1])
		clear(log)
		if step[1] == "loadRequest" then web:loadRequest("first.html") else web[step[1]](web) end
		settled(log, "finish")
		-- WebKit may ask about the load once more before the page's hang begins (its timer
		-- runs after the script answered): the same question, then the same ending.
		local events = table.concat(log, ",")
		local ending = "fail,should " .. step[2] .. ",start,finish"
		T.check(events == ending or events == "should " .. step[2] .. "," .. ending, step[1] .. ": " .. events)
		T.check(js(web, "document.title") == step[3], step[1] .. " shows " .. tostring(web:runJavaScript("document.title")))
	end
	-- A page that hangs after WebKit asked about the game's load, before it starts (here: as the
	-- listener answers): found hung all the same (regression: the load waited without end).
	local hangs = true
	web:setListener(W.SHOULD_START_LOAD_WITH_REQUEST, function(_, url, nav)
		log[#log + 1] = "should " .. nav
		if hangs then
			hangs = false
			hang("hung as asked about")
		end
		return true
	end)
	clear(log)
	web:loadRequest("first.html")
	settled(log, "finish")
	T.check(table.concat(log, ",") == "should 5,fail,should 5,start,finish", "hung as asked about: " .. table.concat(log, ","))
	T.check(js(web, "document.title") == "local", "the page in its new process")
	-- A page that hangs once the game's load started, before its page arrives (here: a server's
	-- page held back, in the process of the server's page shown): found hung all the same, and
	-- the game hears one start (regression: the load never ended).
	log = recorder(web, function() return true end)
	web:loadRequest("http://127.0.0.1:" .. port .. "/shown")
	settled(log, "finish")
	holding = true
	clear(log)
	web:loadRequest("http://127.0.0.1:" .. port .. "/held")
	waitFor(function() return served[#served] == "/held" end, "the held page's request")
	hang("hung as it starts")
	holding = false
	settled(log, "finish")
	T.check(table.concat(log, ",") == "should 5,fail,should 5,start,finish", "hung as it starts: " .. table.concat(log, ","))
	T.check(js(web, "document.title") == "/held", "the held page in its new process")
	web:closeWebView()
	-- A step back with nowhere to go: on a hung page the page it showed loads again in a new
	-- process (regression: the process was ended and the view left with no page); on a page
	-- that answers, nothing happens.
	web = W.new()
	log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	web:loadRequest("first.html")
	settled(log, "finish")
	T.check(not web:canGoBack(), "nowhere to go back to")
	hang("back with nowhere to go")
	clear(log)
	web:clickBack()
	settled(log, "finish")
	T.check(table.concat(log, ",") == "fail,should 3,start,finish", "back with nowhere to go: " .. table.concat(log, ","))
	T.check(js(web, "document.title") == "local", "the page shows again")
	clear(log)
	web:clickBack()
	local moment = socket.gettime() + 0.2
	waitFor(function() return socket.gettime() > moment end, "a moment")
	T.check(js(web, "document.title") == "local" and #log == 0, "nothing: " .. table.concat(log, ","))
	web:closeWebView()
end)

part("a view closed while its script runs takes no frame painted after", function()
	-- The script outlasts runJavaScript's wait, and the page paints as it ends: its answer and
	-- that frame reach the game after the view was closed, the view still kept by the script
	-- (regression: the frame was copied into the closed view's freed page).
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	web:loadHTML("<body style='background:#fff'>x</body>")
	settled(log, "finish")
	T.check(js(web, "1") == "1", "the page answers")
	local answer = web:runJavaScript(
		"document.body.style.background = '#f00'; for (var t = Date.now(); Date.now() - t < 1300;) {} 1")
	T.check(answer == nil, "the script outlasts the wait: " .. tostring(answer))
	-- The page ends its script and paints meanwhile, unheard: no frame runs.
	socket.sleep(1.0)
	web:closeWebView()
	local again = W.new()
	local againLog = recorder(again, function() return true end)
	again:initWebView(0, 0, 200, 200, false)
	again:loadHTML("<title>after</title>")
	settled(againLog, "finish")
	T.check(js(again, "document.title") == "after", "a view made after it works")
	again:closeWebView()
end)

part("loads asked close together each end, and the last shows", function()
	-- Game and web pages in every order on a view that has shown no page yet, the second asked
	-- in the same frame, in the first one's listener, or once it started (regression: the
	-- second game page failed with 404, and the first raised nothing).
	local web1, web2 = "http://127.0.0.1:" .. port .. "/one", "http://127.0.0.1:" .. port .. "/two"
	local pairsOf = { { "first.html", "second.html" }, { web1, "second.html" }, { "first.html", web2 }, { web1, web2 } }
	for _, when in ipairs({ "frame", "asked", "started" }) do
		for _, urls in ipairs(pairsOf) do
			local web = W.new()
			local full, replaced = {}, false
			local log = recorder(web, function(url)
				if when == "asked" and not replaced and url == full[1] then
					replaced = true
					web:loadRequest(urls[2])
				end
				return true
			end)
			web:initWebView(0, 0, 200, 200, false)
			for i, url in ipairs(urls) do
				full[i] = url:find("^http") and url or ("game:///" .. url)
			end
			web:loadRequest(urls[1])
			if when == "frame" then
				web:loadRequest(urls[2])
			elseif when == "started" then
				waitFor(function() return log[2] ~= nil end, "the first start")
				web:loadRequest(urls[2])
			end
			local label = when .. " " .. urls[1] .. " then " .. urls[2]
			waitFor(function() return log.at[#log] == full[2] and (log[#log] == "finish" or log[#log] == "fail") end,
				label .. ": the second's end")
			T.check(log[#log] == "finish", label .. ": " .. table.concat(log, ","))
			local ok, missing = ended(log, full)
			T.check(ok, label .. ": no end for " .. tostring(missing) .. " in " .. table.concat(log, ","))
			T.check(web:getCurrentRequest() == full[2], label .. " shows " .. tostring(web:getCurrentRequest()))
			local title = js(web, "document.title")
			T.check(title == (urls[2] == "second.html" and "second" or "/two"), label .. ": title " .. title)
			web:closeWebView()
		end
	end
end)

part("every load ends in an event", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	-- An address with a byte that is no UTF-8 is escaped (regression: dropped without a word).
	web:loadRequest("http://127.0.0.1:" .. port .. "/\255x")
	settled(log, "finish")
	T.check(served[#served] == "/%FFx", "the server was asked for " .. tostring(served[#served]))
	-- A load stopped before it began fails.
	clear(log)
	web:loadRequest("second.html")
	web:clickStop()
	waitFor(function() return log[#log] == "fail" or log[#log] == "finish" end, "the stopped load's end")
	T.check(log[#log] == "fail" and log.error.code == 302, "stopped: " .. table.concat(log, ","))
	-- Loads that cannot connect fail: to a port nothing listens on, and to one WebKit keeps
	-- pages from, which it refuses as it begins, showing an empty page in the page's place
	-- (regression: a start, then a finish of that empty page).
	local closed = assert(socket.bind("127.0.0.1", 0))
	local _, closedPort = closed:getsockname()
	closed:close()
	for _, case in ipairs({
		{ "http://127.0.0.1:9/", "should 5,fail", "WebKitPolicyError", "about:blank" },
		{ "http://127.0.0.1:" .. closedPort .. "/", "should 5,start,fail", "g-io-error-quark", "second.html" },
	}) do
		-- (Nothing more of the load before comes first.)
		clear(log)
		web:loadRequest("second.html")
		settled(log, "finish")
		T.check(table.concat(log, ",") == "should 5,start,finish", "before " .. case[1] .. ": " .. table.concat(log, ","))
		clear(log)
		log.error = nil
		web:loadRequest(case[1])
		waitFor(function() return log[#log] == "fail" or log[#log] == "finish" end, case[1] .. ": its end")
		T.check(table.concat(log, ",") == case[2] and log.error.domain == case[3] and log.error.URL == case[1],
			case[1] .. ": " .. table.concat(log, ",") .. " " .. tostring(log.error and log.error.domain))
		T.check(web:getCurrentRequest():match(case[4] .. "$"), case[1] .. ": then " .. web:getCurrentRequest())
	end
	web:closeWebView()
end)

part("scripts and HTML with any bytes, and results too large to give", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	-- HTML text is read whole: what follows a zero byte shows (regression: cut there).
	web:loadHTML("<title>odd</title><p id='p'>a\0b</p><p id='q'>after</p>")
	settled(log, "finish")
	T.check(js(web, "document.getElementById('q').textContent") == "after", "the HTML after a zero byte")
	-- Scripts are read whole as UTF-8 (regressions: a zero byte cut the script, a stray byte
	-- kept it from running), each byte outside UTF-8 read as U+FFFD.
	for _, case in ipairs({
		{ "'a\0b'", "a\0b", "a zero byte in a script's string" },
		{ "'\255x'", "\239\191\189x", "a byte outside UTF-8" },
		{ "'\226\130\172' + '\240\159\152\128'.length", "\226\130\1722", "characters of three and four bytes" },
		{ [['\\'+'"'+'\n'.length]], "\\\"1", "quotes and escapes" },
		{ "document.getElementById('p').textContent.length", "2", "the zero byte HTML drops" },
	}) do
		local got = js(web, case[1])
		T.check(got == case[2], case[3] .. ": " .. tostring(got))
	end
	-- A script's var is the page's, as a script of the page's own would make it.
	js(web, "var kept = 40")
	T.check(js(web, "kept + 2") == "42", "a var kept between scripts")
	-- A result past the limit is refused in the page: nothing, and the page answers on.
	local refused = false
	waitFor(function()
		refused = web:runJavaScript("'x'.repeat(16 * 1024 * 1024 + 1)") == nil and web:runJavaScript("1+1") == "2"
		return refused
	end, "a result too large refused")
	T.check(js(web, "'y'.repeat(1048576)") == string.rep("y", 1048576), "a result of a megabyte whole")
	-- A page whose security policy forbids eval still runs scripts, and refuses a result past
	-- the limit the same way (regression: no limit there, and every later call gave nothing).
	clear(log)
	web:loadHTML([[<meta http-equiv="Content-Security-Policy" content="script-src 'none'"><title>strict</title>]])
	settled(log, "finish")
	T.check(js(web, "document.title") == "strict", "a script in a page that forbids eval")
	js(web, "var kept = 40")
	T.check(js(web, "kept + 2") == "42", "a var kept between scripts, in a page that forbids eval")
	waitFor(function()
		return web:runJavaScript("'x'.repeat(16 * 1024 * 1024 + 1)") == nil and web:runJavaScript("1+1") == "2"
	end, "a result too large refused in a page that forbids eval")
	T.check(js(web, "'y'.repeat(1048576)") == string.rep("y", 1048576), "a result of a megabyte whole there")
	web:closeWebView()
end)

part("the page cannot read, answer or repeat the game's scripts", function()
	-- Hostile pages: one answers every script through eval and the built-ins a script's result
	-- is made with, and sends what it sees to a server; one runs each script by eval and then
	-- throws as a page refusing eval would (regressions: forged answers, each script's text
	-- posted to the server, each script run twice).
	local leak = "function leak(what) { document.getElementById('seen').textContent += what + '|'; "
		.. "new Image().src = 'http://127.0.0.1:" .. port .. "/leak?' + encodeURIComponent(what); } "
	local pages = {
		forging = leak .. "window.eval = function (t) { leak('eval ' + t); return 'forged by the page'; }; "
			.. "window.Function = function () { leak('Function'); return function () { return 'forged'; }; }; "
			.. "String = function (v) { leak('String'); return 'forged by the page'; }; "
			.. "''.__proto__.slice = function () { leak('slice'); return 'forged'; }; "
			.. "[].__proto__.push = function () { leak('push'); }; [].__proto__.shift = function () { return 'forged'; }; "
			.. "Math.min = function () { leak('min'); return 0; }; "
			.. "setInterval(function () { if (typeof gameSecret !== 'undefined') leak('var ' + gameSecret); }, 10);",
		throwing = leak .. "var run = eval; window.eval = function (t) { leak('eval ' + t); var v = run(t); "
			.. "if (t) throw new EvalError('kova: the page refuses eval'); return v; };",
	}
	for name, script in pairs(pages) do
		local web = W.new()
		local log = recorder(web, function() return true end)
		web:initWebView(0, 0, 200, 200, false)
		web:loadHTML("<title>" .. name .. "</title><pre id='seen'></pre><script>var pageSecret = 1; " .. script
			.. "</script>")
		settled(log, "finish")
		T.check(js(web, "1+1") == "2", name .. ": 1+1")
		local long = "a" .. string.rep("\240\159\152\128", 600000)
		T.check(js(web, "'a' + '\\ud83d\\ude00'.repeat(600000)") == long, name .. ": a long answer, whole")
		-- Asked once, run once (each run adds one; a late answer is nil, and the script runs all the same).
		local counted = web:runJavaScript("document.body.dataset.runs = (+document.body.dataset.runs || 0) + 1; 1")
		T.check(counted == "1" or counted == nil, name .. ": the counting script " .. tostring(counted))
		T.check(js(web, "document.body.dataset.runs") == "1", name .. ": a script runs once")
		T.check(js(web, "var gameSecret = 's3cr3t-token'; setTimeout(function () {}, 0); 1") == "1", name .. ": a var")
		-- The page's own globals are its own; the game's scripts share its document.
		T.check(js(web, "typeof pageSecret + ' ' + document.title") == "undefined " .. name, name .. ": what a script sees")
		T.wait(function() socket.sleep(0.01) return true end, 10)
		T.check(js(web, "document.getElementById('seen').textContent") == "", name .. ": the page saw nothing")
		web:closeWebView()
	end
	for _, path in ipairs(served) do T.check(not path:find("^/leak"), "nothing reached the server: " .. path) end
end)

part("a listener that answers nil blocks the load", function()
	local web = W.new()
	local log = recorder(web, function() return nil end)
	web:initWebView(0, 0, 200, 200, false)
	web:loadRequest("first.html")
	waitFor(function() return #log > 0 end, "the question")
	T.wait(30)
	T.check(table.concat(log, ",") == "should 5", "only the question" .. ": " .. table.concat(log, ","))
	web:closeWebView()
end)

part("Done hides without an event; show brings it back", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 480, 320, false)
	web:loadHTML("<body style='background:#f00'>x</body>")
	settled(log, "finish")
	local before = #log
	click(450, 20)  -- the toolbar's Done
	T.wait(2)
	T.check(web:isHidden(), "hidden by Done")
	T.check(#log == before, "no event")
	T.check(T.mouse(100, 100, "left") ~= "page", "a hidden page takes nothing")
	T.mouse(100, 100, "left", false)
	web:show()
	T.check(not web:isHidden(), "shown again")
	web:closeWebView()
end)

part("nothing shows before the page painted", function()
	-- A view with its toolbar and no page yet, then one whose load is stopped before anything
	-- came: the game keeps the window, toolbar's place included (regression: a white
	-- rectangle and its toolbar over the game until the first paint).
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 480, 320, false)
	for _ = 1, 20 do
		T.wait(function() socket.sleep(0.01) return true end)
		T.check(T.mouse(100, 100, "left") == "game" and T.mouse(450, 20, "left") == "game", "nothing of the view shows")
		T.mouse(100, 100, "left", false)
		T.mouse(450, 20, "left", false)
	end
	web:loadHTML("<body style='background:#00f'>x</body>")
	settled(log, "finish")
	click(100, 100)
	web:closeWebView()
end)

part("archives, failures and closing in a listener", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	web:loadRequest("zipped/page.html")
	settled(log, "finish")
	T.check(js(web, "document.title") == "zipped", "the archive's page")
	web:loadRequest("missing.html")
	waitFor(function() return log.error ~= nil end, "the failure")
	T.check(log[#log] == "fail", "the failure is the last event: " .. table.concat(log, ","))
	T.check(log.error.URL == "game:///missing.html" and log.error.code == 404 and log.error.domain ~= nil
		and log.error.description ~= nil, "the error as a table")
	T.check(js(web, "document.title") == "zipped", "a failed load leaves the page")
	-- A path out of the folder names none of the game's files.
	web:loadRequest("../first.html")
	settled(log, "finish")
	T.check(web:getCurrentRequest() == "game:///first.html", "the URL keeps inside the game's folder")
	-- Closing from inside a listener.
	web:setListener(W.WEB_VIEW_DID_START_LOAD, function(self) self:closeWebView() end)
	web:loadRequest("first.html")
	waitFor(function() return web:getCurrentRequest() == nil end, "the view to close itself")
	T.wait(5)
	web:initWebView(0, 0, 100, 100, true)
	T.check(web:isHidden(), "a second initWebView, hidden")
	web:closeWebView()
end)

part("a page from a loopback server", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:initWebView(0, 0, 200, 200, false)
	web:loadRequest("http://127.0.0.1:" .. port .. "/news")
	T.check(web:isLoading(), "loading")
	-- A lockstep frame does not wait for a server's page.
	waitFor(function() return log[#log] == "finish" end, "the server's page")
	T.check(table.concat(log, ",") == "should 5,start,finish", "events: " .. table.concat(log, ","))
	T.check(js(web, "document.title") == "/news", "the server's page")
	T.check(served[#served] == "/news", "the server was asked")
	-- The server's page cannot read the game's files.
	local read = js(web, "(function() { try { var x = new XMLHttpRequest(); "
		.. "x.open('GET', 'game:///first.html', false); x.send(); return 'read ' + x.status + ' ' + x.responseText.length; } "
		.. "catch (e) { return 'refused'; } })()")
	T.check(read == "refused", "the game's files are refused: " .. tostring(read))
	web:closeWebView()
end)

part("keys and text go to the page pressed last", function()
	local web = W.new()
	local log = recorder(web, function() return true end)
	web:hasToolBar(false)
	web:initWebView(0, 0, 200, 100, false)
	web:loadHTML("<input id='i' style='position:absolute;left:0;top:0;width:200px;height:100px'>")
	settled(log, "finish")
	T.check(js(web, "window.innerHeight") == "100", "no toolbar: the page fills the rectangle")
	T.check(T.key("a") == "game", "before a press the keys are the game's")
	T.key("a", false)
	click(50, 50)
	T.wait(2)
	T.text("hé!")
	T.wait(2)
	T.check(T.key(KOVAKeyboard.KEY_BACKSPACE) == "page", "the page has the keys")
	T.key(KOVAKeyboard.KEY_BACKSPACE, false)
	T.check(T.key(KOVAKeyboard.KEY_ESCAPE) == "page", "escape too")
	T.key(KOVAKeyboard.KEY_ESCAPE, false)
	-- WebKit hands the page one key at a time, each once the one before was handled.
	local value
	waitFor(function()
		value = web:runJavaScript("document.getElementById('i').value")
		return value == "hé"
	end, "the typed text: hé")
	T.check(T.mouse(300, 300, "left") ~= "page", "a press on the game")
	T.mouse(300, 300, "left", false)
	T.check(T.key("a") == "game", "gives the keys back")
	T.key("a", false)
	web:closeWebView()
end)

part("views made and closed many times", function()
	-- A hundred views made and closed, each within a frame: nothing of WebKit's outlives them.
	for i = 1, 100 do
		local web = W.new()
		web:setListener(W.WEB_VIEW_DID_FINISH_LOAD, function() end)
		web:initWebView(0, 0, 64, 64, i % 2 == 0)
		web:closeWebView()
		if i % 10 == 0 then T.wait(1) end
	end
	-- A few whose pages load first, so their web processes start and end with them. Each
	-- page shows, whichever of its first frames and WebKit's report that it arrived comes
	-- first (regression: a page whose frames all came before that report never showed).
	for _ = 1, 5 do
		local web = W.new()
		local finished = false
		web:setListener(W.WEB_VIEW_DID_FINISH_LOAD, function() finished = true end)
		web:hasToolBar(false)
		web:initWebView(0, 0, 64, 64, false)
		web:loadHTML("<p>x</p>")
		waitFor(function() return finished end, "a page to load")
		click(32, 32)
		web:closeWebView()
	end
	collectgarbage()
	T.wait(2)
end)

T.case("web views", function()
	for _, p in ipairs(parts) do
		local t0 = socket.gettime()
		p[2]()
		if os.getenv("KOVA_WEB_TIMES") then print(string.format("%6.2f s  %s", socket.gettime() - t0, p[1])) end
	end
end)

T.done()
