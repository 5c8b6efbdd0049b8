-- callbacks_let_go.lua: the scene's callbacks delete, stop, empty, restart, detach or rebind
-- the object that calls them and its owner from inside the call: a spooling text box's stop
-- listener, a script deck's rectangle and draw callbacks (from a prop's update and from
-- drawing), the frame buffer's grab callback and an image's load-end listener. Run under
-- the sanitizer build, where a read of a freed object stops the run.
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)

local T = require("kovatest")
local check = T.check

local function noop() end

local width = KOVAEnvironment.horizontalResolution or 320
local height = KOVAEnvironment.verticalResolution or 480
local viewport = KOVAViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)
local frameBuffer = KOVAGfxDevice.getFrameBuffer()

local function newLayer()
	local layer = KOVALayer.new()
	layer:setViewport(viewport)
	return layer
end

-- The steps run one after another in one case: they share the frame buffer's render table.
local steps = {}

-- Drops what a case made and collects while the sanitizer watches.
local function settle()
	collectgarbage("collect")
	collectgarbage("collect")
end

steps[#steps + 1] = { "a text box's stop listener, while it spools and when stopped", function()
	local image = KOVAImage.new()
	image:init(16, 16)
	local page = KOVATexture.new()
	page:load(image)
	local font = KOVAFont.new()
	font:loadFromBMFont("fixed.fnt", [[
info face="Fixed" size=10
common lineHeight=12 base=10 scaleW=16 scaleH=16 pages=1
page id=0 file="none.png"
char id=65 x=0 y=0 width=8 height=10 xoffset=1 yoffset=0 xadvance=10 page=0
]], { page })
	local style = KOVATextStyle.new()
	style:setFont(font)
	style:setSize(10)
	local hows = {
		delete = function(box) kova.deleteLuaData(box) end,
		deleteLayer = function(_, layer) kova.deleteLuaData(layer) end,
		stop = function(box) box:stop() end,
		respool = function(box) box:setString("AAAA") box:spool() end,
		empty = function(box) box:setString("") box:setStyle(nil) end,
		detach = function(box, layer) layer:removeProp(box) end,
		clearLayer = function(_, layer) layer:clear() end,
		rebind = function(box) box:setListener(KOVAAction.EVENT_STOP, noop) end,
		collect = function() collectgarbage("collect") end,
	}
	local kept = {}
	for _, stopBy in ipairs({ "end", "stop" }) do
		for name, how in pairs(hows) do
			local layer = newLayer()
			local box = KOVATextBox.new()
			box:setStyle(style)
			box:setRect(0, 0, 100, 100)
			box:setString("AAAA AAAA AAAA")
			box:setSpeed(stopBy == "end" and 1000 or 1)
			layer:insertProp(box)
			local calls = 0
			box:setListener(KOVAAction.EVENT_STOP, function(b)
				calls = calls + 1
				if calls == 1 then how(b, layer) end
			end)
			box:spool()
			kept[#kept + 1] = { box = box, layer = layer, stopBy = stopBy, name = name }
		end
	end
	frameBuffer:setRenderTable((function()
		local layers = {}
		for i, k in ipairs(kept) do layers[i] = k.layer end
		return layers
	end)())
	T.wait(3)
	for _, k in ipairs(kept) do
		if k.stopBy == "stop" then k.box:stop() end
	end
	T.wait(2)
	frameBuffer:setRenderTable(nil)
	kept = nil
	settle()
end }

steps[#steps + 1] = { "a script deck's callbacks, from a prop's update and from drawing", function()
	local hows = {
		deleteDeck = function(deck) kova.deleteLuaData(deck) end,
		deleteProp = function(_, prop) kova.deleteLuaData(prop) end,
		unsetDeck = function(_, prop, refs) prop:setDeck(nil) refs.deck = nil collectgarbage("collect") end,
		removeProp = function(_, prop, refs) refs.layer:removeProp(prop) refs.prop = nil collectgarbage("collect") end,
		clearLayer = function(_, _, refs) refs.layer:clear() collectgarbage("collect") end,
		rebind = function(deck)
			deck:setDrawCallback(noop)
			deck:setRectCallback(function() return 0, 0, 1, 1 end)
			deck:setTotalRectCallback(function() return 0, 0, 1, 1 end)
		end,
		reindex = function(_, prop) prop:setIndex(2) prop:forceUpdate() end,
	}
	local kept = {}
	local layers = {}
	for _, during in ipairs({ "rect", "draw" }) do
		for name, how in pairs(hows) do
			local refs = { layer = newLayer(), deck = KOVAScriptDeck.new(), prop = KOVAProp.new() }
			local calls = 0
			local function act()
				calls = calls + 1
				if calls == 1 and refs.deck and refs.prop then how(refs.deck, refs.prop, refs) end
				return -10, -10, 10, 10
			end
			if during == "rect" then
				refs.deck:setRectCallback(act)
			else
				refs.deck:setRect(-10, -10, 10, 10)
				refs.deck:setDrawCallback(act)
			end
			refs.prop:setDeck(refs.deck)
			refs.prop:setIndex(1)
			refs.layer:insertProp(refs.prop)
			layers[#layers + 1] = refs.layer
			if during ~= "draw" then refs.prop:forceUpdate() end
			refs.calls = function() return calls end
			kept[#kept + 1] = refs
		end
	end
	settle()
	frameBuffer:setRenderTable(layers)
	T.wait(3)
	for _, refs in ipairs(kept) do check(refs.calls() > 0, "every callback ran") end
	frameBuffer:setRenderTable(nil)
	kept, layers = nil, nil
	settle()
end }

steps[#steps + 1] = { "the frame buffer's grab callback", function()
	local layer = newLayer()
	frameBuffer:setRenderTable({ layer })
	for _, how in ipairs({ "again", "deleteImage", "renderTable", "collect" }) do
		local image = KOVAImage.new()
		local grabbed = false
		frameBuffer:grabNextFrame(image, function()
			grabbed = true
			if how == "again" then frameBuffer:grabNextFrame(KOVAImage.new(), noop)
			elseif how == "deleteImage" then kova.deleteLuaData(image)
			elseif how == "renderTable" then frameBuffer:setRenderTable(nil)
			else image = nil collectgarbage("collect") end
		end)
		image = nil
		T.wait(function() return grabbed end, "the grab of " .. how)
		frameBuffer:setRenderTable({ layer })
		T.wait(1)
	end
	frameBuffer:setRenderTable(nil)
	settle()
end }

steps[#steps + 1] = { "an image's load-end listener", function()
	local path = os.tmpname() .. ".png"
	local source = KOVAImage.new()
	source:init(8, 8)
	source:writePNG(path)
	local hows = {
		delete = function(image) kova.deleteLuaData(image) end,
		reload = function(image) image:loadAsync(path) end,
		load = function(image) image:load(path) end,
		rebind = function(image) image:setListener(KOVAImage.EVENT_LOAD_END, noop) end,
		collect = function() collectgarbage("collect") end,
	}
	local pending = 0
	for _, how in pairs(hows) do
		local image = KOVAImage.new()
		pending = pending + 1
		local calls = 0
		image:setListener(KOVAImage.EVENT_LOAD_END, function(i)
			calls = calls + 1
			if calls > 1 then return end
			pending = pending - 1
			how(i)
		end)
		image:loadAsync(path)
	end
	T.waitForThread(function() collectgarbage("collect") return pending == 0 end, "the loads")
	T.wait(2)
	os.remove(path)
	settle()
end }

T.case("each step in turn", function()
	for _, step in ipairs(steps) do
		local ok, err = pcall(step[2])
		check(ok, step[1] .. ": " .. tostring(err))
	end
end)

T.done()
