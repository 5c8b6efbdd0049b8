-- render_api.lua: the Lua faces of frame buffers, the render manager and shaders.
local fb = KOVAFrameBuffer.new()
assert(fb:getClassName() == "KOVAFrameBuffer")
assert(fb:getRenderTable() == nil)
local list = {}
fb:setRenderTable(list)
assert(fb:getRenderTable() == list)
fb:setRenderTable(nil)
assert(fb:getRenderTable() == nil)
assert(fb:getPerformanceDrawCount() == 0)
fb:setClearColor(0, 0, 1)
fb:setClearDepth(true)

local buffers = {fb}
KOVARenderMgr.setBufferTable(buffers)
assert(KOVARenderMgr.getBufferTable() == buffers)
KOVARenderMgr.setBufferTable(nil)
assert(KOVARenderMgr.getBufferTable() == nil)
assert(KOVARenderMgr.getClassName() == "KOVARenderMgr")
assert(KOVAGfxDevice.getFrameBuffer():getClassName() == "KOVAFrameBuffer")

assert(KOVAShaderMgr.getShader(KOVAShaderMgr.MESH_SHADER):getClassName() == "KOVAShader")
assert(KOVAShaderMgr.getShader(5) == nil)
assert(KOVAShaderMgr.getShader() == nil)
assert(KOVAShaderMgr.getShader(0) == KOVAShaderMgr.getShader(0))

local shader = KOVAShader.new()
shader:reserveUniforms(3)
assert(shader:getUniformSize() == 3)
shader:reserveUniforms()
assert(shader:getUniformSize() == 0)
shader:reserveUniforms(2)
shader:declareUniformFloat(1, "time", 0)
shader:declareUniform(2, "tint", KOVAShader.UNIFORM_COLOR)
shader:setVertexAttribute(1, "position")
shader:load("attribute vec4 position; uniform float time; void main() { gl_Position = position + vec4(time); }",
	"void main() { gl_FragColor = vec4(1.0); }")
shader:moveAttr(1, 0.5, 0)  -- uniform 1 is attribute 1
shader:load("only one text")  -- refused: both texts are needed
assert(shader:getAge() >= 0)
assert(shader:softRelease() == false)  -- not made yet: nothing to give back
assert(KOVAShader.UNIFORM_WORLD_VIEW_PROJ == 9 and KOVAShader.UNIFORM_SAMPLER == 5)

-- Regression: a uniform answered getAttr with "No such attribute" and seekAttr did nothing,
-- though set and move reached it. Scalar uniforms read back; numbers set to integer and
-- sampler uniforms are rounded; colours are linked, not read.
local T = require("kovatest")
local uniforms = KOVAShader.new()
uniforms:reserveUniforms(4)
uniforms:declareUniformFloat(1, "time", 0.25)
uniforms:declareUniformInt(2, "count", 3)
uniforms:declareUniformSampler(3, "tex", 2)
uniforms:declareUniform(4, "tint", KOVAShader.UNIFORM_COLOR)
T.results(T.pack(uniforms:getAttr(1), uniforms:getAttr(2), uniforms:getAttr(3)), T.pack(0.25, 3, 2), "declared")
assert(uniforms:getAttr(4) == nil)
uniforms:seekAttr(1, 2, 0)
uniforms:setAttr(2, 7.6)
uniforms:seekAttr(3, 1, 0)
T.results(T.pack(uniforms:getAttr(1), uniforms:getAttr(2), uniforms:getAttr(3)), T.pack(2, 8, 1), "set")
local seek = uniforms:seekAttr(1, 4, 0.25)
assert(seek, "an eased seek makes a driver")
T.case("a float uniform seeks over time", function()
	T.wait(function() return not seek:isBusy() end, "the seek to end")
	T.check(T.near(uniforms:getAttr(1), 4, 1e-4), tostring(uniforms:getAttr(1)))
end)

-- Vertex formats and buffers from scripts.
local fmt = KOVAVertexFormat.new()
fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 2)
fmt:declareColor(2, KOVAVertexFormat.GL_UNSIGNED_BYTE)
local vb = KOVAVertexBuffer.new()
vb:setFormat(fmt)
vb:reserveVerts(2)
vb:writeFloat(0, 0) vb:writeColor32(1, 1, 1, 1)
vb:bless()
print("render api ok")

require("kovatest").done()
