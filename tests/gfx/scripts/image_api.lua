-- image_api.lua: the KOVAImage class as scripts see it: constants, argument defaults, colour
-- packing, the methods that make new images, refused formats, and a PNG written and loaded.

local function pack(...) return { n = select("#", ...), ... } end

local function near(a, b) return math.abs(a - b) < 1e-6 end

-- Constants.
assert(KOVAImage.EVENT_LOAD_BEGIN == 0 and KOVAImage.EVENT_LOAD_END == 1)
assert(KOVAImage.FILTER_LINEAR == 0 and KOVAImage.FILTER_NEAREST == 1)
assert(KOVAImage.POW_TWO == 1 and KOVAImage.QUANTIZE == 2 and KOVAImage.TRUECOLOR == 4)
assert(KOVAImage.PREMULTIPLY_ALPHA == 8 and KOVAImage.QUANTIZE_TO_5551 == 16)
assert(KOVAImage.PIXEL_FMT_TRUECOLOR == 0 and KOVAImage.PIXEL_FMT_INDEX_4 == 1 and KOVAImage.PIXEL_FMT_INDEX_8 == 2)
assert(KOVAImage.COLOR_FMT_A_8 == 0 and KOVAImage.COLOR_FMT_RGB_888 == 1 and KOVAImage.COLOR_FMT_RGB_565 == 2)
assert(KOVAImage.COLOR_FMT_RGBA_5551 == 3 and KOVAImage.COLOR_FMT_RGBA_4444 == 4 and KOVAImage.COLOR_FMT_RGBA_8888 == 5)

-- An empty image: size 0, no format, colours 0.
do
	local image = KOVAImage.new()
	local w, h = image:getSize()
	assert(w == 0 and h == 0)
	assert(image:getFormat() == 6)
	local r, g, b, a = image:getRGBA(0, 0)
	assert(r == 0 and g == 0 and b == 0 and a == 0)
	image:init(0, 0)
	assert(select(4, image:getRGBA(0, 0)) == 0)
end

-- init defaults to RGBA_8888; setRGBA and getRGBA go through bytes / 255; a defaults to 1.
do
	local image = KOVAImage.new()
	image:init(3, 2)
	assert(image:getFormat() == KOVAImage.COLOR_FMT_RGBA_8888)
	image:setRGBA(1, 1, 1, 0.5, 0)
	local r, g, b, a = image:getRGBA(1, 1)
	assert(r == 1 and near(g, 127 / 255) and b == 0 and a == 1)
	assert(image:getColor32(1, 1) == 0xFF007FFF)
	image:setColor32(2, 0, 0x80402010)
	assert(image:getColor32(2, 0) == 0x80402010)
	assert(image:getColor32(9, 9) == 0)

	-- Regression: a component outside 0-1 spilled into the next channel (green -0.5 changed
	-- blue and alpha). Each is clamped in its own channel; values inside pack as before.
	for _, case in ipairs({
		{{0.2, -0.5, 0.6, 1}, 0xFF990033},
		{{1.5, 2, -3, 7}, 0xFF00FFFF},
		{{0 / 0, 0.5, 1e300, -1e300}, 0x00FF7F00},
		{{0.25, 0.5, 0.75, 0.999}, 0xFEBF7F3F},
	}) do
		image:setRGBA(0, 1, unpack(case[1]))
		assert(image:getColor32(0, 1) == case[2], string.format("%08X", image:getColor32(0, 1)))
	end

	-- fillRect without a colour clears.
	image:fillRect(0, 0, 3, 2)
	assert(image:getColor32(1, 1) == 0 and image:getColor32(2, 0) == 0)
	image:fillRect(0, 0, 3, 2, 1, 0, 0, 1)
	assert(image:getColor32(2, 1) == 0xFF0000FF)

	-- fillCircle of radius 0 sets one pixel.
	image:fillRect(0, 0, 3, 2)
	image:fillCircle(1, 0, 0, 0, 1, 0, 1)
	assert(image:getColor32(1, 0) == 0xFF00FF00 and image:getColor32(0, 0) == 0)

	-- Colour formats past the last are refused: the image stays as it was.
	image:init(5, 5, 6)
	assert(select(1, image:getSize()) == 3)
	assert(select("#", image:convertColors(99)) == 0)
	-- And so are sizes past the cap.
	image:init(65536, 65536)
	assert(select(1, image:getSize()) == 0)
