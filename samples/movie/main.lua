-- movie: an intro movie before the title screen. The movie covers the window (fitted inside
-- it with black bars) and plays its sound; escape skips it, a click or space pauses it. When
-- it ends, played out or skipped, the title screen takes over. Keys on the title screen: M
-- plays the intro again.

local WIDTH, HEIGHT = 320, 480

local viewport = KOVAViewport.new()
viewport:setSize(WIDTH, HEIGHT)
viewport:setScale(WIDTH, HEIGHT)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.09, 0.16, 0.28, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

-- The title screen: a title and a square that turns, drawn under the movie while it plays.
local font = KOVAFont.new()
font:setReader(KOVASCFontReader.new())
font:setCache(KOVAGlyphCache.new())
local style = KOVATextStyle.new()
style:setFont(font)
style:setSize(28)
style:setColor(1, 0.85, 0.4, 1)
local title = KOVATextBox.new()
title:setStyle(style)
title:setRect(-150, 100, 150, 180)
title:setAlignment(KOVATextBox.CENTER_JUSTIFY, KOVATextBox.CENTER_JUSTIFY)
title:setYFlip(true)
title:setString("Kova Quest")
layer:insertProp(title)

local square = KOVAGfxQuad2D.new()
square:setRect(-30, -30, 30, 30)
local emblem = KOVAProp.new()
emblem:setDeck(square)
emblem:setColor(0.94, 0.69, 0.19, 1)
layer:insertProp(emblem)
emblem:moveRot(0, 0, 360, 6)

local player = KOVAMoviePlayerIOS
local function playIntro()
	player.init("intro.webm")
	player.play()
	print("intro playing")
end

player.setControlStyle(player.CONTROL_DEFAULT)
player.setListener(player.MOVIE_PLAYER_COMPLETED, function()
	print("intro over: title screen")
end)

local keyboard = KOVAInputMgr.device.keyboard
if keyboard then
	keyboard:setCallback(function(key, down)
		if down and (key == string.byte("m") or key == string.byte("M")) then playIntro() end
	end)
end

playIntro()
