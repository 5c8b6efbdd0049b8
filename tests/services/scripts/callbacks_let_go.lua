-- callbacks_let_go.lua: callbacks of the data and task services delete, restart, rebind or
-- let go of the object that calls them and its owner from inside the call: a parser's walk
-- callbacks and a data buffer's load and save callbacks on a task thread. Run under the
-- sanitizer build, where a read of a freed object stops the run.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check = T.check

local function noop() end
local data = os.getenv("KOVA_TEST_DATA")
check(data, "KOVA_TEST_DATA is set by the test host")

-- The parser's walk (traverse, its own method) and each of its three callbacks.
do
	local hows = {
		delete = function(p) kova.deleteLuaData(p) end,
		reparse = function(p) p:loadString("abc\ndef") end,
		badParse = function(p) p:loadString("abc def ghi") end,
		newRules = function(p) p:loadRules(data .. "/grammar/expr.tables") end,
		rebind = function(p) p:setCallbacks(noop, noop, noop) end,
		unbind = function(p) p:setCallbacks(nil, nil, nil) end,
		walkAgain = function(p) p:setCallbacks(nil, nil, nil) p:traverse() end,
		collect = function() collectgarbage("collect") end,
	}
	for name, how in pairs(hows) do
		for which = 1, 3 do
			local parser = KOVAParser.new()
			parser:loadRules(data .. "/grammar/pair.tables")
			parser:loadString("abc\ndef")
			local calls = 0
			local function act()
				calls = calls + 1
				if calls == 1 then how(parser) end
			end
			local callbacks = { noop, noop, noop }
			callbacks[which] = act
			parser:setCallbacks(callbacks[1], callbacks[2], callbacks[3])
			parser:traverse()
			check(calls >= 1, name .. ": the callback ran")
			parser:traverse()
		end
	end
	collectgarbage("collect")
end

T.case("a data buffer's load and save callbacks", function()
	local queue = KOVATaskThread.new()
	local path = os.tmpname()
	local f = assert(io.open(path, "wb"))
	f:write("some bytes")
	f:close()
	local hows = {
		deleteBuffer = function(buffer) kova.deleteLuaData(buffer) end,
		deleteQueue = function() kova.deleteLuaData(queue) end,
		again = function(buffer) buffer:loadAsync(path, queue, noop) end,
		save = function(buffer) buffer:saveAsync(path .. ".out", queue, noop) end,
		collect = function() collectgarbage("collect") end,
	}
	local pending = 0
	for _, how in pairs(hows) do
		for _, kind in ipairs({ "load", "save" }) do
			local buffer = KOVADataBuffer.new()
			buffer:setString("bytes")
			pending = pending + 1
			local function done(b)
				pending = pending - 1
				how(b)
			end
			if kind == "load" then buffer:loadAsync(path, queue, done) else buffer:saveAsync(path .. ".out", queue, done) end
		end
	end
	T.waitForThread(function() collectgarbage("collect") return pending == 0 end, "the tasks' callbacks")
	T.wait(3)
	os.remove(path)
	os.remove(path .. ".out")
	collectgarbage("collect")
end)

T.done()
