-- physics-chipmunk: the physics sample's scene on Chipmunk. A hundred boxes and balls fall
-- into a space and pile up on the ground; each body carries a sprite, a collision handler
-- counts the contacts that begin on the floor, and a tap (or the D key) shows the debug view.

local WIDTH, HEIGHT = 320, 480

-- The scene: one layer filling the window, one world unit a pixel, (0, 0) at the centre, y up.
local viewport = KOVAViewport.new()
viewport:setSize(WIDTH, HEIGHT)
viewport:setScale(WIDTH, HEIGHT)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0.16, 0.22, 0.2, 1)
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
	image:fillCircle(16, 16, 15, 0.6, 0.15, 0.3, 1)
	image:fillCircle(16, 16, 12, 0.95, 0.35, 0.5, 1)
	image:fillCircle(11, 11, 4, 1, 0.85, 0.9, 1)
	return image
end

local SIZE = 16
local crate = KOVAGfxQuad2D.new()
crate:setTexture(crateTexture())
crate:setRect(-SIZE / 2, -SIZE / 2, SIZE / 2, SIZE / 2)
local ball = KOVAGfxQuad2D.new()
ball:setTexture(ballTexture())
ball:setRect(-SIZE / 2, -SIZE / 2, SIZE / 2, SIZE / 2)

-- Chipmunk has no units: gravity is in pixels per second squared here, and its angles are
-- radians (Box2D's are degrees in scripts).
local space = KOVACpSpace.new()
space:setGravity(0, -320)
space:setIterations(10)
-- A layer draws a space's debug view under its props, so the sprites would hide it: the view
-- gets a layer of its own, drawn after the scene's, with no props and the same viewport.
local debugLayer = KOVALayer.new()
debugLayer:setViewport(viewport)
debugLayer:setCpSpace(space) -- drawn when its debug lines are on
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer, debugLayer })

-- Shapes carry a collision type; the handler below is called for floor (1) and body (2) pairs.
local FLOOR, BODY = 1, 2
local static = space:getStaticBody()
local function wall(x1, y1, x2, y2, kind)
	local shape = static:addRect(x1, y1, x2, y2)
	shape:setFriction(0.6)
	shape:setType(kind)
	space:insertPrim(shape)
end
wall(-WIDTH / 2, -HEIGHT / 2, WIDTH / 2, -HEIGHT / 2 + 24, FLOOR)
wall(-WIDTH / 2, -HEIGHT / 2, -WIDTH / 2 + 8, HEIGHT / 2, 0)
wall(WIDTH / 2 - 8, -HEIGHT / 2, WIDTH / 2, HEIGHT / 2, 0)
local floorSprite = KOVAGfxQuad2D.new()
floorSprite:setRect(-WIDTH / 2, -HEIGHT / 2, WIDTH / 2, -HEIGHT / 2 + 24)
floorSprite:setTexture(crateTexture())
local floorProp = KOVAProp.new()
floorProp:setDeck(floorSprite)
layer:insertProp(floorProp)

-- A hundred bodies in ten rows, boxes and balls taking turns; a body is a transform, so its
-- sprite is parented to it.
local MASS = 1
for i = 0, 99 do
	local column, row = i % 10, math.floor(i / 10)
	local isBall = (column + row) % 2 == 0
	local body, shape
	if isBall then
		body = KOVACpBody.new(MASS, KOVACpShape.momentForCircle(MASS, SIZE / 2))
		shape = body:addCircle(SIZE / 2)
		shape:setElasticity(0.4)
	else
		body = KOVACpBody.new(MASS, KOVACpShape.momentForRect(MASS, -SIZE / 2, -SIZE / 2, SIZE / 2, SIZE / 2))
		shape = body:addRect(-SIZE / 2, -SIZE / 2, SIZE / 2, SIZE / 2)
		shape:setElasticity(0.1)
	end
	body:setPos(-135 + column * 30 + (row % 2) * 8, -40 + row * 26)
	shape:setFriction(0.6)
	shape:setType(BODY)
	space:insertPrim(body)
	space:insertPrim(shape)

	local sprite = KOVAProp.new()
	sprite:setDeck(isBall and ball or crate)
	sprite:setParent(body)
	layer:insertProp(sprite)
end

-- The collision handler counts the contacts that begin between the floor and a body.
local contacts = 0
space:setCollisionHandler(FLOOR, BODY, KOVACpSpace.BEGIN, function(phase, a, b, arbiter)
	contacts = contacts + 1
end)

-- The HUD: a text box in the system font (DejaVu Sans); the font needs a glyph cache, and a
-- text box in a layer whose y points up needs setYFlip(true).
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

-- The space steps as an action; a timer refreshes the count every frame.
space:start()
local timer = KOVATimer.new()
timer:setSpan(1 / 60)
timer:setMode(KOVATimer.LOOP)
timer:setListener(KOVATimer.EVENT_TIMER_LOOP, showCount)
timer:start()
