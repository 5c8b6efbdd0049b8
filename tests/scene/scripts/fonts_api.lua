-- fonts_api.lua: fonts, glyph caches and the FreeType reader as scripts see them: sizes in
-- points at a dpi, preloading through FreeType, the composed cache image, BMFont text with
-- caller textures, images adopted as pages, and argument checks.
local T = require("kovatest")
local check = T.check

check(KOVAFont.DEFAULT_FLAGS == 1 and KOVAFont.FONT_AUTOLOAD_KERNING == 1, "font constants")
local font = KOVAFont.new()
check(font:getFlags() == 1 and font:getDefaultSize() == 0 and font:getFilename() == "", "a new font is empty")

-- Sizes are points x dpi / 72 (the glyph-set size table).
local sizes = { { 12, nil, 12 }, { 12, 144, 24 }, { 9, 96, 12 }, { 0, nil, 0 } }
for _, row in ipairs(sizes) do
	font:setDefaultSize(row[1], row[2])
	check(T.near(font:getDefaultSize(), row[3]), "size " .. row[1] .. " at " .. tostring(row[2]))
end
font:setDefaultSize()
check(font:getDefaultSize() == 0, "setDefaultSize() clears it")
font:setFlags(0)
check(font:getFlags() == 0, "setFlags")
font:setFlags()
check(font:getFlags() == 1, "setFlags() restores the default")

-- An existing file is kept as an absolute path; a missing one changes nothing (the log
-- names it).
local sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
font:load(sans)
check(font:getFilename() == sans, "load keeps the path")
font:load("no-such-font.ttf")
check(font:getFilename() == sans, "a missing file changes nothing")

-- Without a cache nothing is requested and getImage gives nothing.
font:setReader(KOVAFreeTypeFontReader.new())
font:preloadGlyphs("abc", 12)
check(select("#", font:getImage()) == 0, "no cache, no image")

local cache = KOVAGlyphCache.new()
font:setCache(cache)
font:preloadGlyphs("Hello, world", 16, 144)
check(font:getDefaultSize() == 32, "the first size preloaded becomes the default")
local image = font:getImage()
local w, h = image:getSize()
check(w == 1024 and h >= 32 and h <= 1024, "composed page image " .. w .. "x" .. h)
font:rebuildKerningTables()
-- Sizes FreeType cannot take leave their glyphs unrendered; sizes that are not numbers are 0.
font:preloadGlyphs("x", 1e30)
font:preloadGlyphs("x", -4)
font:preloadGlyphs("x", 0 / 0)
font:setDefaultSize(1 / 0)
check(font:getDefaultSize() == 0, "an infinite default size is 0")
font:setDefaultSize(16, 144)
font:rebuildKerningTables(16, 144)

-- setImage on a dynamic cache adopts nothing; a font without a cache gets a static one.
font:setImage(image)
check(font:getImage():getSize() == 1024, "dynamic cache unchanged")
local pages = KOVAImage.new()
pages:init(64, 160)
local fixed = KOVAFont.new()
fixed:setImage(pages)
check(select("#", fixed:getImage()) == 0, "a static cache composes nothing")

-- BMFont text with the caller's page textures.
local tex = KOVATexture.new()
local bm = KOVAFont.new()
bm:loadFromBMFont("fonts/x.fnt", "info size=10\ncommon lineHeight=12 base=9 pages=1\npage id=0 file=\"p.png\"\n"
	.. "char id=65 x=0 y=0 width=5 height=8 xoffset=0 yoffset=1 xadvance=6 page=0\n", { tex })
check(bm:getDefaultSize() == 10, "BMFont info size")

-- Wrong arguments are reported and change nothing.
font:setCache(KOVAImage.new())
check(font:getImage() ~= nil, "a non-cache leaves the cache")
font:setReader(tex)
font:preloadGlyphs(12)
cache:setColorFormat(99)
cache:setColorFormat(KOVAImage.COLOR_FMT_RGBA_8888)
KOVAStaticGlyphCache.new():setColorFormat()
font:setCache(nil)
check(select("#", font:getImage()) == 0, "setCache(nil) drops the cache")

-- A bitmap font image in cells mode, from a path and from a data buffer.
local sheet = KOVAImage.new()
sheet:init(20, 8)
sheet:setRGBA(0, 0, 1, 1, 1, 1)
sheet:setRGBA(12, 2, 1, 1, 1, 1)
local path = os.tmpname()
sheet:writePNG(path)
local bitmap = KOVABitmapFontReader.new()
bitmap:loadPage(path, "ab", 10, 72, false, true)
local buffer = KOVADataBuffer.new()
check(buffer:load(path), "PNG bytes into a buffer")
bitmap:loadPage(buffer, "ab", 10, 144, false, true)
os.remove(path)
local bf = KOVAFont.new()
bf:setCache(KOVAGlyphCache.new())
bf:setReader(bitmap)
bf:preloadGlyphs("ab", 10)
bf:preloadGlyphs("ab", 20)
local page = bf:getImage()
-- Newest request first: b takes (0, 0), a the next place at x 12.
local _, _, _, alpha = page:getRGBA(12, 0)
check(alpha == 1, "glyph a's first texel reaches the page")
bitmap:loadPage(42)
bitmap:loadPage()

-- The system-font reader draws with an installed face (or DejaVu Sans).
local sc = KOVAFont.new()
sc:load("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")
sc:setCache(KOVAGlyphCache.new())
sc:setReader(KOVASCFontReader.new())
sc:preloadGlyphs("Hi", 12)
check(sc:getImage() ~= nil, "system glyphs drawn")

T.done()
