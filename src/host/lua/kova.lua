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
	--- KOVACamera2D.new() -> camera   (a KOVACamera, orthographic, near plane -1)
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

--- Puts a renderable (a layer, a table of renderables...) on top of the stack; returns it.
function kova.pushRenderPass(pass)
	if pass == nil then
		error("pushRenderPass: a render pass is needed", 2)
	end
	passes[#passes + 1] = pass
	applyPasses()
	return pass
end

--- Takes the top pass off the stack; returns it (nil when the stack is empty).
function kova.popRenderPass()
	local pass = table.remove(passes)
	applyPasses()
	return pass
end

--- Takes every occurrence of a pass off the stack; returns whether there was one.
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

--- Empties the stack: the screen draws nothing but its clear colour.
function kova.clearRenderPasses()
	passes = {}
	applyPasses()
end

--- A copy of the stack, bottom first.
function kova.getRenderPasses()
	return copyPasses()
end

----------------------------------------------------------------
-- The screen layer: a 2D layer whose viewport covers the screen with one world unit per
-- pixel (the origin in the middle, y up) and whose props live in a partition of its own.

kova.ScreenLayer = {}

--- kova.ScreenLayer.new([width, height]) -> layer, viewport   (the screen's size by default)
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
