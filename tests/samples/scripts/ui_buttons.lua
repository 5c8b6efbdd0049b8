-- ui_buttons.lua: the ui sample driven as a player would: taps on its buttons (hit tests in
-- window pixels) and its keys, through the engine's input queue. The sample prints each press.
local T = require("kovatest")

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local sample = here .. "/../../../samples/ui"
local printed = {}
local realPrint = print
print = function(...)
	printed[#printed + 1] = table.concat({ ... }, "\t")
	realPrint(...)
end
T.check(KOVAFileSystem.setWorkingDirectory(sample), "the sample's folder")
dofile("main.lua")

local function last() return printed[#printed] end

T.case("taps and keys press the buttons", function()
	-- The window is 320 x 480 pixels with y down; "Press me" is centred 40 above the middle,
	-- "Language" 60 below it, both 200 wide and 56 high.
	local cases = {
		{ "tap on Press me", function() T.tap(160, 200) end, 'pressed "Press me": Presses: 1' },
		{ "tap beside it", function() T.tap(30, 200) end, 'pressed "Press me": Presses: 1' },
		{ "tap on Language", function() T.tap(160, 300) end, 'pressed "Language": Appuis : 1' },
		{ "P key", function() T.press("p") end, 'pressed "Press me": Appuis : 2' },
		{ "L key", function() T.press("L") end, 'pressed "Language": Presses: 2' },
	}
	for _, case in ipairs(cases) do
		case[2]()
		T.check(last() == case[3], string.format("%s: %s", case[1], tostring(last())))
	end
end)

T.done()
