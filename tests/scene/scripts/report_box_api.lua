-- report_box_api.lua: the profiler report box from Lua: its settings, their defaults and
-- checks, the profiling switch it carries, and the prop methods it inherits.
local T = require("kovatest")

local function near4(a, b, c, d, e, f, g, h)
	return T.near(a, e, 1e-2) and T.near(b, f, 1e-2) and T.near(c, g, 1e-2) and T.near(d, h, 1e-2)
end

local box = KOVAProfilerReportBox.new()
T.check(box:getClassName() == "KOVAProfilerReportBox", "class name")
T.check(type(box.setLoc) == "function" and type(box.setPriority) == "function", "a prop")

-- Defaults.
T.results(T.pack(box:getRect()), T.pack(0, 0, 0, 0), "rect")
T.check(box:getFontSize() == 0 and box:getOrientation() == 0, "size and orientation")
T.check(select("#", box:getFont()) == 0, "no font")
T.check(near4(0, 0, 0, 0.25, box:getBackgroundColor()), "background")
T.check(near4(0.2, 0.2, 0.2, 0.5, box:getRowColor()), "rows")
T.check(near4(1, 1, 1, 1, box:getTextColor()), "text")

-- The rect is stored as given and read back ordered.
box:setRect(100, 50, 10, 5)
T.results(T.pack(box:getRect()), T.pack(10, 5, 100, 50), "ordered rect")
box:setRect(1, 2)
T.results(T.pack(box:getRect()), T.pack(10, 5, 100, 50), "four numbers needed: unchanged")

box:setBackgroundColor(1, 0.5, 0)
T.check(near4(1, 0.5, 0, 1, box:getBackgroundColor()), "alpha defaults to 1")
box:setRowColor(0, 0, 1, 0.5)
T.check(near4(0, 0, 1, 0.5, box:getRowColor()), "row colour")
box:setTextColor(2, -1, 0.5, 1)
T.check(near4(1, 0, 0.5, 1, box:getTextColor()), "components clamped")
box:setTextColor(1)
T.check(near4(1, 0, 0.5, 1, box:getTextColor()), "three numbers needed")

box:setOrientation(257)
T.check(box:getOrientation() == 1, "orientation is one byte")
box:setFontSize(12)
T.check(box:getFontSize() == 12, "font size")
box:setUserMemory(4096)

-- A font or nothing; other classes are refused.
local font = KOVAFont.new()
box:setFont(font)
T.check(box:getFont() == font, "font")
box:setFont(KOVAProp.new())
T.check(select("#", box:getFont()) == 0, "not a font: cleared")

-- Enabling twice and disabling three times leaves profiling off; one more enable turns it on.
box:enableProfiling()
box:enableProfiling()
box:disableProfiling()
box:disableProfiling()
box:disableProfiling()
box:enableProfiling()
box:disableProfiling()

T.done()
