-- physics_debug_toggle.lua: both physics samples toggle their debug view on a touch going
-- down and on the D key, and only on those.
local T = require("kovatest")

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local printed = {}
local realPrint = print
print = function(...)
	printed[#printed + 1] = table.concat({ ... }, "\t")
	realPrint(...)
end

T.case("touches and the D key toggle the debug view", function()
	for _, name in ipairs({ "physics", "physics-chipmunk" }) do
		T.check(KOVAFileSystem.setWorkingDirectory(here .. "/../../../samples/" .. name), name)
		dofile("main.lua")
		printed = {}
		T.press("d")
		T.touch(100, 100, true)
		T.wait(1)
		T.touch(120, 100, true) -- a move is no new press
		T.wait(1)
		T.touch(120, 100, false)
		T.press("x")
		T.wait(1)
		T.press("d")
		T.check(table.concat(printed, ",") == "debug view on,debug view off,debug view on",
			name .. ": " .. table.concat(printed, ","))
	end
end)

T.done()
