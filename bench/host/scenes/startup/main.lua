-- Start-up: a minimal game, one sprite and one line of text (DejaVu Sans at 11 pixels) in a
-- 1280 x 720 window. At its second step (after the first frame is presented) it prints FIRST,
-- and it ends at the next one, once the second frame is shown: time the whole process. It
-- does not use the harness (it times nothing itself).
local W, H = 1280, 720
KOVASim.openWindow("perf-breadth", W, H)
local viewport = KOVAViewport.new()
viewport:setSize(W, H)
viewport:setScale(W, -H)
viewport:setOffset(-1, 1)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.1, 0.1, 0.15, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

local deck = KOVAGfxQuad2D.new()
deck:setTexture("sprite1.png")
deck:setRect(-16, -16, 16, 16)
deck:setUVRect(0, 0, 1, 1)
local sprite = KOVAProp.new()
sprite:setDeck(deck)
sprite:setLoc(640, 360)
layer:insertProp(sprite)

local font = KOVAFont.new()
font:load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
local style = KOVATextStyle.new()
style:setFont(font)
style:setSize(11)
local label = KOVATextBox.new()
label:setStyle(style)
label:setRect(440, 310, 840, 330)
label:setString("Hello from a minimal game")
layer:insertProp(label)

local step = 0
KOVACoroutine.new():run(function()
	while true do
		step = step + 1
		if step == 2 then
			print("FIRST")
			io.stdout:flush()
		elseif step == 3 then
			os.exit(0)
		end
		coroutine.yield()
	end
end)
