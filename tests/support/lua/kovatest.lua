-- kovatest.lua: the test module of the engine's Lua test scripts (require "kovatest"):
-- checks, tolerant comparison, cases that run as coroutines one simulation step at a time,
-- and the completion record that the host's test runner (`kova --test`) reads after the last
-- frame: a script passes only once it reached done() and every case it started finished.
local M = {}

--- Lua module: kovatest
--- Area: Host
--- Made by: require("kovatest")
--- The test module of `kova --test` scripts (require "kovatest"): checks, cases that run as
--- coroutines one simulation step at a time, and input made into the window's events. A
--- test passes only when it reached done() and every case it started finished.
--- Cases run side by side, not one after another: each case starts at the next step, and
--- every unfinished case is resumed once a step, so two cases that wait interleave and see
--- each other's input and changes. To run cases in turn, start the next one at the end of
--- the one before, or wait in one until the other has finished.
--- Example:
---     local T = require("kovatest")
---     T.case("moves", function()
---         T.wait(10)
---         T.check(prop:getLoc() > 0, "the prop moved")
---     end)
---     T.done()

local open = {}       -- started cases not yet finished, in start order
local byThread = {}   -- running case thread -> its case
local reachedDone = false

--- Lua: kovatest.check(cond: any, [message: string]) -> cond: any
--- Raises message ("check failed" without one) at the caller's line when cond is false or
--- nil; returns cond.
--- Param: cond: the value that must be neither false nor nil
--- Param: message: the error raised on failure; absent means "check failed"
--- Return: cond: the same value, passed through
function M.check(cond, message)
	if not cond then error(message == nil and "check failed" or tostring(message), 2) end
	return cond
end

--- Lua: kovatest.near(a: number, b: number, [tolerance: number = 1e-5]) -> near: boolean
--- True when a and b are numbers at most tolerance apart; false for anything else.
--- Param: a: the first number to compare
--- Param: b: the second number to compare
--- Param: tolerance: the greatest difference allowed; absent means 1e-5
--- Return: near: true when both are numbers at most tolerance apart
function M.near(a, b, tolerance)
	if type(a) ~= "number" or type(b) ~= "number" then return false end
	return math.abs(a - b) <= (tolerance or 1e-5)
end

--- Lua: kovatest.pack(...: any) -> packed: table
--- A table of the arguments with their count in n (nils kept), for results().
--- Param: ...: the values to pack, nils included
--- Return: packed: a table of the values with their count in n
function M.pack(...)
	return { n = select("#", ...), ... }
end

--- Lua: kovatest.results(got: table, expected: table, what: string) -> nil
--- Raises an error naming what unless two packed result lists (see pack) are equal in count
--- and in every value: "what: 1 results, expected 2", or "what: result 2 is nil, expected 3"
--- for the first value that differs. A got or expected that is not such a list (a plain
--- table without its count n) raises "kovatest.results: got and expected must be lists made
--- by kovatest.pack".
--- Param: got: the packed results a call gave
--- Param: expected: the packed results it should give
--- Param: what: the name the error message gives the call
function M.results(got, expected, what)
	if type(got) ~= "table" or type(expected) ~= "table" or type(got.n) ~= "number" or type(expected.n) ~= "number" then
		error("kovatest.results: got and expected must be lists made by kovatest.pack", 2)
	end
	if got.n ~= expected.n then
		error(string.format("%s: %d results, expected %d", what, got.n, expected.n), 2)
	end
	for i = 1, expected.n do
		if got[i] ~= expected[i] then
			error(string.format("%s: result %d is %s, expected %s", what, i, tostring(got[i]), tostring(expected[i])), 2)
		end
	end
end

