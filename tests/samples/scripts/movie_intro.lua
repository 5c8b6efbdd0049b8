-- movie_intro.lua: the movie sample's intro covers the title screen until escape skips it; M
-- plays it again, and then it plays to its end by itself; each end is reported once.
local T = require("kovatest")

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local printed = {}
local realPrint = print
print = function(...)
	printed[#printed + 1] = table.concat({ ... }, "\t")
	realPrint(...)
end

T.case("escape skips the intro; played again it runs to its end", function()
	T.check(KOVAFileSystem.setWorkingDirectory(here .. "/../../../samples/movie"), "the sample's folder")
	dofile("main.lua")
	T.wait(30)
	T.check(table.concat(printed, ",") == "intro playing", table.concat(printed, ","))
	T.press("m") -- the movie has the keys: the title screen hears nothing
	T.press(27)
	T.wait(1)
	T.check(table.concat(printed, ",") == "intro playing,intro over: title screen", table.concat(printed, ","))
	printed = {}
	T.press("m")
	local frames = 0
	while #printed < 2 and frames < 240 do
		T.wait(1)
		frames = frames + 1
	end
	T.check(table.concat(printed, ",") == "intro playing,intro over: title screen", table.concat(printed, ","))
	T.check(frames >= 175 and frames <= 190, "three seconds: " .. frames .. " frames")
	T.wait(5)
	T.check(#printed == 2, "reported once")
end)

T.done()
