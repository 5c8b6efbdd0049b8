-- bounds_clear_quietly.lua: setBounds with no arguments is how a prop's and a fitter's bounds
-- are cleared, and logs nothing (it once logged the parameter-type message); arguments of the
-- wrong kind still clear and still log it.
local T = require("kovatest")

-- Runs fn with the log going to a file; returns what it wrote.
local function logged(fn)
	local path = os.tmpname()
	KOVALogMgr.openFile(path)
	fn()
	KOVALogMgr.closeFile()
	local f = assert(io.open(path, "r"))
	local text = f:read("*a")
	f:close()
	os.remove(path)
	return text
end

local prop = KOVAProp.new()
local fitter = KOVACameraFitter2D.new()
local cases = {
	{ "prop", function() prop:setBounds(0, 0, 0, 10, 10, 0) end, function() prop:setBounds() end,
		function() prop:setBounds(1, 2, 3) end, function() return prop:getBounds() == nil end },
	{ "fitter", function() fitter:setBounds(0, 0, 10, 10) end, function() fitter:setBounds() end,
		function() fitter:setBounds(0, 0, "x", 1) end, function() return fitter:getFitMode() == 7 end },
}
for _, c in ipairs(cases) do
	local name, set, clear, bad, cleared = unpack(c)
	set()
	T.check(not cleared(), name .. ": bounds set")
	T.check(logged(clear) == "", name .. ": setBounds() logs nothing")
	T.check(cleared(), name .. ": setBounds() clears")
	set()
	T.check(logged(bad):find("Param type mismatch", 1, true) ~= nil, name .. ": wrong kinds log the parameter-type message")
	T.check(cleared(), name .. ": wrong kinds clear too")
end
T.done()
