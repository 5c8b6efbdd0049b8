-- physics: a hundred boxes and balls fall into a Box2D world and pile up on the ground.
-- Each body carries a sprite (a prop parented to the body), the ground counts the contacts
-- that begin on it, and a tap on the screen (or the D key) shows the world's debug view.

local WIDTH, HEIGHT = 320, 480

-- The scene: one layer filling the window. One world unit is one pixel, (0, 0) is the
-- centre and y points up.
local viewport = KOVAViewport.new()
viewport:setSize(WIDTH, HEIGHT)
viewport:setScale(WIDTH, HEIGHT)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.16, 0.18, 0.24, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

-- Sprites drawn by the engine into images: a crate and a ball, 32 x 32 pixels each.
local function crateTexture()
	local image = KOVAImage.new()
	image:init(32, 32)
	image:fillRect(0, 0, 32, 32, 0.45, 0.28, 0.12, 1)
	image:fillRect(3, 3, 29, 29, 0.8, 0.55, 0.25, 1)
	image:fillRect(3, 14, 29, 18, 0.45, 0.28, 0.12, 1)
	return image
end
local function ballTexture()
	local image = KOVAImage.new()
	image:init(32, 32)
	image:fillCircle(16, 16, 15, 0.15, 0.35, 0.8, 1)
	image:fillCircle(16, 16, 12, 0.3, 0.6, 1, 1)
	image:fillCircle(11, 11, 4, 0.85, 0.95, 1, 1)
	return image
end

local SIZE = 16 -- a body's width in pixels
local crate = KOVAGfxQuad2D.new()
crate:setTexture(crateTexture())
crate:setRect(-SIZE / 2, -SIZE / 2, SIZE / 2, SIZE / 2)
local ball = KOVAGfxQuad2D.new()
ball:setTexture(ballTexture())
ball:setRect(-SIZE / 2, -SIZE / 2, SIZE / 2, SIZE / 2)

-- The world works in metres: 32 pixels make one metre, so gravity is given in pixels per
-- second squared. Box2D angles are degrees in scripts (Chipmunk's are radians).
local world = KOVABox2DWorld.new()
world:setUnitsToMeters(1 / 32)
world:setGravity(0, -10 * 32)
-- A layer draws a world's debug view under its props, so the sprites would hide it: the view
-- gets a layer of its own, drawn after the scene's, with no props and the same viewport.
local debugLayer = KOVALayer.new()
debugLayer:setViewport(viewport)
debugLayer:setBox2DWorld(world) -- drawn when its debug lines are on
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer, debugLayer })

-- The ground and two walls: one static body with three boxes.
local ground = world:addBody(KOVABox2DBody.STATIC)
local floor = ground:addRect(-WIDTH / 2, -HEIGHT / 2, WIDTH / 2, -HEIGHT / 2 + 24)
ground:addRect(-WIDTH / 2, -HEIGHT / 2, -WIDTH / 2 + 8, HEIGHT / 2)
ground:addRect(WIDTH / 2 - 8, -HEIGHT / 2, WIDTH / 2, HEIGHT / 2)
local floorSprite = KOVAGfxQuad2D.new()
floorSprite:setRect(-WIDTH / 2, -HEIGHT / 2, WIDTH / 2, -HEIGHT / 2 + 24)
floorSprite:setTexture(crateTexture())
local floorProp = KOVAProp.new()
floorProp:setDeck(floorSprite)
layer:insertProp(floorProp)

-- A hundred bodies in ten rows, boxes and balls taking turns. Each sprite follows its body
-- by being parented to it.
for i = 0, 99 do
	local column, row = i % 10, math.floor(i / 10)
	local x = -135 + column * 30 + (row % 2) * 8
	local y = -40 + row * 26
	local body = world:addBody(KOVABox2DBody.DYNAMIC, x, y)
	local isBall = (column + row) % 2 == 0
	local fixture
	if isBall then
		fixture = body:addCircle(0, 0, SIZE / 2)
	else
		fixture = body:addRect(-SIZE / 2, -SIZE / 2, SIZE / 2, SIZE / 2)
	end
	fixture:setDensity(1)
	fixture:setFriction(0.4)
	fixture:setRestitution(isBall and 0.4 or 0.1)
	body:resetMassData()

	local sprite = KOVAProp.new()
	sprite:setDeck(isBall and ball or crate)
	sprite:setParent(body)
	layer:insertProp(sprite)
end

-- A collision handler on the floor counts the contacts that begin on it.
local contacts = 0
floor:setCollisionHandler(function(phase, fixture, other, arbiter)
	contacts = contacts + 1
end, KOVABox2DArbiter.BEGIN)

-- The HUD: a text box in the system font (DejaVu Sans). A font draws its glyphs into a glyph
-- cache, which it needs before it shows anything. Text boxes lay out downwards, so in a layer
-- whose y points up they need setYFlip(true).
local font = KOVAFont.new()
font:setReader(KOVASCFontReader.new())
font:setCache(KOVAGlyphCache.new())
local style = KOVATextStyle.new()
style:setFont(font)
style:setSize(14)
local hud = KOVATextBox.new()
hud:setStyle(style)
hud:setRect(-150, 190, 150, 232)
hud:setYFlip(true)
layer:insertProp(hud)
local function showCount()
	hud:setString(string.format("floor contacts: %d\ntap or press D: debug view", contacts))
end
showCount()

-- Input: a touch going down, or the D key, toggles the debug view.
local debugView = false
local function toggleDebugView()
	debugView = not debugView
	debugLayer:showDebugLines(debugView)
	print("debug view " .. (debugView and "on" or "off"))
end
KOVAInputMgr.device.touch:setCallback(function(eventType)
	if eventType == KOVATouchSensor.TOUCH_DOWN then toggleDebugView() end
end)
if KOVAInputMgr.device.keyboard then
	KOVAInputMgr.device.keyboard:setCallback(function(key, down)
		if down and key == string.byte("d") then toggleDebugView() end
	end)
end

-- Run the world and refresh the count every frame.
world:start()
local timer = KOVATimer.new()
timer:setSpan(1 / 60)
timer:setMode(KOVATimer.LOOP)
timer:setListener(KOVATimer.EVENT_TIMER_LOOP, showCount)
timer:start()
