-- text_api.lua: KOVATextStyle and KOVATextBox as scripts see them: constants, defaults and
-- setters, the shared default styles, paging to the end, spooling over frames and the
-- argument checks. Layout positions are checked natively with a fixed-metric font.
local T = require("kovatest")
local check = T.check
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

-- A bitmap font of fixed metrics: "A" advances 10, line height 12, ascent 10.
local FNT = [[
info face="Fixed" size=10
common lineHeight=12 base=10 scaleW=64 scaleH=64 pages=1
page id=0 file="none.png"
char id=65 x=0 y=0 width=8 height=10 xoffset=1 yoffset=0 xadvance=10 page=0
char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0
]]
local image = KOVAImage.new()
image:init(64, 64)
local page = KOVATexture.new()
page:load(image)
local font = KOVAFont.new()
font:loadFromBMFont("fixed.fnt", FNT, { page })

-- Styles: defaults, sizes at a dpi, colours packed to bytes.
local style = KOVATextStyle.new()
check(select("#", style:getFont()) == 0, "no font at first")
check(style:getSize() == 0 and style:getScale() == 1, "size 0, scale 1")
check(T.pack(style:getColor())[4] == 1 and T.pack(style:getBingingColor())[4] == 0, "white, no outline")
style:setSize(10, 144)
check(style:getSize() == 20, "points at a dpi")
style:setSize(10)
style:setColor(1, 0.5, 0)
local c = T.pack(style:getColor())
check(c[1] == 1 and T.near(c[2], 127 / 255) and c[3] == 0 and c[4] == 1, "colour truncated to bytes")
style:setBingingColor(0, 0, 1, 0.5)
check(T.near(T.pack(style:getBingingColor())[4], 127 / 255), "outline colour")
style:setScale()
check(style:getScale() == 1, "scale defaults to 1")
style:setFont(font)
check(style:getFont() == font, "font held")
style:setFont("not a font")
check(style:getFont() == font, "a wrong font argument changes nothing")

-- Box constants and defaults.
check(KOVATextBox.LEFT_JUSTIFY == 0 and KOVATextBox.CENTER_JUSTIFY == 1 and KOVATextBox.RIGHT_JUSTIFY == 2, "justify")
check(KOVATextBox.WORD_BREAK_NONE == 0 and KOVATextBox.WORD_BREAK_CHAR == 1, "word break")
check(KOVATextBox.EVENT_STOP ~= nil and KOVATextBox.ATTR_X_LOC ~= nil, "action and prop constants")
local box = KOVATextBox.new()
check(box:getGlyphScale() == 1 and box:getCharSpacing() == 0 and box:getLineSpacing() == 0, "spacing defaults")
check(box:more() == false, "nothing more without a string")
check(select("#", box:getStyle()) == 0, "no style")
box:setRect(10, 20, -10, -20)
local r = T.pack(box:getRect())
check(r[1] == -10 and r[2] == -20 and r[3] == 10 and r[4] == 20, "getRect sorts the corners")
box:setLineSpacing(-3)
check(box:getLineSpacing() == 0, "line spacing never negative")
box:setString("AAA")
check(box:more() == true, "more after a non-empty string")
check(select("#", box:getStringBounds(1, 3)) == 0, "no style, no sprites")

-- The shared default style: a box without its own style uses it.
KOVATextBox.setDefaultStyle(style)
check(KOVATextBox.getDefaultStyle() == style and KOVATextBox.getDefaultStyle("other") == style, "shared default")
box:setRect(0, 0, 100, 100)
box:setString("AAA")
check(box:getStringBounds(1, 3) == 1, "laid out in the shared default")
check(box:getStyle() == style, "getStyle finds the shared default")
KOVATextBox.setDefaultStyle("named", style)
KOVATextBox.setDefaultStyle("named", nil)
check(KOVATextBox.getDefaultStyle("named") == style, "a removed name falls back to the default")
KOVATextBox.resetDefaultStyleSet()
check(select("#", KOVATextBox.getDefaultStyle()) == 0, "reset empties the set")
box:setStyle(style)
check(box:getStyle() == style, "own default style")

-- Paging: 20 lines of one "A" in a box two lines high; the walk ends and wraps round.
local lines = {}
for i = 1, 20 do lines[i] = "A" end
box:setRect(0, 0, 100, 24)
box:setString(table.concat(lines, "\n"))
box:getStringBounds(1, 1) -- more() tells what the last layout found: lay out first
local pages = 1
while box:more() and pages < 50 do
	box:nextPage()
	box:getStringBounds(1, 1) -- lays out
	pages = pages + 1
end
check(pages == 10, "ten pages of two lines, got " .. pages)
box:nextPage()
check(box:getStringBounds(1, 1) == 1, "back to the first page")

-- Spooling: 24 glyphs a second at one fixed step per frame; the action ends when all show.
box:setRect(0, 0, 100, 100)
box:setString("AAAA AAAA")
box:setSpeed(1000)
local stopped = false
box:setListener(KOVAAction.EVENT_STOP, function() stopped = true end)
check(box:spool() == box, "spool gives back its last argument")
check(box:isBusy(), "spooling")
T.case("spool to the end", function()
	T.wait(function() return stopped end, "the stop event")
	check(not box:isBusy(), "finished")
end)

-- Highlights and curves through Lua; argument checks never raise.
box:setHighlight(1, 2, 1, 0, 0, 1)
box:setHighlight(2, 0, 0, 1, 0)
box:setHighlight(1, 1)
box:clearHighlights()
local curve = KOVAAnimCurve.new()
box:reserveCurves(2)
box:setCurve(1, curve)
box:setCurve(5, curve)
box:setCurve(1, "nope")
box:setCurve()
box:setAlignment(KOVATextBox.CENTER_JUSTIFY, KOVATextBox.RIGHT_JUSTIFY)
box:setWordBreak(KOVATextBox.WORD_BREAK_CHAR)
box:setYFlip(true)
box:setGlyphScale(2)
box:setCharSpacing(1)
box:revealAll()
box:setReveal(2)
box:setString("")
check(box:more() == false, "empty string: nothing more")
check(select("#", box:getStringBounds(1, 1)) == 0, "empty string: no bounds")
box:setStyle("bold", "not a style")
check(select("#", box:getStyle("bold")) == 0 or box:getStyle("bold") == style, "bad style argument ignored")
box:setString("<c:f00>A</><<")
box:setStyle("bold", nil)

T.done()
