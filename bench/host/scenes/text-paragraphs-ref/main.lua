-- The text-paragraphs scene as a game developer writes it from the reference pages and the
-- README alone (not tuned like ../text-paragraphs): the README's first scene (a viewport of
-- one world unit a pixel, the origin in the middle, y up), the font set up as KOVAFont's page
-- shows, and 200 text boxes of 40 words, 10 columns x 20 rows, 128 pixels wide, 36 apart,
-- each flipped to lay out downwards in the y-up layer, as the README says.
dofile("../harness.lua")
local W, H = PB.W, PB.H
local WORDS = { "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "while", "seven",
	"wizards", "quietly", "hex", "bold", "jackdaws", "level", "score", "engine", "frame", "sprite" }

local viewport = KOVAViewport.new()
viewport:setSize(W, H)
viewport:setScale(W, H)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.1, 0.1, 0.15, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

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
	-- The paragraph's top-left corner, counted from the window's top-left corner.
	local x, y = (p % 10) * 128, math.floor(p / 10) * 36
	local box = KOVATextBox.new()
	box:setStyle(style)
	box:setRect(x - W / 2, H / 2 - y - 400, x - W / 2 + 128, H / 2 - y)
	box:setYFlip(true)
	box:setString(table.concat(words, " "))
	layer:insertProp(box)
end
PB.run("text-paragraphs-ref")
