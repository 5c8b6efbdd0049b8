-- A 20,000-vertex mesh (a 200 x 100 grid over the window, an index buffer of 118,206 indices,
-- triangles, textured) whose vertices all change every frame: positions wave and colours
-- pulse. The script writes its vertex buffer anew each frame.
dofile("../harness.lua")
local layer = PB.layer(0, 0, 0)
local GX, GY = 200, 100
local NV = GX * GY

local checker = KOVATexture.new()
checker:load("checker.png")
checker:setWrap(true)

local format = KOVAVertexFormat.new()
format:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 2)
format:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2)
format:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)
local vbo = KOVAVertexBuffer.new()
vbo:setFormat(format)
vbo:reserveVerts(NV)

local X0, Y0, U, V = {}, {}, {}, {}
for j = 0, GY - 1 do
	for i = 0, GX - 1 do
		local k = j * GX + i + 1
		X0[k], Y0[k] = i * PB.W / (GX - 1), j * PB.H / (GY - 1)
		U[k], V[k] = i / (GX - 1) * 8, j / (GY - 1) * 4.5
	end
end

local ibo = KOVAIndexBuffer.new()
ibo:reserve((GX - 1) * (GY - 1) * 6)
local n = 0
for j = 0, GY - 2 do
	for i = 0, GX - 2 do
		local a = j * GX + i + 1
		local b, c, d = a + 1, a + GX, a + GX + 1
		ibo:setIndex(n + 1, a)
		ibo:setIndex(n + 2, b)
		ibo:setIndex(n + 3, c)
		ibo:setIndex(n + 4, b)
		ibo:setIndex(n + 5, d)
		ibo:setIndex(n + 6, c)
		n = n + 6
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

local frame, sin, cos = 0, math.sin, math.cos
local function fill()
	local t = frame / 60
	vbo:reset()
	for k = 1, NV do
		local x0, y0 = X0[k], Y0[k]
		vbo:writeFloat(x0 + 3 * sin(t + y0 * 0.05), y0 + 3 * cos(t + x0 * 0.05), U[k], V[k])
		local c = 0.75 + 0.25 * sin(t * 2 + x0 * 0.01 + y0 * 0.01)
		vbo:writeColor32(c, c, 1, 1)
	end
	vbo:bless()
end
fill()
function PB.update(dt)
	frame = frame + 1
	fill()
end
PB.run("mesh")
