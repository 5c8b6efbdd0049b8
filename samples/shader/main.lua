-- shader: a GLSL program of the game's own on a prop, and a scene drawn into a frame-buffer
-- texture that a quad shows the right way up. docs/shaders.md explains each step; its code
-- is quoted from this file (tests/docs checks that the quotes agree with it).
local width = KOVAEnvironment.horizontalResolution or 320
local height = KOVAEnvironment.verticalResolution or 480

local function newLayer(w, h)
	local viewport = KOVAViewport.new()
	viewport:setSize(w, h)
	viewport:setScale(w, h)
	local layer = KOVALayer.new()
	layer:setViewport(viewport)
	return layer
end

-- A small scene drawn into a 128 x 128 texture: a red bar at its top, a blue one at its bottom.
local scene = newLayer(128, 128)
scene:setClearColor(1, 1, 1, 1)
local bar = KOVAGfxQuad2D.new()
bar:setRect(-56, -12, 56, 12)
local function addBar(y, r, g, b)
	local prop = KOVAProp.new()
	prop:setDeck(bar)
	prop:setColor(r, g, b, 1)
	prop:setLoc(0, y)
	scene:insertProp(prop)
end
addBar(40, 1, 0, 0)
addBar(-40, 0, 0, 1)

local target = KOVAFrameBufferTexture.new()
target:init(128, 128)
target:setRenderTable({ scene })

-- A quad's uv rectangle is (0, 1, 1, 0) unless set: v = 0, the texture's first row, at its
-- top. An image's first row is its top one, but a frame buffer's first row is its bottom
-- one: a quad showing a frame-buffer texture takes (0, 0, 1, 1), or the scene is upside down.
local screenQuad = KOVAGfxQuad2D.new()
screenQuad:setTexture(target)
screenQuad:setRect(-64, -64, 64, 64)
screenQuad:setUVRect(0, 0, 1, 1)

-- Positions arrive in clip space (the engine transforms vertices before they are drawn).
-- A prop's deck sends the vertex format XYZW_UV_COLOR: position, uv and colour, bound to the
-- attribute indices 1, 2 and 3 below. LOWP and MEDP are defined before each source: lowp and
-- mediump on OpenGL ES, nothing on desktop GL.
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

-- The fragment stage declares its default float precision for OpenGL ES.
local fragmentSource = [[
#ifdef GL_ES
precision mediump float;
#endif
varying MEDP vec2 uvVarying;
varying LOWP vec4 colorVarying;
uniform sampler2D sampler;
uniform float stripes;
void main() {
	vec4 texel = texture2D(sampler, uvVarying);
	float band = step(0.5, fract(uvVarying.x * stripes));
	gl_FragColor = texel * colorVarying * (0.6 + 0.4 * band);
}
]]

local shader = KOVAShader.new()
shader:setVertexAttribute(1, "position")
shader:setVertexAttribute(2, "uv")
shader:setVertexAttribute(3, "color")
shader:reserveUniforms(2)
shader:declareUniformSampler(1, "sampler", 1)
shader:declareUniformFloat(2, "stripes", 4)
shader:load(vertexSource, fragmentSource)

local layer = newLayer(width, height)
layer:setClearColor(0.15, 0.15, 0.2, 1)

local plain = KOVAProp.new()
plain:setDeck(screenQuad)
plain:setLoc(0, 100)
layer:insertProp(plain)

local striped = KOVAProp.new()
striped:setDeck(screenQuad)
striped:setShader(shader)
striped:setLoc(0, -100)
layer:insertProp(striped)
-- Uniform 2 is also the shader's attribute 2, which can be set, read, eased and linked like
-- any attribute: move the stripes from 4 to 8 over a second (seekAttr(2, 8, 1) does the same).
shader:moveAttr(2, 4, 1)

-- The frame-buffer texture is drawn before the screen, each frame (the screen's frame buffer
-- is drawn after the buffer table anyway: listed in it, it would be drawn twice).
KOVARenderMgr.setBufferTable({ target })
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })
