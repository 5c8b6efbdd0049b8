-- color_api.lua: KOVAColor as scripts see it: constants, immediate and eased moves and seeks,
-- parents, and calls whose arguments fail the type string.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local function check(cond, message)
	if not cond then error(message, 2) end
end
local function near(a, b) return math.abs(a - b) <= 1e-4 end
local function wait(steps)
	for _ = 1, steps do coroutine.yield() end
end
local function rgba(c)
	return c:getAttr(KOVAColor.ATTR_R_COL), c:getAttr(KOVAColor.ATTR_G_COL),
		c:getAttr(KOVAColor.ATTR_B_COL), c:getAttr(KOVAColor.ATTR_A_COL)
end

local names = { "ATTR_R_COL", "ATTR_G_COL", "ATTR_B_COL", "ATTR_A_COL", "ATTR_RGB_COL",
	"ADD_COLOR", "INHERIT_COLOR", "COLOR_TRAIT" }
for i, name in ipairs(names) do
	check(KOVAColor[name] % 65536 == i - 1, name)
	check(math.floor(KOVAColor[name] / 65536) == math.floor(KOVAColor.ATTR_R_COL / 65536), name .. " class part")
end
check(KOVAColor.EVENT_UPDATE == 0, "node constant")

local c = KOVAColor.new()
local r, g, b, a = rgba(c)
check(r == 1 and g == 1 and b == 1 and a == 1, "white at first")

-- Length 0: applied at once, nothing returned; the setters do not clamp.
check(select("#", c:moveColor(-0.5, 0, 0, 0, 0)) == 0, "immediate move returns nothing")
check(near(c:getAttr(KOVAColor.ATTR_R_COL), 0.5), "moved")
c:seekColor(0.25, 0.5, 0.75, 1, 0)
r, g, b, a = rgba(c)
check(near(r, 0.25) and near(g, 0.5) and near(b, 0.75) and a == 1, "sought")
c:setColor(0.1, 0.2, 0.3)
check(near(c:getAttr(KOVAColor.ATTR_A_COL), 1), "alpha defaults to 1")

-- Arguments that fail the type string change nothing.
c:setColor(1, 1)
check(near(c:getAttr(KOVAColor.ATTR_R_COL), 0.1), "setColor with two numbers ignored")
check(c:moveColor(1, 1, 1, 1) == nil, "moveColor without a length ignored")
check(near(c:getAttr(KOVAColor.ATTR_R_COL), 0.1), "nothing moved")

require("kovatest").case("eased colours", function()
	-- Eased: a running action that reaches the target after its span (steps of 1/8 s).
	KOVASim.setStep(1 / 8)
	local e = KOVAColor.new()
	e:setColor(0, 0, 0, 0)
	local driver = e:seekColor(1, 0.5, 0, 1, 0.5, KOVAEaseType.LINEAR)
	check(driver:getClassName() == "KOVAEaseDriver" and driver:isActive(), "a running driver")
	local m = KOVAColor.new()
	m:moveColor(-0.5, 0, 0, 0, 0.5, KOVAEaseType.LINEAR)
	wait(5)
	local r2, g2, b2, a2 = rgba(e)
	check(not driver:isActive(), "the driver ended")
	check(near(r2, 1) and near(g2, 0.5) and b2 == 0 and near(a2, 1), "seek reached its targets")
	check(near(m:getAttr(KOVAColor.ATTR_R_COL), 0.5), "eased move")
	KOVASim.setStep(1 / 60)
end)

require("kovatest").done()
