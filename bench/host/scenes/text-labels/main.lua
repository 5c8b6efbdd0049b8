-- 2,000 text labels whose numbers change every frame: 40 columns x 50 rows of 32 x
-- 14.4-pixel cells, a text box per label given its new string each frame, DejaVu Sans at 11
-- pixels.
dofile("../harness.lua")
local layer = PB.layer(0.1, 0.1, 0.15)
local COLS, ROWS = 40, 50
local N = COLS * ROWS

local font = KOVAFont.new()
font:load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
font:setReader(KOVAFreeTypeFontReader.new())
font:setCache(KOVAGlyphCache.new())
local style = KOVATextStyle.new()
style:setFont(font)
style:setSize(11)

local labels = {}
for row = 0, ROWS - 1 do
	for col = 0, COLS - 1 do
		local x, y = col * 32, math.floor(row * 14.4)
		local label = KOVATextBox.new()
		label:setStyle(style)
		label:setRect(x, y, x + 32, y + 15)
		layer:insertProp(label)
		labels[#labels + 1] = label
	end
end

local frame, tostring = 0, tostring
function PB.update(dt)
	frame = frame + 1
	for i = 1, N do labels[i]:setString(tostring((frame * 7 + i * 13) % 10000)) end
end
PB.run("text-labels")
