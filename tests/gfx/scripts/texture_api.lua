-- texture_api.lua: the texture classes as scripts see them: constants, loading from images,
-- data buffers, streams and files, the default texture, multi-textures, texture lists, image
-- textures and frame-buffer textures, and drawTexture with sources of every kind.
local T = require("kovatest")

local function size(object) return T.pack(object:getSize()) end

-- Constants, shared by every texture class.
for _, class in ipairs({ KOVATexture, KOVAImageTexture, KOVAFrameBufferTexture }) do
	T.check(class.GL_LINEAR == 9729 and class.GL_NEAREST == 9728, "filters")
	T.check(class.GL_LINEAR_MIPMAP_LINEAR == 9987 and class.GL_NEAREST_MIPMAP_NEAREST == 9984, "mipmap filters")
	T.check(class.GL_RGBA8 == 32856 and class.GL_RGBA4 == 32854 and class.GL_RGB5_A1 == 32855, "colour formats")
	T.check(class.GL_DEPTH_COMPONENT16 == 33189 and class.GL_STENCIL_INDEX8 == 36168, "depth and stencil formats")
end
T.check(KOVAImageTexture.POW_TWO == 1 and KOVAImageTexture.EVENT_LOAD_END == 1, "the image's constants too")

-- A picture on disk and in a buffer.
local path = os.tmpname()
local picture = KOVAImage.new()
picture:init(4, 2)
picture:fillRect(0, 0, 4, 2, 1, 0, 0, 1)
picture:writePNG(path)
local buffer = KOVADataBuffer.new()
buffer:load(path)

-- Loading from each source sets the size; anything else changes nothing.
do
	local texture = KOVATexture.new()
	T.results(size(texture), T.pack(0, 0), "empty")
	texture:load(picture)
	T.results(size(texture), T.pack(4, 2), "from an image")
	texture:load({})
	T.results(size(texture), T.pack(4, 2), "a table is no source")
	texture:release()
	T.results(size(texture), T.pack(0, 0), "released")
	texture:load(buffer, 13)
	T.results(size(texture), T.pack(4, 2), "from a buffer")
	texture:load(path, 12, "named")
	T.results(size(texture), T.pack(4, 2), "from a file")
	local file = KOVAFileStream.new()
	file:open(path)
	texture:load(file)
	T.results(size(texture), T.pack(4, 2), "from a stream")
	file:close()
	texture:setFilter(KOVATexture.GL_LINEAR_MIPMAP_LINEAR)
	texture:setWrap(true)
	texture:load(path .. ".missing")
	T.results(size(texture), T.pack(0, 0), "a missing file empties it")
	local fresh = KOVATexture.new()
	fresh:load(path .. ".missing")
	T.results(size(fresh), T.pack(0, 0), "a new one stays empty")
end

-- A source that gives no picture gives nothing back, with its log line. A setter that makes a
-- texture of it changes nothing (these once made a 0 x 0 texture that took the place of the one
-- set, and of the default); a texture's own load drops the old picture first and stays empty.
do
	local function logged(fn)
		local logPath = os.tmpname()
		KOVALogMgr.openFile(logPath)
		local results = T.pack(fn())
		KOVALogMgr.closeFile()
		local f = assert(io.open(logPath, "r"))
		local text = f:read("*a")
		f:close()
		os.remove(logPath)
		return results, text
	end
	local junkPath = os.tmpname()
	local f = assert(io.open(junkPath, "wb"))
	f:write("not a picture at all")
	f:close()
	local junkBuffer = KOVADataBuffer.new()
	junkBuffer:setString("\137PNG but no more")
	local junkStream = KOVAMemStream.new()
	junkStream:open()
	junkStream:write("junk")
	junkStream:seek(0)
	local sources = {
		{ "a missing file", path .. ".missing", "File not found" },
		{ "a file that is no image", junkPath, "holds no image" },
		{ "a data buffer of junk", junkBuffer, "holds no image" },
		{ "a stream of junk", junkStream, "holds no image" },
		{ "an empty image", KOVAImage.new(), "holds no image" },
	}
	local good = KOVATexture.new()
	good:load(picture)
	local prop, deck = KOVAProp.new(), KOVAGfxQuad2D.new()
	prop:setTexture(good)
	deck:setTexture(good)
	T.check(KOVAGfxDevice.setDefaultTexture(good) == good, "the default")
	local setters = {
		{ "prop:setTexture", function(source) return prop:setTexture(source) end },
		{ "deck:setTexture", function(source) return deck:setTexture(source) end },
		{ "setDefaultTexture", function(source) return KOVAGfxDevice.setDefaultTexture(source) end },
		{ "texture:load", function(source) return KOVATexture.new():load(source) end },
	}
	-- A loaded picture whose size differs from every source's.
	local old = KOVAImage.new()
	old:init(100, 60)
	local reloaded = KOVATexture.new()
	for _, source in ipairs(sources) do
		for _, setter in ipairs(setters) do
			local what = setter[1] .. " with " .. source[1]
			local results, text = logged(function() return setter[2](source[2]) end)
			T.check(results.n == 0, what .. ": nothing back")
			T.check(text:find(source[3], 1, true) ~= nil, what .. ": logged (" .. text .. ")")
		end
		T.check(junkStream:getCursor() == 0, source[1] .. ": a stream gets its cursor back")
		-- A failed load over a loaded 100 x 60 texture leaves it empty; it kept the old picture.
		reloaded:load(old)
		T.results(size(reloaded), T.pack(100, 60), source[1] .. ": loaded first")
		local _, text = logged(function() return reloaded:load(source[2]) end)
		T.check(text:find(source[3], 1, true) ~= nil, "texture:load with " .. source[1] .. ": logged (" .. text .. ")")
		T.results(size(reloaded), T.pack(0, 0), "texture:load with " .. source[1] .. ": the old picture went")
	end
	T.check(prop:setTexture(good) == good and deck:setTexture(good) == good, "still settable")
	T.check(KOVAGfxDevice.setDefaultTexture(good) == good, "the default stayed")
	T.results(size(good), T.pack(4, 2), "the loaded texture stayed")
	-- Nothing at all still clears, as before.
	T.check(T.pack(deck:setTexture()).n == 0 and T.pack(deck:setTexture(good)).n == 1, "deck: nil clears")
	T.check(T.pack(KOVAGfxDevice.setDefaultTexture()).n == 0, "default: nil clears")
	os.remove(junkPath)
