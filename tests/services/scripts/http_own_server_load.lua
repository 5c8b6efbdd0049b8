-- A game that fetches a level's files from its own LuaSocket server, many at once: more
-- transfers in one frame than the server's listen queue holds, beside transfers to a second
-- server of the game's (named "localhost") and to a port where nothing listens, and the same
-- through a proxy (http_proxy) that is the game's own server. Every transfer completes with
-- its answer, and no frame waits for a server the game itself must answer: the connections
-- the queue could not hold would otherwise have no address yet, and the frame waited out
-- their time-out while every other transfer of the game timed out with it.
local T = require("kovatest")
local socket = require("socket")
local ffi = require("ffi")
ffi.cdef("int setenv(const char* name, const char* value, int overwrite); int unsetenv(const char* name);")

local BACKLOG = 4
-- Each transfer's time-out. A frame that waited for a server of the game's would take about
-- as long; half of it leaves room for a slow machine (sanitizers, a loaded machine's slow
-- frames) and still tells the two apart.
local TIMEOUT = 30

-- A server the game polls once a frame: it accepts every waiting connection and answers each
-- complete request with its verb and target (an absolute URL when it serves as a proxy).
local servers = {}
local function newServer(host)
	local server = assert(socket.bind(host, 0, BACKLOG))
	server:settimeout(0)
	local _, port = server:getsockname()
	local entry = { sock = server, port = port, clients = {}, requests = 0 }
	servers[#servers + 1] = entry
	return entry
end
local function serve(server, client)
	local chunk, err, partial = client.sock:receive(65536)
	client.data = client.data .. (chunk or partial or "")
	local headerEnd = client.data:find("\r\n\r\n", 1, true)
	if not headerEnd then return err == "closed" end
	local verb, target = client.data:match("^(%u+) (%S+)")
	local answer = verb .. " " .. target
	server.requests = server.requests + 1
	client.sock:send("HTTP/1.1 200 OK\r\nContent-Length: " .. #answer .. "\r\nConnection: close\r\n\r\n" .. answer)
	return true
end

local frame, longestFrame, lastTime = 0, 0, socket.gettime()
local loop = KOVACoroutine.new()
loop:run(function()
	while true do
		frame = frame + 1
		local now = socket.gettime()
		longestFrame = math.max(longestFrame, now - lastTime)
		lastTime = now
		for _, server in ipairs(servers) do
			while true do
				local accepted = server.sock:accept()
				if not accepted then break end
				accepted:settimeout(0)
				server.clients[#server.clients + 1] = { sock = accepted, data = "" }
			end
			for i = #server.clients, 1, -1 do
				if serve(server, server.clients[i]) then
					server.clients[i].sock:close()
					table.remove(server.clients, i)
				end
			end
		end
		coroutine.yield()
	end
end)

-- A port where nothing listens: taken and closed again.
local function closedPort()
	local probe = assert(socket.bind("127.0.0.1", 0))
	local _, port = probe:getsockname()
	probe:close()
	return port
end

-- Starts every transfer in this frame and waits until all have answered; returns the
-- answers ("code text" by name) and the seconds taken.
local function fetchAll(urls)
	local answers, count, total = {}, 0, 0
	local start = socket.gettime()
	for name, url in pairs(urls) do
		total = total + 1
		local task = KOVAHttpTaskCurl.new()
		task:setTimeout(TIMEOUT)
		task:setCallback(function(t, code)
			answers[name] = code .. " " .. (t:getString() or "")
			count = count + 1
		end)
		task:httpGet(url)
	end
	T.wait(function() return count == total end, "every answer")
	return answers, socket.gettime() - start
end

-- More transfers to the game's own server than its queue holds, beside others.
local function directly()
	local own, named = newServer("127.0.0.1"), newServer("127.0.0.1")
	local urls, expected = {}, {}
	for i = 1, 24 do
		urls["level" .. i] = string.format("http://127.0.0.1:%d/level/%d", own.port, i)
		expected["level" .. i] = "200 GET /level/" .. i
	end
	for i = 1, 4 do
		urls["named" .. i] = string.format("http://localhost:%d/tiles/%d", named.port, i)
		expected["named" .. i] = "200 GET /tiles/" .. i
	end
	local nowhere = closedPort()
	for i = 1, 2 do
		urls["nowhere" .. i] = string.format("http://127.0.0.1:%d/x", nowhere)
		expected["nowhere" .. i] = "0 "
	end
	longestFrame, lastTime = 0, socket.gettime()
	local answers, seconds = fetchAll(urls)
	for name, answer in pairs(expected) do
		T.check(answers[name] == answer, name .. ": " .. tostring(answers[name]) .. ", not " .. answer)
	end
	T.check(own.requests == 24 and named.requests == 4, own.requests .. " and " .. named.requests .. " requests served")
	T.check(seconds < TIMEOUT / 2, string.format("all answered in %.1f s", seconds))
	T.check(longestFrame < TIMEOUT / 2, string.format("a frame took %.1f s: it waited on the game's own server", longestFrame))
end

-- The same through a proxy that is the game's own server.
local function throughAProxy()
	local proxy = newServer("127.0.0.1")
	ffi.C.setenv("http_proxy", "http://127.0.0.1:" .. proxy.port, 1)
	local urls, expected = {}, {}
	for i = 1, 20 do
		urls["level" .. i] = "http://levels.example.invalid/level/" .. i
		expected["level" .. i] = "200 GET http://levels.example.invalid/level/" .. i
	end
	longestFrame, lastTime = 0, socket.gettime()
	local answers, seconds = fetchAll(urls)
	ffi.C.unsetenv("http_proxy")
	for name, answer in pairs(expected) do
		T.check(answers[name] == answer, name .. ": " .. tostring(answers[name]) .. ", not " .. answer)
	end
	T.check(proxy.requests == 20, proxy.requests .. " requests through the proxy")
	T.check(seconds < TIMEOUT / 2, string.format("all answered in %.1f s", seconds))
	T.check(longestFrame < TIMEOUT / 2, string.format("a frame took %.1f s: it waited on the game's own proxy", longestFrame))
end

-- One after the other: cases run side by side, and the proxy setting is the process's.
T.case("many transfers at once to the game's own server, directly and through a proxy", function()
	directly()
	throughAProxy()
end)
T.done()
