-- A game that answers its own HTTP requests, as a game's headless test fakes its backend: a
-- LuaSocket server inside the game, polled once a frame by a coroutine. The default headless
-- run keeps HTTP answers in step with frames, but never by waiting on the game itself: every
-- request is answered (code 200, not 0 after its time-out), in the same number of frames
-- each time, and at once in real time (well within half its time-out, which a frame that
-- waited on the game would take in full; a loaded machine's slow frames stay far below it).
local T = require("kovatest")
local socket = require("socket")

local server = assert(socket.bind("127.0.0.1", 0))
server:settimeout(0)
local _, port = server:getsockname()
local base = "http://127.0.0.1:" .. port

-- The game's server: each frame it takes new connections, reads what has come and answers
-- every complete request.
local frame = 0
local clients = {}
local function serve(client)
	local chunk, err, partial = client.sock:receive(65536)
	client.data = client.data .. (chunk or partial or "")
	local headerEnd = client.data:find("\r\n\r\n", 1, true)
	if not headerEnd then return err == "closed" end
	local length = tonumber(client.data:match("\r\n[Cc]ontent%-[Ll]ength: *(%d+)")) or 0
	if #client.data < headerEnd + 3 + length then return false end
	local verb, path = client.data:match("^(%u+) (%S+)")
	local body = client.data:sub(headerEnd + 4, headerEnd + 3 + length)
	local answer = verb .. " " .. path .. (body ~= "" and (" " .. body) or "")
	client.sock:send("HTTP/1.1 200 OK\r\nContent-Length: " .. #answer .. "\r\nConnection: close\r\n\r\n" .. answer)
	return true
end
local loop = KOVACoroutine.new()
loop:run(function()
	while true do
		frame = frame + 1
		local accepted = server:accept()
		if accepted then
			accepted:settimeout(0)
			clients[#clients + 1] = { sock = accepted, data = "" }
		end
		for i = #clients, 1, -1 do
			if serve(clients[i]) then
				clients[i].sock:close()
				table.remove(clients, i)
			end
		end
		coroutine.yield()
	end
end)

local TIMEOUT = 20

-- Asks the game's server and waits for the answer: its code, text, frames and seconds taken.
local function ask(start)
	local task = KOVAHttpTaskCurl.new()
	task:setTimeout(TIMEOUT)
	local result
	task:setCallback(function(t, code) result = { code = code, text = t:getString() } end)
	local startFrame, startTime = frame, socket.gettime()
	start(task)
	T.wait(function() return result ~= nil end, "the answer")
	result.frames = frame - startFrame
	result.seconds = socket.gettime() - startTime
	return result
end

T.case("a game answers its own requests", function()
	local answers = {
		ask(function(task) task:httpGet(base .. "/first") end),
		ask(function(task) task:httpPost(base .. "/save", "level=3") end),
		ask(function(task) task:setUrl(base .. "/third"); task:performAsync() end),
	}
	T.check(answers[1].code == 200 and answers[1].text == "GET /first", answers[1].code .. " " .. answers[1].text)
	T.check(answers[2].code == 200 and answers[2].text == "POST /save level=3", answers[2].text)
	T.check(answers[3].code == 200 and answers[3].text == "GET /third", answers[3].text)
	for i, answer in ipairs(answers) do
		T.check(answer.seconds < TIMEOUT / 2, string.format("answer %d took %.1f s: the frame waited on the game", i, answer.seconds))
		T.check(answer.frames == answers[1].frames, string.format("answer %d after %d frames, the first after %d", i,
			answer.frames, answers[1].frames))
	end
	T.check(answers[1].frames <= 3, "answered within three frames, not " .. answers[1].frames)

	-- Two at once, started in the same frame, both answered.
	local codes = {}
	for i = 1, 2 do
		local task = KOVAHttpTaskCurl.new()
		task:setTimeout(TIMEOUT)
		task:setCallback(function(t, code) codes[i] = code .. " " .. t:getString() end)
		task:httpGet(base .. "/together" .. i)
	end
	T.wait(function() return codes[1] and codes[2] end, "both answers")
	T.check(codes[1] == "200 GET /together1" and codes[2] == "200 GET /together2", tostring(codes[1]) .. ", " .. tostring(codes[2]))
end)
T.done()
