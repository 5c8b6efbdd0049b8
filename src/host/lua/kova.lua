-- kova.lua: the engine's own Lua library, built into the host and run at start-up before the
-- game's main.lua. It gives the engine classes their 2D names, keeps a stack of render
-- passes on the screen's frame buffer, and builds a screen-sized 2D layer in one call; the
-- functions join the engine's module table `kova`. Every piece checks that the engine
-- classes it builds on are there, so it runs on any build.

local kova = rawget(_G, "kova")
if type(kova) ~= "table" then
	kova = {}
	rawset(_G, "kova", kova)
end

----------------------------------------------------------------
-- 2D names of the engine classes. A name the game (or the engine) already uses stays.

--- Lua class: KOVALayer2D : KOVALayer
--- Area: Scene
--- The 2D name of KOVALayer: the same class table (KOVALayer2D.new() makes a KOVALayer).

--- Lua class: KOVAProp2D : KOVAProp
--- Area: Scene
--- The 2D name of KOVAProp: the same class table (KOVAProp2D.new() makes a KOVAProp).

--- Lua class: KOVATransform2D : KOVATransform
--- Area: Scene
--- The 2D name of KOVATransform: the same class table.

local aliases = {
	KOVALayer2D = "KOVALayer",
	KOVAProp2D = "KOVAProp",
	KOVATransform2D = "KOVATransform",
}

for alias, name in pairs(aliases) do
	local class = rawget(_G, name)
	if class ~= nil and rawget(_G, alias) == nil then
		rawset(_G, alias, class)
	end
end

-- The 2D camera: a camera made orthographic, with its near plane behind depth 0 where 2D
-- props lie (a new KOVACamera looks through a perspective with its near plane at 1, so props
-- at depth 0 are cut away). Everything else is the camera class's.
local Camera = rawget(_G, "KOVACamera")
if Camera ~= nil and rawget(_G, "KOVACamera2D") == nil then
	local Camera2D = setmetatable({}, { __index = Camera })
	--- Lua class: KOVACamera2D : KOVACamera
	--- Area: Scene
	--- The 2D camera: a table that lends KOVACamera's functions and whose new() makes a
	--- KOVACamera set orthographic with its near plane at -1, so props at depth 0 show.
	--- Made by: KOVACamera2D.new()
	--- Example:
	---     local camera = KOVACamera2D.new()
	---     layer:setCamera(camera)

	--- Lua: KOVACamera2D.new() -> camera: KOVACamera
	--- A new KOVACamera, orthographic, with its near plane at -1.
	--- Return: camera: a new orthographic KOVACamera with its near plane at -1
	function Camera2D.new()
		local camera = Camera.new()
		camera:setOrtho(true)
		camera:setNearPlane(-1)
		return camera
	end
	rawset(_G, "KOVACamera2D", Camera2D)
end

----------------------------------------------------------------
-- Key names: KOVAKeyboard.KEY_LEFT and the rest are the codes the "keyboard" sensor reports for
-- keys (KOVAInputMgr.device.keyboard:keyIsDown(KOVAKeyboard.KEY_LEFT)). Character keys are
-- their lower-case character ("a", string.byte("a")); the host hands over the codes of the
-- named keys as "kova.keys": arrows, HOME, END, PAGE_UP, PAGE_DOWN, INSERT, DELETE, ESCAPE,
-- F1-F12, BACKSPACE, TAB, RETURN, SPACE, SHIFT, CONTROL, ALT. A name already set stays.

--- Lua module: KOVAKeyboard
--- Area: Input
--- The key codes of the "keyboard" sensor by name, copied from kova.keys (see it for the
--- codes): KOVAInputMgr.device.keyboard:keyIsDown(KOVAKeyboard.KEY_LEFT).
--- Constants: KEY_BACKSPACE, KEY_TAB, KEY_RETURN, KEY_ESCAPE, KEY_SPACE, KEY_DELETE: the editing keys
--- Constants: KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12: the function keys
--- Constants: KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_HOME, KEY_END, KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_INSERT: the arrows and moving keys
--- Constants: KEY_SHIFT, KEY_CONTROL, KEY_ALT: the modifier keys, left or right

do
	local ok, keys = pcall(require, "kova.keys")
	if ok and type(keys) == "table" then
		local names = rawget(_G, "KOVAKeyboard")
		if type(names) ~= "table" then
			names = {}
			rawset(_G, "KOVAKeyboard", names)
		end
		for name, code in pairs(keys) do
			if names[name] == nil then
				names[name] = code
			end
		end
	end
