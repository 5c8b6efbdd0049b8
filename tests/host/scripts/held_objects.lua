-- held_objects.lua: an object another one holds keeps its userdata, and the fields a script
-- stored on it, for as long as its holder lives, whatever else lets go of it; once the holder
-- is collected, the held object can be collected too. One case per holder: make() builds the
-- holder and the held object inside a function and returns holder, held and, where the
-- engine hands the held object back, get(holder) that asks for it. release(holder, weak)
-- lets go of a holder that collecting alone does not end; a holder that lives as long as the
-- context (forever) is only checked to keep what it holds.
local T = require("kovatest")

local cases = {
	-- Chipmunk
	{ "constraint's body A", function()
		local a, b = KOVACpBody.new(), KOVACpBody.new()
		local shape = a:addCircle(1)
		return KOVACpConstraint.newPinJoint(a, b, 0, 0, 1, 0), a, function() return shape:getBody() end
	end },
	{ "constraint's body B", function()
		local a, b = KOVACpBody.new(), KOVACpBody.new()
		local shape = b:addCircle(1)
		return KOVACpConstraint.newSimpleMotor(a, b, 2), b, function() return shape:getBody() end
	end },
	{ "space's body", function()
		local space, body = KOVACpSpace.new(), KOVACpBody.new()
		local shape = body:addCircle(1)
		space:insertPrim(body)
		return space, body, function() return shape:getBody() end
	end },
	{ "space's shape", function()
		local space, body = KOVACpSpace.new(), KOVACpBody.newStatic()
		local shape = body:addCircle(5)
		space:insertPrim(shape)
		space:rehashStatic()
		return space, shape, function(s) return s:shapeForPoint(0, 0) end
	end },
	{ "space's constraint", function()
		local space, a, b = KOVACpSpace.new(), KOVACpBody.new(), KOVACpBody.new()
		space:insertPrim(a)
		space:insertPrim(b)
		local joint = KOVACpConstraint.newPinJoint(a, b, 0, 0, 1, 0)
		space:insertPrim(joint)
		return space, joint
	end },
	{ "space's static body", function()
		local space = KOVACpSpace.new()
		return space, space:getStaticBody(), function(s) return s:getStaticBody() end
	end },
	{ "body's shape", function()
		local body = KOVACpBody.new()
		return body, body:addRect(0, 0, 1, 1)
	end },
	-- Box2D
	{ "world's body", function()
		local world = KOVABox2DWorld.new()
		local body = world:addBody(KOVABox2DBody.DYNAMIC)
		local fixture = body:addCircle(0, 0, 1)
		return world, body, function() return fixture:getBody() end
	end },
	{ "world's joint", function()
		local world = KOVABox2DWorld.new()
		return world, world:addRevoluteJoint(world:addBody(KOVABox2DBody.STATIC), world:addBody(KOVABox2DBody.DYNAMIC, 1, 0), 0, 0)
	end },
	{ "gear joint's joint", function()
		local world = KOVABox2DWorld.new()
		local ground = world:addBody(KOVABox2DBody.STATIC)
		local jointA = world:addRevoluteJoint(ground, world:addBody(KOVABox2DBody.DYNAMIC, 1, 2), 0, 0)
		local jointB = world:addRevoluteJoint(ground, world:addBody(KOVABox2DBody.DYNAMIC, 3, 2), 3, 2)
		return world:addGearJoint(jointA, jointB, 1), jointA, function(g) return g:getJointA() end
	end },
	-- Particles and path finding
	{ "particle system's state", function()
		local system = KOVAParticleSystem.new()
		system:reserveStates(1)
		local state = KOVAParticleState.new()
		system:setState(1, state)
		return system, state, function(s) return s:getState(1) end
	end },
	{ "emitter's system", function()
		local emitter = KOVAParticleTimedEmitter.new()
		local system = KOVAParticleSystem.new()
		emitter:setSystem(system)
		return emitter, system
	end },
	{ "particle state's force", function()
		local state = KOVAParticleState.new()
		local force = KOVAParticleForce.new()
		state:pushForce(force)
		return state, force
	end },
	{ "particle state's script", function()
		local state, script = KOVAParticleState.new(), KOVAParticleScript.new()
		state:setInitScript(script)
		return state, script
	end },
	{ "particle state's plugin", function()
		local state, plugin = KOVAParticleState.new(), KOVAParticleCallbackPlugin.new()
		state:setPlugin(plugin)
		return state, plugin
	end },
	{ "path finder's graph", function()
		local finder, graph = KOVAPathFinder.new(), KOVAGridPathGraph.new()
		finder:setGraph(graph)
		return finder, graph, function(f) return f:getGraph() end
	end },
	{ "path graph's grid (made by the finder)", function()
		local finder, grid = KOVAPathFinder.new(), KOVAGrid.new()
		grid:setSize(4, 4, 1, 1)
		finder:setGraph(grid)
		return finder, grid
	end },
	{ "path graph's grid", function()
		local graph, grid = KOVAGridPathGraph.new(), KOVAGrid.new()
		graph:setGrid(grid)
		return graph, grid
	end },
	-- Scene
	{ "partition's prop", function()
		local partition, prop = KOVAPartition.new(), KOVAProp.new()
		partition:insertProp(prop)
		return partition, prop
	end },
	{ "layer's partition", function()
		local layer, partition = KOVALayer.new(), KOVAPartition.new()
		layer:setPartition(partition)
		return layer, partition, function(l) return l:getPartition() end
	end },
	{ "layer's camera", function()
		local layer, camera = KOVALayer.new(), KOVACamera.new()
		layer:setCamera(camera)
		return layer, camera
	end },
	{ "layer's viewport", function()
		local layer, viewport = KOVALayer.new(), KOVAViewport.new()
		layer:setViewport(viewport)
		return layer, viewport
	end },
	{ "layer's space", function()
		local layer, space = KOVALayer.new(), KOVACpSpace.new()
		layer:setCpSpace(space)
		return layer, space
	end },
	{ "layer's world", function()
		local layer, world = KOVALayer.new(), KOVABox2DWorld.new()
		layer:setBox2DWorld(world)
		return layer, world
	end },
	{ "prop's deck", function()
		local prop, deck = KOVAProp.new(), KOVAGfxQuad2D.new()
		prop:setDeck(deck)
		return prop, deck
	end },
	{ "prop's grid", function()
		local prop, grid = KOVAProp.new(), KOVAGrid.new()
		prop:setGrid(grid)
		return prop, grid, function(p) return p:getGrid() end
	end },
	{ "prop's shader", function()
		local prop, shader = KOVAProp.new(), KOVAShader.new()
		prop:setShader(shader)
		return prop, shader
	end },
	{ "prop's texture", function()
		local prop, texture = KOVAProp.new(), KOVATexture.new()
		prop:setTexture(texture)
		return prop, texture
	end },
	{ "prop's scissor rect", function()
		local prop, rect = KOVAProp.new(), KOVAScissorRect.new()
		prop:setScissorRect(rect)
		return prop, rect
	end },
	{ "prop's remapper", function()
		local prop, remapper = KOVAProp.new(), KOVADeckRemapper.new()
		prop:setRemapper(remapper)
		return prop, remapper
	end },
	{ "prop's UV transform", function()
		local prop, transform = KOVAProp.new(), KOVATransform.new()
		prop:setUVTransform(transform)
		return prop, transform
	end },
	{ "deck's texture", function()
		local deck, texture = KOVAGfxQuad2D.new(), KOVATexture.new()
		deck:setTexture(texture)
		return deck, texture
	end },
	{ "deck's shader", function()
		local deck, shader = KOVAGfxQuad2D.new(), KOVAShader.new()
		deck:setShader(shader)
		return deck, shader
	end },
	{ "deck's bounds deck", function()
		local deck, bounds = KOVAGfxQuad2D.new(), KOVABoundsDeck.new()
		deck:setBoundsDeck(bounds)
		return deck, bounds
	end },
	{ "grid deck's grid", function()
		local deck, grid = KOVAGridDeck2D.new(), KOVAGrid.new()
		deck:setGrid(grid)
		return deck, grid
	end },
	{ "grid deck's deck", function()
		local deck, sub = KOVAGridDeck2D.new(), KOVAGfxQuad2D.new()
		deck:setDeck(sub)
		return deck, sub
	end },
	{ "grid deck's remapper", function()
		local deck, remapper = KOVAGridDeck2D.new(), KOVADeckRemapper.new()
		deck:setRemapper(remapper)
		return deck, remapper
	end },
	{ "quad list deck's shader", function()
		local deck, shader = KOVAGfxQuadListExDeck2D.new(), KOVAShader.new()
		deck:reserveShaders(1)
		deck:setShader(1, shader)
		return deck, shader
	end },
	{ "mesh's vertex buffer", function()
		local mesh, buffer = KOVAMesh.new(), KOVAVertexBuffer.new()
		mesh:setVertexBuffer(buffer)
		return mesh, buffer
	end },
	{ "mesh's index buffer", function()
		local mesh, buffer = KOVAMesh.new(), KOVAIndexBuffer.new()
		mesh:setIndexBuffer(buffer)
		return mesh, buffer
	end },
	{ "vertex buffer's format", function()
		local buffer, format = KOVAVertexBuffer.new(), KOVAVertexFormat.new()
		buffer:setFormat(format)
		return buffer, format
	end },
	{ "text style's font", function()
		local style, font = KOVATextStyle.new(), KOVAFont.new()
		style:setFont(font)
		return style, font, function(s) return s:getFont() end
	end },
	{ "text box's style", function()
		local box, style = KOVATextBox.new(), KOVATextStyle.new()
		box:setStyle(style)
		return box, style, function(b) return b:getStyle() end
	end },
	{ "text box's curve", function()
		local box, curve = KOVATextBox.new(), KOVAAnimCurve.new()
		box:reserveCurves(1)
		box:setCurve(1, curve)
		return box, curve
	end },
	{ "font's reader", function()
		local font, reader = KOVAFont.new(), KOVAFreeTypeFontReader.new()
		font:setReader(reader)
		return font, reader
	end },
	{ "font's cache", function()
		local font, cache = KOVAFont.new(), KOVAGlyphCache.new()
		font:setCache(cache)
		return font, cache
	end },
	{ "shared default style", function()
		local style = KOVATextStyle.new()
		KOVATextBox.setDefaultStyle("held", style)
		return "held", style, function(name) return KOVATextBox.getDefaultStyle(name) end
	end, release = function(name) KOVATextBox.setDefaultStyle(name, nil) end },
	{ "font's page texture", function()
		local font, texture = KOVAFont.new(), KOVATexture.new()
		font:loadFromBMFont("held.fnt", [[
info face="Held" size=10
common lineHeight=12 base=10 scaleW=64 scaleH=64 pages=1
page id=0 file="none.png"
]], { texture })
		return font, texture
	end },
	{ "camera fitter's anchor", function()
		local fitter, anchor = KOVACameraFitter2D.new(), KOVACameraAnchor2D.new()
		fitter:insertAnchor(anchor)
		return fitter, anchor
	end },
	{ "camera fitter's camera", function()
		local fitter, camera = KOVACameraFitter2D.new(), KOVATransform.new()
		fitter:setCamera(camera)
		return fitter, camera
	end },
	{ "camera fitter's viewport", function()
		local fitter, viewport = KOVACameraFitter2D.new(), KOVAViewport.new()
		fitter:setViewport(viewport)
		return fitter, viewport
	end },
	-- Graphics
	{ "scissor rect's parent", function()
		local rect, parent = KOVAScissorRect.new(), KOVAScissorRect.new()
		rect:setScissorRect(parent)
		return rect, parent
	end },
	{ "clearable view's colour", function()
		local view, color = KOVAFrameBufferTexture.new(), KOVAColor.new()
		view:setClearColor(color)
		return view, color
	end },
	{ "multi-texture's texture", function()
		local multi, texture = KOVAMultiTexture.new(), KOVATexture.new()
		multi:reserve(1)
		multi:setTexture(1, texture)
		return multi, texture
	end },
	{ "texture list's multi-texture", function()
		local list, multi = KOVATextureList.new(), KOVAMultiTexture.new()
		list:reserve(1)
		list:setTextureMulti(1, multi)
		return list, multi
	end },
	{ "texture list's texture", function()
		local list, texture = KOVATextureList.new(), KOVATexture.new()
		list:reserve(1)
		list:setTexture(1, texture)
		return list, texture
	end },
	{ "device's default texture", function()
		local texture = KOVATexture.new()
		KOVAGfxDevice.setDefaultTexture(texture)
		return KOVAGfxDevice, texture
	end, forever = true },
	{ "device's frame buffer", function()
		return KOVAGfxDevice, KOVAGfxDevice.getFrameBuffer(), function(device) return device.getFrameBuffer() end
	end, forever = true },
	{ "shader manager's shader", function()
		return KOVAShaderMgr, KOVAShaderMgr.getShader(0), function(mgr) return mgr.getShader(0) end
	end, forever = true },
	-- Simulation
	{ "action manager's root", function()
		return KOVAActionMgr, KOVAActionMgr.getRoot(), function(mgr) return mgr.getRoot() end
	end, forever = true },
	{ "root action's child", function()
		local timer = KOVATimer.new()
		timer:setSpan(1000)
		timer:start()
		return KOVAActionMgr.getRoot(), timer
	end, release = function(_, weak) weak.held:stop() end },
	{ "input device's sensor", function()
		return KOVAInputMgr, KOVAInputMgr.device.keyboard
	end, forever = true },
	{ "action's child", function()
		local parent, child = KOVAAction.new(), KOVAAction.new()
		parent:addChild(child)
		return parent, child
	end },
	{ "timer's curve", function()
		local timer, curve = KOVATimer.new(), KOVAAnimCurve.new()
		timer:setCurve(curve)
		return timer, curve
	end },
	{ "anim's curve", function()
		local anim, curve = KOVAAnim.new(), KOVAAnimCurve.new()
		anim:reserveLinks(1)
		anim:setLink(1, curve, KOVATransform.new(), KOVATransform.ATTR_X_LOC)
		return anim, curve
	end },
	-- Streams and data
	{ "data buffer stream's buffer", function()
		local stream, buffer = KOVADataBufferStream.new(), KOVADataBuffer.new()
		stream:open(buffer)
		return stream, buffer
	end },
	{ "hash writer's target", function()
		local writer, target = KOVAHashWriter.new(), KOVAMemStream.new()
		target:open()
		writer:openMD5(target)
		return writer, target
	end },
	{ "stream writer's target", function()
		local writer, target = KOVAStreamWriter.new(), KOVAMemStream.new()
		target:open()
		writer:openBase64(target)
		return writer, target
	end },
	{ "stream reader's source", function()
		local reader, source = KOVAStreamReader.new(), KOVAMemStream.new()
		source:open()
		reader:openBase64(source)
		return reader, source
	end },
	{ "data IO task's buffer", function()
		local buffer = KOVADataBuffer.new()
		return buffer:loadAsync("no such file", KOVATaskThread.new(), function() end), buffer
	end },
	-- Audio
	{ "sound's sample buffer", function()
		KOVAOrvoSystem.initialize()
		local sound, buffer = KOVAOrvoSound.new(), KOVAOrvoSampleBuffer.new()
		buffer:prepareBuffer(1, 64, 44100)
		sound:load(buffer)
		return sound, buffer
	end },
	{ "HTTP task's stream", function()
		local task, stream = KOVAHttpTaskCurl.new(), KOVAMemStream.new()
		task:setStream(stream)
		return task, stream
	end },
}

