-- The offscreen scene as a game developer writes it from the reference pages and
-- docs/shaders.md alone (not tuned like ../offscreen): 2,000 sprites placed once in a layer
-- drawn into a 1280 x 720 frame-buffer texture, which a quad shows over the window through a
-- colour-grading shader of the game's own, its strength set every frame; the frame-buffer
-- texture alone listed in the render manager's buffer table as the guide shows.
dofile("../harness.lua")
local W, H = PB.W, PB.H
local N = 2000

local function newLayer(r, g, b)
	local viewport = KOVAViewport.new()
	viewport:setSize(W, H)
	viewport:setScale(W, H)
	local layer = KOVALayer.new()
	layer:setViewport(viewport)
	layer:setClearColor(r, g, b, 1)
	return layer
end

local scene = newLayer(0.1, 0.1, 0.15)
local sprite = KOVAGfxQuad2D.new()
sprite:setTexture("../offscreen/sprite1.png")
sprite:setRect(-16, -16, 16, 16)
for i = 1, N do
	local prop = KOVAProp.new()
	prop:setDeck(sprite)
	prop:setLoc(PB.random() * W - W / 2, H / 2 - PB.random() * H)
	scene:insertProp(prop)
end
local target = KOVAFrameBufferTexture.new()
target:init(W, H)
target:setRenderTable({ scene })

local screenQuad = KOVAGfxQuad2D.new()
screenQuad:setTexture(target)
screenQuad:setRect(-W / 2, -H / 2, W / 2, H / 2)
screenQuad:setUVRect(0, 0, 1, 1)

local vertexSource = [[
attribute vec4 position;
attribute vec2 uv;
attribute vec4 color;
varying MEDP vec2 uvVarying;
varying LOWP vec4 colorVarying;
void main() {
	gl_Position = position;
	uvVarying = uv;
	colorVarying = color;
}
]]

local fragmentSource = [[
#ifdef GL_ES
precision mediump float;
#endif
varying MEDP vec2 uvVarying;
varying LOWP vec4 colorVarying;
uniform sampler2D sampler;
uniform float amount;
void main() {
	vec4 c = texture2D(sampler, uvVarying);
	vec3 g = pow(max(c.rgb * 1.1 + 0.02, 0.0), vec3(0.9));
	float l = dot(g, vec3(0.299, 0.587, 0.114));
	g = mix(vec3(l), g, 1.3);
	g = mix(g, g * vec3(1.05, 0.95, 0.8), amount);
	vec2 d = uvVarying - 0.5;
	g *= 1.0 - dot(d, d) * 0.8;
	gl_FragColor = vec4(g, c.a) * colorVarying;
}
]]

local shader = KOVAShader.new()
shader:setVertexAttribute(1, "position")
shader:setVertexAttribute(2, "uv")
shader:setVertexAttribute(3, "color")
shader:reserveUniforms(2)
shader:declareUniformSampler(1, "sampler", 1)
shader:declareUniformFloat(2, "amount", 0)
shader:load(vertexSource, fragmentSource)

local layer = newLayer(0, 0, 0)
local graded = KOVAProp.new()
graded:setDeck(screenQuad)
graded:setShader(shader)
layer:insertProp(graded)

KOVARenderMgr.setBufferTable({ target })
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })

local frame = 0
function PB.update(dt)
	frame = frame + 1
	shader:setAttr(2, 0.5 + 0.5 * math.sin(frame / 60))
end
PB.run("offscreen-ref")