end

-- The default texture: a texture, or a source to load one from; nothing clears it.
do
	local texture = KOVATexture.new()
	texture:load(picture)
	T.check(KOVAGfxDevice.setDefaultTexture(texture) == texture, "a texture is used as it is")
	local loaded = KOVAGfxDevice.setDefaultTexture(path)
	T.check(loaded ~= texture and loaded:getClassName() == "KOVATexture", "a file is loaded")
	T.results(size(loaded), T.pack(4, 2), "the loaded default")
	T.check(T.pack(KOVAGfxDevice.setDefaultTexture()).n == 0, "cleared")
end

-- Multi-textures and lists take textures by 1-based slot.
do
	local a, b = KOVATexture.new(), KOVATexture.new()
	local multi = KOVAMultiTexture.new()
	multi:reserve(2)
	multi:setTexture(0, a)
	multi:setTexture(1, a)
	multi:setTexture(2, b)
	multi:setTexture(2, nil)
	multi:setTexture(1, KOVAImage.new())  -- logged: not a texture; the slot is emptied
	multi:reserve()
	local list = KOVATextureList.new()
	list:reserve(2)
	list:setTexture(1, a)
	list:setTextureMulti(2, multi)
	list:setActiveIndex(2)
	list:setActiveIndex(-2147483648)  -- regression: the lowest int minus one overflowed
	list:reserve(0)
end

-- An image texture answers as an image and takes invalidations.
do
	local texture = KOVAImageTexture.new()
	texture:init(8, 4)
	T.results(size(texture), T.pack(8, 4), "the image's size")
	texture:fillRect(0, 0, 2, 2, 0, 1, 0, 1)
	texture:invalidate(0, 0, 2, 2)
	texture:invalidate()
	texture:setFilter(KOVATexture.GL_NEAREST)
	T.check(texture:getColor32(1, 1) == 0xFF00FF00, "drawn pixels")
end

-- A frame-buffer texture takes its size from init.
if KOVAGfxDevice.isFramebufferSupported() then
	local target = KOVAFrameBufferTexture.new()
	target:init(64, 32)
	T.results(size(target), T.pack(64, 32), "frame-buffer texture size")
	target:setRenderTable({})
	T.check(target:getRenderTable() ~= nil, "a frame buffer's methods")
	target:release()
	T.results(size(target), T.pack(0, 0), "released")
end

-- drawTexture takes textures and sources alike.
KOVADraw.drawTexture(0, 0, 1, 1, path)
KOVADraw.drawTexture(0, 0, 1, 1, picture)
KOVADraw.drawTexture(0, 0, 1, 1, buffer)
KOVADraw.drawTexture(0, 0, 1, 1, KOVAMultiTexture.new())
KOVADraw.drawTexture(0, 0, 1, 1, {})

os.remove(path)
T.done()