local function collect()
	for _ = 1, 4 do collectgarbage("collect") end
end

-- Builds one case in a frame of its own, so that no stack slot keeps what it made.
local function build(name, make, weak)
	local holder, held, get = make()
	T.check(holder ~= nil and held ~= nil, name .. ": made")
	held.tag = name
	weak.held = held
	return holder, get
end

-- The getter, in a frame of its own: no stack slot keeps what it gave.
local function checkGetter(get, holder, held)
	local got = get(holder)
	T.check(rawequal(got, held), "the getter gives another userdata: " .. tostring(got) .. " (field " .. tostring(got and got.tag) .. ")")
end

-- Each case waits a step before it collects: a node that asked for an update is held by the
-- node queue until the next step (and so is its userdata when it was bound meanwhile).
T.case("held objects", function()
	local failures = {}
	for _, case in ipairs(cases) do
		local name, make = case[1], case[2]
		local ok, message = pcall(function()
			local weak = setmetatable({}, { __mode = "v" })
			local holder, get = build(name, make, weak)
			T.wait(1)
			collect()
			local held = weak.held
			T.check(held ~= nil, "the held object's userdata was collected while its holder lives")
			T.check(held.tag == name, "the held object lost its field")
			if get then checkGetter(get, holder, held) end
			if case.forever then return end  -- a context-wide holder: it lives on
			held, get = nil, nil
			if case.release then case.release(holder, weak) end
			holder = nil
			T.wait(1)
			collect()
			T.check(weak.held == nil, "the held object outlives its collected holder")
		end)
		if not ok then failures[#failures + 1] = name .. ": " .. tostring(message) end
	end
	T.check(#failures == 0, table.concat(failures, "\n"))
end)
T.done()
