-- The mesh scene as a game developer writes it from the reference pages alone (not tuned like
-- ../mesh): the README's first scene (a viewport of one world unit a pixel, the origin in the
-- middle, y up), a 200 x 100 grid of vertices over the window in the vertex format
-- KOVAVertexBuffer's page shows, indexed as triangles, the tiled checker texture, and every
-- vertex written anew each frame (positions wave, colours pulse).
dofile("../harness.lua")
local W, H = PB.W, PB.H
local GX, GY = 200, 100
local NV = GX * GY

local viewport = KOVAViewport.new()
viewport:setSize(W, H)
viewport:setScale(W, H)
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setClearColor(0, 0, 0, 1)
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

local checker = KOVATexture.new()
checker:load("../mesh/checker.png")
checker:setWrap(true)

local format = KOVAVertexFormat.new()
format:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 2)
format:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2)
format:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)
local vbo = KOVAVertexBuffer.new()
vbo:setFormat(format)
vbo:reserveVerts(NV)

local ibo = KOVAIndexBuffer.new()
ibo:reserve((GX - 1) * (GY - 1) * 6)
local n = 0
for j = 0, GY - 2 do
	for i = 0, GX - 2 do
		local a = j * GX + i + 1
		for _, index in ipairs({ a, a + 1, a + GX, a + 1, a + GX + 1, a + GX }) do
			n = n + 1
			ibo:setIndex(n, index)
		end
	end
end

local mesh = KOVAMesh.new()
mesh:setVertexBuffer(vbo)
mesh:setIndexBuffer(ibo)
mesh:setPrimType(KOVAMesh.GL_TRIANGLES)
mesh:setTexture(checker)
local prop = KOVAProp.new()
prop:setDeck(mesh)
layer:insertProp(prop)

-- Vertex (i, j) rests at pixel (i * W / (GX - 1), j * H / (GY - 1)) from the top-left corner.
local frame = 0
local function fill()
	local t = frame / 60
	vbo:reset()
	for j = 0, GY - 1 do
		for i = 0, GX - 1 do
			local x, y = i * W / (GX - 1), j * H / (GY - 1)
			local wx = x + 3 * math.sin(t + y * 0.05)
			local wy = y + 3 * math.cos(t + x * 0.05)
			vbo:writeFloat(wx - W / 2, H / 2 - wy, i / (GX - 1) * 8, j / (GY - 1) * 4.5)
			local c = 0.75 + 0.25 * math.sin(t * 2 + x * 0.01 + y * 0.01)
			vbo:writeColor32(c, c, 1, 1)
		end
	end
	vbo:bless()
end
fill()
function PB.update(dt)
	frame = frame + 1
	fill()
end
PB.run("mesh-ref")
