-- An offscreen frame buffer: 2,000 sprites (32 x 32, one texture, props placed once) drawn
-- every frame into a 1280 x 720 frame-buffer texture, and that texture drawn to the window
-- every frame through a colour-grading shader of the game's own, the split tone's strength
-- set every frame. The shader is written as docs/shaders.md shows.
dofile("../harness.lua")
local N = 2000

-- The scene in the frame buffer, with LOVE's axes (the origin at the top-left corner, y down).
local viewport = KOVAViewport.new()
viewport:setSize(PB.W, PB.H)
viewport:setScale(PB.W, -PB.H)
viewport:setOffset(-1, 1)
local scene = KOVALayer.new()
scene:setViewport(viewport)
scene:setClearColor(0.1, 0.1, 0.15, 1)
local sprite = PB.sprite("sprite1.png", 32, 32)
PB.scatter(scene, sprite, N)
local target = KOVAFrameBufferTexture.new()
target:init(PB.W, PB.H)
target:setRenderTable({ scene })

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

-- The window: the frame buffer's texture on one quad over it. A frame buffer's first row is
-- its bottom one, and this layer's y points down: v = 1 at the top.
local layer = PB.layer(0, 0, 0)
local screen = KOVAGfxQuad2D.new()
screen:setTexture(target)
screen:setRect(-PB.W / 2, -PB.H / 2, PB.W / 2, PB.H / 2)
screen:setUVRect(0, 1, 1, 0)
local graded = KOVAProp.new()
graded:setDeck(screen)
graded:setLoc(PB.W / 2, PB.H / 2)
graded:setShader(shader)
layer:insertProp(graded)
-- Only the off-screen target: the render manager renders the window's frame buffer after its
-- buffer table anyway, so naming it here would draw the window twice a frame.
KOVARenderMgr.setBufferTable({ target })

local frame, sin = 0, math.sin
function PB.update(dt)
	frame = frame + 1
	shader:setAttr(2, 0.5 + 0.5 * sin(frame / 60))
end
PB.run("offscreen")