end

-- Methods that make new images.
do
	local image = KOVAImage.new()
	image:init(2, 2, KOVAImage.COLOR_FMT_RGB_888)
	image:setColor32(0, 0, 0xFF0000FF)
	image:setColor32(1, 1, 0xFF00FF00)

	local copy = image:copy()
	assert(copy:compare(image) and copy:getColor32(1, 1) == 0xFF00FF00)
	assert(image:compare(KOVAImage.new()) == false)

	local big = image:resize(4, 4, KOVAImage.FILTER_NEAREST)
	assert(big:getFormat() == KOVAImage.COLOR_FMT_RGB_888)
	assert(big:getColor32(1, 1) == 0xFF0000FF and big:getColor32(3, 3) == 0xFF00FF00)
	assert(big:getColor32(2, 0) == 0xFF000000)

	local mirrored = KOVAImage.new()
	mirrored:init(2, 2, KOVAImage.COLOR_FMT_RGB_888)
	mirrored:copyRect(image, 2, 0, 0, 2, 0, 0)  -- srcXMax < srcXMin: mirrored across
	assert(mirrored:getColor32(1, 0) == 0xFF0000FF and mirrored:getColor32(0, 1) == 0xFF00FF00)

	local framed = image:resizeCanvas(-2, -2, 4, 4)
	assert(select(1, framed:getSize()) == 6)
	assert(framed:getColor32(2, 2) == 0xFF0000FF and framed:getColor32(0, 0) == 0xFF000000)
	local cropped = image:resizeCanvas(1, 2)
	local w, h = cropped:getSize()
	assert(w == 1 and h == 2 and cropped:getColor32(0, 0) == 0xFF0000FF)

	local odd = KOVAImage.new()
	odd:init(100, 60)
	local padded = odd:padToPow2()
	w, h = padded:getSize()
	assert(w == 128 and h == 64)

	local quantized = image:convertColors(KOVAImage.COLOR_FMT_RGB_565)
	assert(quantized:getFormat() == KOVAImage.COLOR_FMT_RGB_565)
	assert(quantized:getColor32(0, 0) == 0xFF0000F8)
	assert(image:convertColors(KOVAImage.COLOR_FMT_RGBA_8888):getFormat() == KOVAImage.COLOR_FMT_RGBA_8888)

	local target = KOVAImage.new()
	target:init(3, 3, KOVAImage.COLOR_FMT_RGB_888)
	target:copyBits(image, 0, 0, 1, 1, 2, 2)
	assert(target:getColor32(1, 1) == 0xFF0000FF and target:getColor32(0, 0) == 0xFF000000)

	local bled = KOVAImage.new()
	bled:init(3, 3)
	bled:setColor32(1, 1, 0xFFFFFFFF)
	bled:bleedRect(1, 1, 2, 2)
	assert(bled:getColor32(0, 0) == 0xFFFFFFFF and bled:getColor32(2, 2) == 0xFFFFFFFF)
end

-- A PNG written and loaded back; a file that is not a picture loads as nothing.
do
	local path = os.tmpname()
	local image = KOVAImage.new()
	image:init(5, 3)
	image:setColor32(4, 2, 0x80402010)
	image:writePNG(path)
	local loaded = KOVAImage.new()
	loaded:load(path)
	local w, h = loaded:getSize()
	assert(w == 5 and h == 3 and loaded:getColor32(4, 2) == 0x80402010)
	assert(loaded:compare(image))

	loaded:load(path, KOVAImage.POW_TWO + KOVAImage.QUANTIZE)
	w, h = loaded:getSize()
	assert(w == 8 and h == 4 and loaded:getFormat() == KOVAImage.COLOR_FMT_RGBA_4444)

	local buffer = KOVADataBuffer.new()
	buffer:load(path)
	local fromBuffer = KOVAImage.new()
	fromBuffer:loadFromBuffer(buffer)
	assert(fromBuffer:getColor32(4, 2) == 0x80402010)

	buffer:setString("not a picture")
	fromBuffer:loadFromBuffer(buffer)
	assert(select(1, fromBuffer:getSize()) == 0)
	os.remove(path)
end

require("kovatest").done()