end

----------------------------------------------------------------
-- Render passes: what the screen draws, bottom first. Every change hands the screen's
-- frame buffer a fresh copy of the stack as its render table.

local passes = {}

local function copyPasses()
	local copy = {}
	for i = 1, #passes do
		copy[i] = passes[i]
	end
	return copy
end

local function applyPasses()
	local device = rawget(_G, "KOVAGfxDevice")
	local frameBuffer = device and device.getFrameBuffer()
	if frameBuffer then
		frameBuffer:setRenderTable(#passes > 0 and copyPasses() or nil)
	end
end

--- Lua: kova.pushRenderPass(pass: any) -> pass: any
--- Puts a renderable (a layer, a table of renderables...) on top of the screen's stack of
--- render passes and returns it; nil raises "pushRenderPass: a render pass is needed".
--- Param: pass: the renderable to draw last (on top); nil raises an error
--- Return: pass: the same renderable, passed through
function kova.pushRenderPass(pass)
	if pass == nil then
		error("pushRenderPass: a render pass is needed", 2)
	end
	passes[#passes + 1] = pass
	applyPasses()
	return pass
end

--- Lua: kova.popRenderPass() -> pass: any
--- Takes the top pass off the stack and returns it (nil when the stack is empty).
--- Return: pass: the pass taken off; nil when the stack was empty
function kova.popRenderPass()
	local pass = table.remove(passes)
	applyPasses()
	return pass
end

--- Lua: kova.removeRenderPass(pass: any) -> removed: boolean
--- Takes every occurrence of a pass off the stack; returns whether there was one.
--- Param: pass: the renderable to take off, every occurrence of it
--- Return: removed: true when at least one was on the stack
function kova.removeRenderPass(pass)
	local removed = false
	for i = #passes, 1, -1 do
		if passes[i] == pass then
			table.remove(passes, i)
			removed = true
		end
	end
	applyPasses()
	return removed
end

--- Lua: kova.clearRenderPasses() -> nil
--- Empties the stack: the screen draws nothing but its clear colour.
function kova.clearRenderPasses()
	passes = {}
	applyPasses()
end

--- Lua: kova.getRenderPasses() -> passes: table
--- A copy of the stack, bottom first.
--- Return: passes: a new array of the passes, bottom first
function kova.getRenderPasses()
	return copyPasses()
end

----------------------------------------------------------------
-- The screen layer: a 2D layer whose viewport covers the screen with one world unit per
-- pixel (the origin in the middle, y up) and whose props live in a partition of its own.

kova.ScreenLayer = {}

--- Lua module: kova.ScreenLayer
--- Area: Scene
--- Makes the usual 2D layer in one call: a layer whose viewport covers the screen with one
--- world unit per pixel (origin in the middle, y up) and whose props live in a partition of
--- its own.
--- Example:
---     local layer = kova.ScreenLayer.new()
---     kova.pushRenderPass(layer)
---     layer:insertProp(prop)

--- Lua: kova.ScreenLayer.new([width: number, height: number]) -> layer: KOVALayer, viewport: KOVAViewport
--- A new layer and its viewport, width by height pixels (the screen's size by default, read
--- from KOVAEnvironment; 320 by 480 without one). On a build without layers it raises
--- "ScreenLayer.new: this engine has no layers".
--- Param: width: the viewport's width in pixels; absent means the screen's (320 without an environment)
--- Param: height: the viewport's height in pixels; absent means the screen's (480 without an environment)
--- Return: layer: the new layer, with its viewport and a partition set
--- Return: viewport: the new viewport covering width by height pixels
function kova.ScreenLayer.new(width, height)
	local Layer, Viewport, Partition = rawget(_G, "KOVALayer"), rawget(_G, "KOVAViewport"), rawget(_G, "KOVAPartition")
	if not (Layer and Viewport and Partition) then
		error("ScreenLayer.new: this engine has no layers", 2)
	end
	local env = rawget(_G, "KOVAEnvironment")
	width = width or (env and env.horizontalResolution) or 320
	height = height or (env and env.verticalResolution) or 480
	local viewport = Viewport.new()
	viewport:setSize(width, height)
	viewport:setScale(width, height)
	local layer = Layer.new()
	layer:setViewport(viewport)
	layer:setPartition(Partition.new())
	return layer, viewport
end

return kova
