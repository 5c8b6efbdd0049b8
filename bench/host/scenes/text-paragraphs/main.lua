-- 200 static paragraphs of 40 words: 10 columns x 20 rows, 128 pixels wide, 36 apart,
-- DejaVu Sans at 11 pixels; each a text box given its string once. A paragraph runs on below
-- the next one's top, as LOVE draws it: each box is as tall as its lines need.
dofile("../harness.lua")
local layer = PB.layer(0.1, 0.1, 0.15)
local WORDS = { "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "while", "seven",
	"wizards", "quietly", "hex", "bold", "jackdaws", "level", "score", "engine", "frame", "sprite" }

local font = KOVAFont.new()
font:load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
font:setReader(KOVAFreeTypeFontReader.new())
font:setCache(KOVAGlyphCache.new())
local style = KOVATextStyle.new()
style:setFont(font)
style:setSize(11)

for p = 0, 199 do
	local words = {}
	for w = 1, 40 do words[w] = WORDS[(p * 7 + w * 3) % #WORDS + 1] end
	local x, y = (p % 10) * 128, math.floor(p / 10) * 36
	local box = KOVATextBox.new()
	box:setStyle(style)
	box:setRect(x, y, x + 128, y + 400)
	box:setString(table.concat(words, " "))
	layer:insertProp(box)
end
PB.run("text-paragraphs")
