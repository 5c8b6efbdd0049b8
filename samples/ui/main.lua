-- ui: two nine-patch buttons, text in two fonts, a hit test on touch, a text bundle's French
-- strings and a click sound made from samples. "Press me" counts presses; "Language"
-- switches between English and French. Keys: P presses the first button, L the second.

local WIDTH, HEIGHT = 320, 480

local viewport = KOVAViewport.new()
viewport:setSize(WIDTH, HEIGHT)
viewport:setScale(WIDTH, HEIGHT)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.93, 0.92, 0.88, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

-- Two fonts: DejaVu Sans through the system font reader, and DejaVu Serif Bold read from its
-- installed file through FreeType. Each needs a glyph cache to draw into.
local sans = KOVAFont.new()
sans:setReader(KOVASCFontReader.new())
sans:setCache(KOVAGlyphCache.new())
local serif = KOVAFont.new()
serif:load("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf")
serif:setReader(KOVAFreeTypeFontReader.new())
serif:setCache(KOVAGlyphCache.new())

local function style(font, size, r, g, b)
	local s = KOVATextStyle.new()
	s:setFont(font)
	s:setSize(size)
	s:setColor(r, g, b, 1)
	return s
end

-- A text box in a layer whose y points up needs setYFlip(true). Named styles are switched on
-- with markup: <serif>...</>.
local function textBox(x0, y0, x1, y1, size, light)
	local box = KOVATextBox.new()
	local shade = light and 1 or 0.15
	box:setStyle(style(sans, size, shade, shade, shade + 0.05))
	box:setStyle("serif", style(serif, size + 4, 0.55, 0.2, 0.1))
	box:setStyle("blue", style(sans, size, 0.1, 0.3, 0.7))
	box:setRect(x0, y0, x1, y1)
	box:setAlignment(KOVATextBox.CENTER_JUSTIFY, KOVATextBox.CENTER_JUSTIFY)
	box:setYFlip(true)
	box:setPriority(2)
	layer:insertProp(box)
	return box
end
local title = textBox(-150, 140, 150, 220, 14)
title:setString("<serif>Kova UI</>\nbuttons, <blue>fonts</> and <serif>markup</>")

-- The button image, drawn by the engine: a dark rim, a face and a light top edge. The
-- nine-patch keeps its 8-pixel rim and stretches the middle row and column.
local face = KOVAImage.new()
face:init(32, 32)
face:fillRect(0, 0, 32, 32, 0.2, 0.25, 0.4, 1)
face:fillRect(3, 3, 29, 29, 0.35, 0.55, 0.9, 1)
face:fillRect(3, 3, 29, 8, 0.6, 0.75, 1, 1)
local patch = KOVAStretchPatch2D.new()
patch:setTexture(face)
patch:reserveRows(3)
patch:setRow(1, 0.25, false)
patch:setRow(2, 0.5, true)
patch:setRow(3, 0.25, false)
patch:reserveColumns(3)
patch:setColumn(1, 0.25, false)
patch:setColumn(2, 0.5, true)
patch:setColumn(3, 0.25, false)
patch:reserveUVRects(1)
patch:setUVRect(1, 0, 1, 1, 0)
patch:setRect(-16, -16, 16, 16)

-- A button: the patch scaled to its size (the rim keeps its size) and a label over it.
local function button(y, text, onPress)
	local prop = KOVAProp.new()
	prop:setDeck(patch)
	prop:setLoc(0, y)
	prop:setScl(200 / 32, 56 / 32)
	layer:insertProp(prop)
	local label = textBox(-100, y - 20, 100, y + 20, 18, true)
	return { prop = prop, label = label, text = text, onPress = onPress, y = y }
end

-- The strings: English keys, French from a gettext catalogue through a text bundle.
local french = KOVATextBundle.new()
if not french:load("fr.mo") then print("fr.mo is missing or damaged: English only") end
local inFrench = false
local function tr(key)
	if inFrench then return (french:lookup(key)) end
	return key
end

-- The click: 60 ms of a falling tone, made from samples, played on every press.
KOVAOrvoSystem.initialize()
local click = KOVAOrvoSampleBuffer.new()
local RATE, FRAMES = 44100, 2646
click:prepareBuffer(1, FRAMES, RATE)
local samples = {}
for i = 1, FRAMES do
	local t = (i - 1) / RATE
	samples[i] = math.sin(2 * math.pi * (880 - 4000 * t) * t) * (1 - (i - 1) / FRAMES) * 0.5
end
click:setData(samples, 1)
local clickSound = KOVAOrvoSound.new()
clickSound:load(click)

local presses = 0
local status = textBox(-150, -190, 150, -150, 16)
local buttons
local function refresh()
	for _, b in ipairs(buttons) do b.label:setString(tr(b.text)) end
	status:setString(string.format(tr("Presses: %d"), presses))
end
buttons = {
	button(40, "Press me", function() presses = presses + 1 end),
	button(-60, "Language", function() inFrench = not inFrench end),
}
refresh()

-- A press: the button darkens and sinks for a moment, the click plays, the action runs.
local function press(b)
	b.prop:setColor(0.7, 0.7, 0.7, 1)
	b.prop:seekColor(1, 1, 1, 1, 0.25)
	clickSound:play()
	b.onPress()
	refresh()
	print(string.format("pressed %q: %s", b.text, string.format(tr("Presses: %d"), presses)))
end

-- The hit test: the touch in window pixels becomes a world point through the layer, and the
-- button whose prop holds the point is pressed.
KOVAInputMgr.device.touch:setCallback(function(eventType, idx, x, y)
	if eventType ~= KOVATouchSensor.TOUCH_DOWN then return end
	local wx, wy = layer:wndToWorld(x, y)
	for _, b in ipairs(buttons) do
		if b.prop:inside(wx, wy) then press(b) end
	end
end)
if KOVAInputMgr.device.keyboard then
	KOVAInputMgr.device.keyboard:setCallback(function(key, down)
		if not down then return end
		if key == string.byte("p") then press(buttons[1]) end
		if key == string.byte("l") then press(buttons[2]) end
	end)
end
