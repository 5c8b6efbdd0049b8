-- compare_frame.lua: compares a sample's frame with its reference image, run by the host from
-- GoldenFrame.cmake. Reads KOVA_GOLDEN_ACTUAL, KOVA_GOLDEN_EXPECTED, KOVA_GOLDEN_DIFF (where
-- the difference image goes on a mismatch), KOVA_GOLDEN_TOLERANCE (per channel, 0-255) and
-- KOVA_GOLDEN_SHARE (the share of pixels, 0-1, allowed past the tolerance). A pixel differs
-- when any of its channels differs by more than the tolerance. Fails with the figures.
local T = require("kovatest")

local actualPath = assert(os.getenv("KOVA_GOLDEN_ACTUAL"), "KOVA_GOLDEN_ACTUAL")
local expectedPath = assert(os.getenv("KOVA_GOLDEN_EXPECTED"), "KOVA_GOLDEN_EXPECTED")
local diffPath = assert(os.getenv("KOVA_GOLDEN_DIFF"), "KOVA_GOLDEN_DIFF")
local tolerance = assert(tonumber(os.getenv("KOVA_GOLDEN_TOLERANCE")), "KOVA_GOLDEN_TOLERANCE") / 255
local share = assert(tonumber(os.getenv("KOVA_GOLDEN_SHARE")), "KOVA_GOLDEN_SHARE")

local function load(path)
	local image = KOVAImage.new()
	image:load(path)
	local width, height = image:getSize()
	T.check(width and width > 0, "cannot read " .. path)
	return image, width, height
end

local actual, width, height = load(actualPath)
local expected, expectedWidth, expectedHeight = load(expectedPath)
T.check(width == expectedWidth and height == expectedHeight,
	string.format("the frame is %d x %d, the reference %d x %d", width, height, expectedWidth, expectedHeight))

-- The difference image: matching pixels as a faint copy of the reference, differing ones red.
local diff = KOVAImage.new()
diff:init(width, height)
local differing, worst = 0, 0
-- Channel differences are compared a little above the tolerance: PNG bytes come back as
-- byte / 255 in single precision.
local limit = tolerance + 0.5 / 255
for y = 0, height - 1 do
	for x = 0, width - 1 do
		local r1, g1, b1 = actual:getRGBA(x, y)
		local r2, g2, b2 = expected:getRGBA(x, y)
		local d = math.max(math.abs(r1 - r2), math.abs(g1 - g2), math.abs(b1 - b2))
		if d > worst then worst = d end
		if d > limit then
			differing = differing + 1
			diff:setRGBA(x, y, 1, 0, 0, 1)
		else
			diff:setRGBA(x, y, r2 * 0.3, g2 * 0.3, b2 * 0.3, 1)
		end
	end
end

local total = width * height
local allowed = math.floor(total * share)
if differing > allowed then
	diff:writePNG(diffPath)
	error(string.format("%d of %d pixels (%.3f%%) differ by more than %d/255 in a channel (worst %d/255); "
		.. "%d (%.3f%%) allowed\n  actual: %s\n  difference: %s\n  reference: %s",
		differing, total, 100 * differing / total, math.floor(tolerance * 255 + 0.5), math.floor(worst * 255 + 0.5),
		allowed, 100 * share, actualPath, diffPath, expectedPath), 0)
end
print(string.format("golden frame: %d of %d pixels differ (worst %d/255), %d allowed", differing, total,
	math.floor(worst * 255 + 0.5), allowed))
T.done()
