-- kovatest_cases.lua: cases run side by side, as kovatest's description says: each starts at
-- the next step and every unfinished case is resumed once a step, so two that wait
-- interleave; a case that waits until another has finished runs after it.
local T = require("kovatest")

local log = {}
local function steps(name, count)
	for i = 1, count do
		log[#log + 1] = name .. i
		T.wait(1)
	end
end

local firstDone = false
T.case("first", function()
	steps("a", 3)
	firstDone = true
end)
T.case("second", function() steps("b", 3) end)
T.case("after the first", function()
	T.wait(function() return firstDone end, "the first case")
	steps("c", 2)
end)
T.case("the order", function()
	T.wait(8)
	T.check(table.concat(log, " ") == "a1 b1 a2 b2 a3 b3 c1 c2", "cases interleave: " .. table.concat(log, " "))
end)
T.case("results says what it compares", function()
	T.results(T.pack(1, nil), T.pack(1, nil), "packed lists")
	for _, args in ipairs({ { {}, {} }, { { 1 }, T.pack(1) }, { T.pack(1), nil } }) do
		local ok, err = pcall(T.results, args[1], args[2], "call")
		T.check(not ok and err:find("lists made by kovatest.pack", 1, true), "results refused: " .. tostring(err))
	end
end)
T.done()