--- Lua: kovatest.case(name: string, fn: fun(...: any), ...: any) -> coroutine: KOVACoroutine
--- Runs fn(...) in a new KOVACoroutine from the next simulation step on, beside the cases
--- already running (it does not wait for them); an error in fn is raised again with the
--- case's name in front, and fails the test. While the game's timer is paused
--- (KOVASim.pauseTimer) the host still steps the cases once per frame.
--- Param: name: the case's name, put before its errors
--- Param: fn: the function the case runs
--- Param: ...: the arguments fn is called with
--- Return: coroutine: the new coroutine running the case
function M.case(name, fn, ...)
	M.check(type(name) == "string" and type(fn) == "function", "kovatest.case(name, fn, ...)")
	local co = KOVACoroutine.new()
	local entry = { name = name, co = co }
	open[#open + 1] = entry
	co:run(function(...)
		local thread = coroutine.running()
		byThread[thread] = entry
		local ok, err = pcall(fn, ...)
		byThread[thread] = nil
		if not ok then
			entry.failed = true
			error(string.format("case %q: %s", name, tostring(err)), 0)
		end
		for i, other in ipairs(open) do
			if other == entry then table.remove(open, i) break end
		end
	end, ...)
	return co
end

--- Lua: kovatest.wait(steps: number, [label: string]) -> nil
--- Lua: kovatest.wait(predicate: fun(): boolean, [label: string]) -> nil
--- Inside a case, yields one simulation step at a time, steps times or until predicate()
--- is true; outside a case it raises "kovatest.wait: only a case can wait", and with neither a
--- number nor a function "kovatest.wait: a step count or a function". While the game's timer is paused a frame counts
--- as a step (of length 0). The label names what the case waits for when the frames run out
--- first.
--- Param: steps: the number of simulation steps to wait
--- Param: predicate: the function that ends the wait by returning true
--- Param: label: what the case waits for, shown when frames run out; absent means a default text
function M.wait(what, label)
	local thread = coroutine.running()
	M.check(thread ~= nil, "kovatest.wait: only a case can wait")
	local entry = byThread[thread]
	if type(what) == "number" then
		if entry then entry.waiting = label or (what .. " step(s)") end
		for _ = 1, what do coroutine.yield() end
	elseif type(what) == "function" then
		if entry then entry.waiting = label or "a condition" end
		while not what() do coroutine.yield() end
	else
		error("kovatest.wait: a step count or a function", 2)
	end
	if entry then entry.waiting = nil end
end

--- Lua: kovatest.waitForThread(predicate: fun(): boolean, [label: string]) -> nil
--- Inside a case, waits for work that another thread or process does (a background load's
--- or a task's callback, a server's answer) as wait(predicate) does, one simulation step at
--- a time until predicate() is true; while it is false each step also pauses in real time, a
--- little longer each time up to a quarter of a second, so that the run's frames bound a hang
--- rather than how long a loaded machine keeps the other thread waiting (a headless step takes
--- no real time of its own). Outside a case it raises "kovatest.wait: only a case can wait";
--- without a function "kovatest.waitForThread: a function".
--- Param: predicate: the function that ends the wait by returning true
--- Param: label: what the case waits for, shown when frames run out; absent means "another thread's work"
function M.waitForThread(predicate, label)
	if type(predicate) ~= "function" then error("kovatest.waitForThread: a function", 2) end
	local sleep = require("socket").sleep
	local pause = 0.001
	M.wait(function()
		if predicate() then return true end
		sleep(pause)
		pause = math.min(2 * pause, 0.25)
		return false
	end, label or "another thread's work")
end

-- Input, made into the window's events and routed as the host routes a player's: the game's
-- touch, mouse and keyboard sensors see theirs in the next simulation step, while the
-- keyboard's text field or an alert is up they take what they take instead. Positions are
-- window pixels (the touch and pointer sensors' units); the mouse's left button is touch 1.
local function input()
	local ok, posts = pcall(require, "kovatest.input")
	if not ok then error("kovatest: input needs the host's test mode (kova --test)", 3) end
	return posts
end

local function keyCode(key)
	if type(key) == "string" and #key == 1 then return string.byte(key:lower()) end
	if type(key) == "number" then return key end
	error("kovatest: a key is one character or a key code", 3)
end

--- Lua: kovatest.touch(x: number, y: number, [down: boolean = true, id: integer = 1]) -> nil
--- A touch going down (or moving while down), or, with down false, lifting, at window
--- pixels; touch 1 is the mouse's left button, higher ids fingers. Outside `kova --test` it raises "kovatest: input needs the host's test mode (kova --test)".
--- Param: x: the touch's x, in window pixels from the left
--- Param: y: the touch's y, in window pixels from the top
--- Param: down: true puts the touch down or moves it, false lifts it; absent means true
--- Param: id: the touch id, 1 for the mouse's left button; absent means 1
function M.touch(x, y, down, id)
	input().touch(id or 1, down ~= false, x, y)
end

--- Lua: kovatest.cancelTouches() -> nil
--- Every touch in progress ends as cancelled. Outside `kova --test` it raises "kovatest: input needs the host's test mode (kova --test)".
function M.cancelTouches()
	input().cancel()
end

--- Lua: kovatest.tap(x: number, y: number, [id: integer = 1]) -> nil
--- Inside a case: a touch down at window pixels, one step, the touch up, one step.
--- Param: x: the tap's x, in window pixels from the left
--- Param: y: the tap's y, in window pixels from the top
--- Param: id: the touch id, 1 for the mouse's left button; absent means 1
function M.tap(x, y, id)
	M.touch(x, y, true, id)
	M.wait(1, "a tap's touch to go down")
	M.touch(x, y, false, id)
	M.wait(1, "a tap's touch to go up")
end

--- Lua: kovatest.key(key: string|integer, [down: boolean = true]) -> owner: string
--- A key goes down or up; key is one character ("d") or a key code of the keyboard sensor
--- (KOVAKeyboard.KEY_RETURN...). Returns who got it: "game", "field", "alert", "page", or "nobody"
--- when the game would hear nothing of it (a release of a key it never heard go down, a
--- second press without a release). A key that is neither one character nor a key code raises "kovatest: a key is one character or a key code"; outside `kova --test` it raises "kovatest: input needs the host's test mode (kova --test)".
--- Param: key: one character, or a key code of the keyboard sensor
--- Param: down: true presses the key, false releases it; absent means true
--- Return: owner: who got the key: "game", "field", "alert" (a shown alert or movie), "page" (a web page) or "nobody"
function M.key(key, down)
	return input().key(keyCode(key), down ~= false)
end

--- Lua: kovatest.press(key: string|integer) -> nil
--- Inside a case: the key down, one step, the key up, one step.
--- Param: key: one character, or a key code of the keyboard sensor
function M.press(key)
	M.key(key, true)
	M.wait(1, "a key to go down")
	M.key(key, false)
	M.wait(1, "a key to go up")
end

--- Lua: kovatest.mouse(x: number, y: number, [button: string, [down: boolean = true]]) -> owner: string
--- Without a button the mouse moves to (x, y) in window pixels (the "pointer" sensor; touch 1
--- moves too while the left button is down); with "left", "right" or "middle" that button goes
--- down, or up with down false, at (x, y). Returns who got it: "game", "alert", "page" or "nobody". Any
--- other button name raises "kovatest.mouse: the button is "left", "right" or "middle"";
--- outside `kova --test` it raises "kovatest: input needs the host's test mode (kova --test)".
--- Param: x: the mouse's x, in window pixels from the left
--- Param: y: the mouse's y, in window pixels from the top
--- Param: button: the button, "left", "right" or "middle"; absent only moves the mouse
--- Param: down: true presses the button, false releases it; absent means true
--- Return: owner: who got the event: "game", "alert" (a shown alert or movie), "page" (a web page) or "nobody"
function M.mouse(x, y, button, down)
	if button ~= nil and button ~= "left" and button ~= "right" and button ~= "middle" then
		error("kovatest.mouse: the button is \"left\", \"right\" or \"middle\"", 2)
	end
	return input().mouse(x, y, button, down ~= false)
end

--- Lua: kovatest.click(x: number, y: number, [button: string = "left"]) -> nil
--- Inside a case: the mouse moves to (x, y), the button goes down, one step, the button goes
--- up, one step.
--- Param: x: the click's x, in window pixels from the left
--- Param: y: the click's y, in window pixels from the top
--- Param: button: the button, "left", "right" or "middle"; absent means "left"
function M.click(x, y, button)
	button = button or "left"
	M.mouse(x, y)
	M.mouse(x, y, button, true)
	M.wait(1, "a click's button to go down")
	M.mouse(x, y, button, false)
	M.wait(1, "a click's button to go up")
end

--- Lua: kovatest.wheel(delta: number) -> owner: string
--- The mouse wheel turns delta notches, positive away from the player (fractions as a smooth
--- wheel sends them). Returns who got it: "game", "alert", "page" or "nobody"; a delta that is not a
--- number raises "kovatest.wheel: a number of notches", and outside `kova --test` it raises
--- "kovatest: input needs the host's test mode (kova --test)".
--- Param: delta: the notches turned, positive away from the player
--- Return: owner: who got the event: "game", "alert" (a shown alert or movie), "page" (a web page) or "nobody"
function M.wheel(delta)
	if type(delta) ~= "number" then error("kovatest.wheel: a number of notches", 2) end
	return input().wheel(delta)
end

--- Lua: kovatest.text(utf8: string) -> taken: boolean
--- Types the text as the window sends it; true when the keyboard's text field took it. Outside `kova --test` it raises "kovatest: input needs the host's test mode (kova --test)".
--- Param: utf8: the text to type, in UTF-8
--- Return: taken: true when the keyboard's text field took all of it
function M.text(utf8)
	return input().text(utf8)
end

--- Lua: kovatest.done() -> nil
--- Marks that the script reached its end; it passes when every case it started finished too.
function M.done()
	reachedDone = true
end

--- Lua: kovatest.running() -> cases: KOVACoroutine[]
--- The coroutines of the cases started and not finished, in start order; the host steps
--- each once per frame while the game's timer is paused.
--- Return: cases: the running cases' coroutines, oldest first; empty when none runs
function M.running()
	local cases = {}
	for _, entry in ipairs(open) do
		if not entry.failed then cases[#cases + 1] = entry.co end
	end
	return cases
end

--- Lua: kovatest.finish() -> missing: string?
--- Nil when the test is complete, else what is missing; the host calls it after the last frame.
--- Return: missing: what keeps the test from passing; nil when it is complete
function M.finish()
	local missing = {}
	if not reachedDone then missing[#missing + 1] = "the script never reached done()" end
	for _, entry in ipairs(open) do
		if entry.failed then
			missing[#missing + 1] = string.format("case %q failed", entry.name)
		elseif entry.waiting then
			missing[#missing + 1] = string.format("case %q still waiting for %s", entry.name, entry.waiting)
		else
			missing[#missing + 1] = string.format("case %q did not finish", entry.name)
		end
	end
	if #missing == 0 then return nil end
	return table.concat(missing, "; ")
end

return M
