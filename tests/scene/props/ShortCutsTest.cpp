// ShortCutsTest.cpp: random scenes run through the render and update short cuts and through
// the general paths (KOVAShortCuts off), frame by frame, and compared: the frames read back
// pixel for pixel, and every prop's world matrix, world bounds, colour, visibility and
// attribute values bit for bit. Between frames the scenes change what the short cuts keep, so
// that a short cut which keeps something too long shows. A short cut may only make things
// faster.
#include "SceneCompare.h"
#include <core/registry/KOVAShortCuts.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <support/FakeTimeSource.h>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t SHORT_CUTS_WIDTH = 96;
constexpr uint32_t SHORT_CUTS_HEIGHT = 64;
constexpr int FRAMES = 8;

/// What one frame shows and holds.
struct Frame {
	std::vector<uint32_t> mPixels;
	std::string mValues;  ///< every prop's values, one line each, floats as hex
	uint32_t mDraws = 0;  ///< draw calls of the frame
};

/// A random scene as a Lua script: a turned, zoomed and moved camera; quad decks on nearest-
/// and linear-filtered textures and a stretch patch; props inside, flush with and a hair past
/// the window's edges, turned, scaled, pivoted, parented, facing the camera, twins drawn
/// under one world matrix and one at the origin, coloured from a small palette (so
/// that neighbours often share a colour), clipped by nested scissor rectangles and given UV
/// transforms; two shaders with the pen colour as a uniform, one with per-prop values; meshes
/// of a vertex format of their own drawn between the quads; a layer drawn inside the layer
/// with a camera of its own; ease drivers, one with links of several modes; inputs linked to
/// other props and a curve driven by a timer. `step(frame)` then changes, frame by frame, what
/// the short cuts keep: the camera, deck rectangles, textures and shaders, scissor rectangles,
/// parents' visibility, links, shaders, vertex buffers and the layer's colour.
std::string SceneScript(uint32_t seed) {
	std::mt19937 rng(seed);
	auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
	auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
	std::ostringstream lua;
	lua.precision(17);
	const double zooms[] = {1.0, 0.5, 2.0, 1.25, 0.75, uniform(0.5, 2.0)};
	const double zoom = zooms[pick(6)];
	const double turn = pick(2) == 0 ? 0.0 : uniform(-180.0, 180.0);
	const double camX = pick(3) == 0 ? 0.0 : uniform(-20.0, 20.0);
	const double camY = pick(3) == 0 ? 0.0 : uniform(-20.0, 20.0);
	lua << "viewport = KOVAViewport.new() viewport:setSize(96, 64) viewport:setScale(96, 64)\n"
	       "camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1)\n"
	    << "camera:setScl(" << zoom << ", " << zoom << ") camera:setRot(0, 0, " << turn << ") camera:setLoc(" << camX
	    << ", " << camY << ")\n"
	    << "layer = KOVALayer.new() layer:setViewport(viewport) layer:setCamera(camera)\n"
	       "layer:setSortMode(KOVALayer.SORT_PRIORITY_ASCENDING)\n"
	       "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
	       "local function texture(w, h, filter, colour)\n"
	       "  local image = KOVAImage.new() image:init(w, h)\n"
	       "  for y = 0, h - 1 do for x = 0, w - 1 do image:setRGBA(x, y, colour(x, y)) end end\n"
	       "  local t = KOVATexture.new() t:load(image) t:setFilter(filter) return t end\n"
	       "textures = {\n"
	       "  texture(192, 2, KOVATexture.GL_NEAREST, function(x) local c = x % 2 return c, c, c, 1 end),\n"
	       "  texture(8, 8, KOVATexture.GL_LINEAR, function(x, y) return x / 7, y / 7, (x + y) % 3 / 2, 1 end),\n"
	       "}\n"
	       "local vertex = 'attribute vec4 position; attribute vec2 uv; attribute vec4 color;'\n"
	       "  .. ' varying vec2 t; varying vec4 c; void main() { gl_Position = position; t = uv; c = color; }'\n"
	       "local function newShader()\n"
	       "  local s = KOVAShader.new() s:reserveUniforms(2) s:declareUniform(1, 'v', KOVAShader.UNIFORM_FLOAT)\n"
	       "  s:declareUniform(2, 'pen', KOVAShader.UNIFORM_PEN_COLOR)\n"
	       "  s:setVertexAttribute(1, 'position') s:setVertexAttribute(2, 'uv') s:setVertexAttribute(3, 'color')\n"
	       "  s:load(vertex, 'precision mediump float; uniform vec4 pen; uniform float v; uniform sampler2D s;'\n"
	       "    .. ' varying vec2 t; varying vec4 c; void main() {'\n"
	       "    .. ' gl_FragColor = texture2D(s, t) * c * vec4(v, 1.0 - v, 1.0, 1.0) * (0.5 + 0.5 * pen); }')\n"
	       "  return s end\n"
	       // The pen colour reaches these shaders as a uniform: a prop of the same colour as the
	       // one before it, under another shader, must still send its colour.
	       "shader = newShader() shader2 = newShader()\n"
	       "shaders = {shader, shader2}\n"
	       "palette = {{1, 1, 1, 1}, {0.25, 0.75, 1, 1}, {1, 0.5, 0.125, 1}}\n"
	       "props, parents, movers, links = {}, {}, {}, {}\n";

	// Decks: quads of random rectangles and texture rectangles, one the window's width, and a
	// stretch patch (its cells are drawn as 2D quads).
	const int decks = 4;
	for (int d = 0; d < decks; ++d) {
		double w = d == 0 ? 96.0 : uniform(2.0, 30.0), h = d == 0 ? 4.0 : uniform(2.0, 20.0);
		double x0 = d == 0 ? -48.0 : -uniform(0.0, w), y0 = -uniform(0.0, h);
		lua << "deck" << d << " = KOVAGfxQuad2D.new() deck" << d << ":setTexture(textures[" << (d == 0 ? 1 : 1 + pick(2))
		    << "])\n"
		    << "deck" << d << ":setRect(" << x0 << ", " << y0 << ", " << x0 + w << ", " << y0 + h << ")\n";
		if (d != 0 && pick(2)) {
			lua << "deck" << d << ":setUVRect(" << uniform(0, 0.5) << ", " << uniform(0.5, 1) << ", " << uniform(0.5, 1)
			    << ", " << uniform(0, 0.5) << ")\n";
		}
	}
	lua << "remapper = KOVADeckRemapper.new() remapper:reserve(1)\n";
	lua << "boxes = KOVABoundsDeck.new() boxes:reserveBounds(1) boxes:reserveIndices(1)\n"
	    << "boxes:setBounds(1, " << -uniform(2, 20) << ", " << -uniform(2, 20) << ", 0, " << uniform(2, 20) << ", "
	    << uniform(2, 20) << ", 0) boxes:setIndex(1, 1)\n";
	lua << "patch = KOVAStretchPatch2D.new() patch:setTexture(textures[2])\n"
	       "patch:reserveRows(3) patch:setRow(1, 0.25, false) patch:setRow(2, 0.5, true) patch:setRow(3, 0.25, false)\n"
	       "patch:reserveColumns(3) patch:setColumn(1, 0.25, false) patch:setColumn(2, 0.5, true)\n"
	       "patch:setColumn(3, 0.25, false)\n"
	    << "patch:setRect(" << -uniform(2, 12) << ", " << -uniform(2, 12) << ", " << uniform(2, 12) << ", "
	    << uniform(2, 12) << ")\n"
	    << "uvTransform = KOVATransform.new() uvTransform:setLoc(" << uniform(-0.25, 0.25) << ", " << uniform(-0.25, 0.25)
	    << ") uvTransform:setScl(" << uniform(0.5, 1.5) << ", " << uniform(0.5, 1.5) << ")\n";

	// Meshes of their own vertex format: position, texture coordinate and colour, three
	// triangles each, in two vertex buffers the meshes swap between frames.
	lua << "fmt = KOVAVertexFormat.new()\n"
	       "fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 4) fmt:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2)\n"
	       "fmt:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)\n"
	       "ib = KOVAIndexBuffer.new() ib:reserve(9) for i = 1, 9 do ib:setIndex(i, i) end\n"
	       "vbs = {}\n";
	for (int b = 0; b < 2; ++b) {
		lua << "do local vb = KOVAVertexBuffer.new() vb:setFormat(fmt) vb:reserveVerts(9)\n";
		for (int v = 0; v < 9; ++v) {
			lua << "  vb:writeFloat(" << uniform(-60, 60) << ", " << uniform(-40, 40) << ", 0, 1) vb:writeFloat("
			    << uniform(0, 1) << ", " << uniform(0, 1) << ") vb:writeColor32(" << uniform(0, 1) << ", "
			    << uniform(0, 1) << ", " << uniform(0, 1) << ", 1)\n";
		}
		lua << "  vb:bless() vbs[" << b + 1 << "] = vb end\n";
	}
	lua << "meshes = {}\n"
	       "for i = 1, 2 do local m = KOVAMesh.new() m:setVertexBuffer(vbs[i]) m:setIndexBuffer(ib)\n"
	       "  m:setPrimType(KOVAMesh.GL_TRIANGLES) m:setTexture(textures[2]) meshes[i] = m end\n";

	// Parents: turned, scaled and moved, one of them a child of the other.
	for (int p = 0; p < 2; ++p) {
		lua << "parents[" << p + 1 << "] = KOVAProp.new() parents[" << p + 1 << "]:setLoc(" << uniform(-20, 20) << ", "
		    << uniform(-20, 20) << ") parents[" << p + 1 << "]:setRot(0, 0, " << uniform(-90, 90) << ") parents["
		    << p + 1 << "]:setScl(" << uniform(0.5, 1.5) << ", " << uniform(0.5, 1.5) << ")\n";
	}
	lua << "parents[2]:setParent(parents[1])\n";

	// Scissor rectangles in world units, the second inside the first and turned.
	lua << "scissors = {KOVAScissorRect.new(), KOVAScissorRect.new()}\n"
	    << "scissors[1]:setRect(" << camX - uniform(10, 40) * zoom << ", " << camY - uniform(8, 28) * zoom << ", "
	    << camX + uniform(10, 40) * zoom << ", " << camY + uniform(8, 28) * zoom << ")\n"
	    << "scissors[2]:setRect(" << -uniform(4, 20) * zoom << ", " << -uniform(4, 20) * zoom << ", "
	    << uniform(4, 20) * zoom << ", " << uniform(4, 20) * zoom << ")\n"
	    << "scissors[2]:setLoc(" << camX + uniform(-10, 10) * zoom << ", " << camY + uniform(-10, 10) * zoom
	    << ") scissors[2]:setRot(0, 0, " << uniform(-30, 30) << ") scissors[2]:setScissorRect(scissors[1])\n";

	// A layer drawn inside the layer, through a camera and a viewport scale of its own: the
	// props after it are drawn under the outer camera again.
	lua << "innerCamera = KOVACamera.new() innerCamera:setOrtho(true) innerCamera:setNearPlane(-1)\n"
	    << "innerCamera:setLoc(" << uniform(-10, 10) << ", " << uniform(-10, 10) << ") innerCamera:setRot(0, 0, "
	    << uniform(-45, 45) << ")\n"
	    << "innerViewport = KOVAViewport.new() innerViewport:setSize(96, 64) innerViewport:setScale(" << uniform(48, 144)
	    << ", " << uniform(32, 96) << ")\n"
	    << "inner = KOVALayer.new() inner:setViewport(innerViewport) inner:setCamera(innerCamera)\n"
	       "inner:setSortMode(KOVALayer.SORT_PRIORITY_ASCENDING)\n";

	// Props. The window shows x in +-48 and y in +-32 world units times the zoom around the
	// camera. Bands of the stripe deck span it from edge to edge (or a hair past: 2^-21 and
	// 2^-20 of their half-width), 192 texels on 96 pixels: each pixel samples a texel edge.
	const int count = 28;
	const int innerAt = 4 + pick(count - 8);
	for (int i = 0; i < count; ++i) {
		if (i == innerAt) lua << "inner:setPriority(" << 2 * i + 1 << ") layer:insertProp(inner)\n";
		const int kind = pick(3);
		const int deck = kind == 1 ? 0 : 1 + pick(decks);
		std::string deckName = deck == decks ? "patch" : "deck" + std::to_string(deck);
		if (kind != 1 && pick(6) == 0) deckName = "meshes[" + std::to_string(1 + pick(2)) + "]";
		lua << "do local p = KOVAProp.new() p:setDeck(" << deckName << ") p:setPriority(" << 2 * i + 2 << ")\n";
		double x, y;
		switch (kind) {
			case 0:  // inside
				x = camX + uniform(-40, 40) * zoom;
				y = camY + uniform(-28, 28) * zoom;
				break;
			case 1: {  // a band from edge to edge
				const double past = (double)pick(3) * std::ldexp(1.0, -21);
				x = camX;
				y = camY + (pick(16) * 4.0 - 30.0) * zoom;
				lua << "  p:setScl(" << zoom * (1.0 + past) << ", " << zoom << ")\n";
				break;
			}
			default:  // on or past the bottom and left edges
				x = camX - 48.0 * zoom + uniform(-4, 4);
				y = camY - 32.0 * zoom + uniform(-4, 4) * (pick(2) ? 0.0 : 1.0);
				break;
		}
		lua << "  p:setLoc(" << x << ", " << y << ")\n";
		if (kind != 1 && pick(3) == 0) lua << "  p:setRot(0, 0, " << uniform(-180, 180) << ")\n";
		if (kind != 1 && pick(3) == 0) lua << "  p:setScl(" << uniform(0.25, 2) << ", " << uniform(0.25, 2) << ")\n";
		if (kind != 1 && pick(4) == 0) lua << "  p:setPiv(" << uniform(-5, 5) << ", " << uniform(-5, 5) << ")\n";
		if (kind != 1 && pick(8) == 0) lua << "  p:setBillboard(true)\n";
		if (pick(2) == 0) lua << "  p:setColor(unpack(palette[" << 1 + pick(3) << "]))\n";
		if (kind != 1 && pick(3) == 0) lua << "  p:setParent(parents[" << 1 + pick(2) << "])\n";
		if (pick(3) == 0) lua << "  p:setShader(shader) p:reserveShaderAttr(1) p:setShaderAttr(1, " << uniform(0, 1) << ")\n";
		else if (pick(4) == 0) lua << "  p:setShader(shader2)\n";
		if (pick(4) == 0) lua << "  p:setTexture(textures[" << 1 + pick(2) << "])\n";
		if (pick(2) == 0) lua << "  p:setScissorRect(scissors[" << 1 + pick(2) << "])\n";
		if (pick(4) == 0) lua << "  p:setUVTransform(uvTransform)\n";
		// Drawing state kept in the prop's extras block, and the defaults set back on one.
		if (pick(5) == 0) lua << "  p:setBlendMode(KOVAProp.BLEND_ADD)\n";
		else if (pick(5) == 0) lua << "  p:setCullMode(KOVAProp.CULL_NONE) p:setBlendMode()\n";
		switch (kind == 1 ? 4 : pick(5)) {
			case 0:
				lua << "  p:moveLoc(" << uniform(-10, 10) << ", " << uniform(-10, 10) << ", 0, " << uniform(0.05, 0.2)
				    << ", " << 1 + pick(6) << ")\n";
				break;
			case 1:
				lua << "  p:moveRot(0, 0, " << uniform(-90, 90) << ", " << uniform(0.05, 0.2) << ")\n"
				    << "  p:seekScl(" << uniform(0.5, 1.5) << ", " << uniform(0.5, 1.5) << ", 1, " << uniform(0.05, 0.2)
				    << ")\n";
				break;
			case 2: lua << "  movers[#movers + 1] = {p, " << x << ", " << y << ", " << uniform(-3, 3) << "}\n"; break;
			case 3: {
				// One driver whose links ease by different curves, a run of equal modes among them.
				const int modes[] = {pick(15), pick(15), pick(15)};
				lua << "  local d = KOVAEaseDriver.new() d:reserveLinks(4)\n"
				    << "  d:setLink(1, p, KOVAProp.ATTR_X_LOC, " << uniform(-10, 10) << ", " << modes[0] << ")\n"
				    << "  d:setLink(2, p, KOVAProp.ATTR_Y_LOC, " << uniform(-10, 10) << ", " << modes[0] << ")\n"
				    << "  d:setLink(3, p, KOVAProp.ATTR_Z_ROT, " << uniform(-90, 90) << ", " << modes[1] << ")\n"
				    << "  d:setLink(4, p, KOVAProp.ATTR_X_SCL, " << uniform(-0.5, 0.5) << ", " << modes[2] << ")\n"
				    << "  d:setSpan(" << uniform(0.05, 0.2) << ") d:start()\n";
				break;
			}
			default: break;
		}
		lua << "  " << (i % 5 == 4 ? "inner" : "layer") << ":insertProp(p) props[#props + 1] = p end\n";
	}

	// A prop drawn by a script among the others: a filled rectangle (the other vertex preset)
	// and a texture (a 2D quad), and a new rectangle for the outer scissor while the layer
	// draws, in the middle of the list: the props after it are clipped by the new one.
	lua << "painter = KOVAScriptDeck.new() painter:setRect(-8, -8, 8, 8) draws = 0\n"
	    << "painter:setDrawCallback(function()\n"
	       "  draws = draws + 1\n"
	       "  KOVADraw.fillRect(-6, -6, 2, 2) KOVADraw.drawTexture(-2, -2, 6, 6, textures[2])\n"
	       "  local w, h = 10 + draws % 3 * 8, 8 + draws % 2 * 12\n"
	    << "  scissors[1]:setRect(" << camX << " - w, " << camY << " - h, " << camX << " + w, " << camY << " + h) end)\n"
	    << "do local p = KOVAProp.new() p:setDeck(painter) p:setPriority("
	    << 2 * (innerAt == count / 2 ? count / 2 + 1 : count / 2) + 1 << ") p:setLoc(" << camX + uniform(-20, 20) * zoom
	    << ", " << camY + uniform(-14, 14) * zoom << ")\n"
	    << "  layer:insertProp(p) props[#props + 1] = p end\n";

	// Twins, drawn one after the other with the same world matrix (the device keeps the one in
	// place), then a prop at the origin, unturned and unscaled (the identity: no world step).
	{
		const double x = camX + uniform(-30, 30) * zoom, y = camY + uniform(-20, 20) * zoom, turn = uniform(-180, 180);
		for (int twin = 0; twin < 2; ++twin) {
			lua << "do local p = KOVAProp.new() p:setDeck(deck" << 1 + twin << ") p:setPriority(" << 2 * count + 3
			    << ") p:setLoc(" << x << ", " << y << ") p:setRot(0, 0, " << turn << ")\n"
			    << "  layer:insertProp(p) props[#props + 1] = p end\n";
		}
		lua << "do local p = KOVAProp.new() p:setDeck(deck" << 1 + pick(decks - 1) << ") p:setPriority(" << 2 * count + 4
		    << ")\n  layer:insertProp(p) props[#props + 1] = p end\n";
	}

	// A stretched patch in plain sight, its texture moved and scaled by the UV transform.
	lua << "do local p = KOVAProp.new() p:setDeck(patch) p:setPriority(" << 2 * count + 2 << ") p:setLoc(" << camX << ", "
	    << camY << ")\n"
	    << "  p:setScl(" << zoom * uniform(1, 2) << ", " << zoom * uniform(1, 2) << ") p:setUVTransform(uvTransform)\n"
	    << "  layer:insertProp(p) props[#props + 1] = p end\n";

	// A curve driven by a timer, its value linked to a prop's rotation: the timer's node must
	// be scheduled for the time to reach the curve.
	lua << "timer = KOVATimer.new() timer:setSpan(" << uniform(0.05, 0.1) << ") timer:setMode(KOVATimer.LOOP)\n"
	       "curve = KOVAAnimCurve.new() curve:reserveKeys(2)\n"
	    << "curve:setKey(1, 0, 0) curve:setKey(2, 0.1, " << uniform(45, 180) << ")\n"
	    << "curve:setAttrLink(KOVAAnimCurve.ATTR_TIME, timer, KOVATimer.ATTR_TIME) timer:start()\n";

	// A prop that one frame moves, takes out of the layer and lets the collector have while
	// its update waits in the queue: the queue must keep it to the run's end, so that the prop
	// linked to it still gets its last value.
	lua << "doomed = KOVAProp.new() doomed:setDeck(deck1) doomed:setScl(1, " << uniform(0.5, 1.5) << ") layer:insertProp(doomed)\n"
	    << "props[" << 1 + pick(count) << "]:setAttrLink(KOVAProp.ATTR_Y_SCL, doomed, KOVAProp.ATTR_Y_SCL)\n";
	// One driver moving two props: each of them must be scheduled.
	lua << "do local d = KOVAEaseDriver.new() d:reserveLinks(3)\n"
	    << "  d:setLink(1, props[" << 1 + pick(count) << "], KOVAProp.ATTR_X_LOC, " << uniform(-10, 10) << ", " << pick(15) << ")\n"
	    << "  d:setLink(2, props[" << 1 + pick(count) << "], KOVAProp.ATTR_Y_LOC, " << uniform(-10, 10) << ", " << pick(15) << ")\n"
	    << "  d:setLink(3, props[" << 1 + pick(count) << "], KOVAProp.ATTR_Z_ROT, " << uniform(-90, 90) << ", " << pick(15) << ")\n"
	    << "  d:setSpan(" << uniform(0.05, 0.2) << ") d:start() end\n";
	const int doomedFrame = 1 + pick(FRAMES - 2);
	const double doomedScale = uniform(0.5, 1.5);

	// Each frame, the movers step along x by Lua setLoc, as a game moves its sprites; then the
	// frame's own changes.
	lua << "steps = {}\n";
	auto propRef = [&] { return "props[" + std::to_string(1 + pick(count)) + "]"; };
	const char* linkable[] = {"KOVAProp.ATTR_X_LOC", "KOVAProp.ATTR_Y_LOC", "KOVAProp.ATTR_Z_ROT", "KOVAProp.ATTR_X_SCL"};
	for (int f = 0; f < FRAMES; ++f) {
		lua << "steps[" << f << "] = function()\n";
		if (f == doomedFrame) {
			lua << "  doomed:setScl(1, " << doomedScale << ") layer:removeProp(doomed) doomed = nil collectgarbage()\n";
		}
		if (pick(3) != 0) {
			lua << "  camera:setLoc(" << camX + uniform(-4, 4) << ", " << camY + uniform(-4, 4) << ")";
			if (pick(2)) lua << " camera:setRot(0, 0, " << turn + uniform(-10, 10) << ")";
			if (pick(3) == 0) lua << " camera:setScl(" << zoom * uniform(0.9, 1.1) << ", " << zoom * uniform(0.9, 1.1) << ")";
			lua << "\n";
		}
		if (pick(2)) lua << "  innerCamera:setLoc(" << uniform(-10, 10) << ", " << uniform(-10, 10) << ")\n";
		if (pick(2)) {
			const int d = 1 + pick(decks - 1);
			const double w = uniform(2.0, 30.0), h = uniform(2.0, 20.0), x0 = -uniform(0.0, w), y0 = -uniform(0.0, h);
			lua << "  deck" << d << ":setRect(" << x0 << ", " << y0 << ", " << x0 + w << ", " << y0 + h << ")\n";
		}
		if (pick(3) == 0) {
			// What a deck picks for the props that draw it: a texture or a shader of its own.
			const int d = 1 + pick(decks - 1);
			if (pick(2)) {
				lua << "  deck" << d << ":setTexture(textures[" << 1 + pick(2) << "])\n";
			} else {
				lua << "  deck" << d << ":setShader(" << (pick(2) ? "shader" : "shader2") << ")\n";
			}
		}
		if (pick(3) == 0) {
			// An item flipped (the same item, another index word), or back.
			const uint32_t flips[] = {0u, 0x20000000u, 0x40000000u, 0x60000000u};
			lua << "  " << propRef() << ":setIndex(" << (1u | flips[pick(4)]) << ")\n";
		}
		if (pick(2)) {
			// Props whose item a remapper flips: the deck's stamp does not see it.
			const uint32_t flips[] = {0u, 0x20000000u, 0x40000000u, 0x60000000u};
			lua << "  " << propRef() << ":setRemapper(remapper) remapper:setRemap(1, " << (1u | flips[pick(4)]) << ")\n";
		}
		if (pick(3) == 0) {
			// A deck's items measured by a bounds deck, or by the deck itself again.
			const int d = 1 + pick(decks - 1);
			if (pick(2)) {
				lua << "  deck" << d << ":setBoundsDeck(boxes)\n";
			} else {
				lua << "  deck" << d << ":setBoundsDeck(nil)\n";
			}
		}
		if (pick(2)) {
			lua << "  boxes:setBounds(1, " << -uniform(2, 20) << ", " << -uniform(2, 20) << ", 0, " << uniform(2, 20) << ", "
			    << uniform(2, 20) << ", 0)\n";
		}
		if (pick(3) == 0) {
			lua << "  patch:setRect(" << -uniform(2, 12) << ", " << -uniform(2, 12) << ", " << uniform(2, 12) << ", "
			    << uniform(2, 12) << ")\n";
		}
		switch (pick(4)) {
			case 0:
				lua << "  scissors[" << 1 + pick(2) << "]:setRect(" << -uniform(4, 30) * zoom << ", "
				    << -uniform(4, 20) * zoom << ", " << uniform(4, 30) * zoom << ", " << uniform(4, 20) * zoom << ")\n";
				break;
			case 1:
				lua << "  scissors[2]:setLoc(" << camX + uniform(-10, 10) * zoom << ", " << camY + uniform(-10, 10) * zoom
				    << ")\n";
				break;
			case 2: lua << "  " << propRef() << ":setScissorRect(scissors[" << 1 + pick(2) << "])\n"; break;
			case 3: lua << "  " << propRef() << ":setBlendMode(" << (pick(2) ? "KOVAProp.BLEND_ADD" : "") << ")\n"; break;
			default: break;
		}
		if (pick(2)) lua << "  parents[" << 1 + pick(2) << "]:setVisible(" << (pick(2) ? "true" : "false") << ")\n";
		if (pick(2)) {
			lua << "  do local p = " << propRef() << " p:setAttrLink(" << linkable[pick(4)] << ", " << propRef() << ", "
			    << linkable[pick(4)] << ") links[#links + 1] = p end\n";
		}
		if (pick(3) == 0) lua << "  if #links > 0 then links[#links]:clearAttrLink(0) links[#links] = nil end\n";
		if (pick(2)) lua << "  " << propRef() << ":setAttrLink(KOVAProp.ATTR_Z_ROT, curve, KOVAAnimCurve.ATTR_VALUE)\n";
		if (pick(3) == 0) lua << "  timer:setSpan(" << uniform(0.05, 0.1) << ")\n";
		for (int k = pick(3); k > 0; --k) {
			const int which = pick(3);
			lua << "  " << propRef() << ":setShader(" << (which == 2 ? "nil" : which ? "shader2" : "shader") << ")\n";
		}
		if (pick(2)) lua << "  " << propRef() << ":setColor(unpack(palette[" << 1 + pick(3) << "]))\n";
		if (pick(2)) lua << "  meshes[" << 1 + pick(2) << "]:setVertexBuffer(vbs[" << 1 + pick(2) << "])\n";
		if (pick(3) == 0) {
			lua << "  " << (pick(2) ? "layer" : "inner") << ":setColor(" << uniform(0.5, 1) << ", " << uniform(0.5, 1) << ", "
			    << uniform(0.5, 1) << ", 1)\n";
		}
		lua << "end\n";
	}
	lua << "function step(frame) for _, m in ipairs(movers) do m[1]:setLoc(m[2] + m[4] * frame, m[3]) end\n"
	       "  steps[frame]() end\n"
	       "local function hex(...) local t = {...} for i = 1, #t do t[i] = string.format('%a', t[i]) end\n"
	       "  return table.concat(t, ' ') end\n"
	       "function dump() local lines = {}\n"
	       "  for i, p in ipairs(props) do lines[i] = table.concat({hex(p:getLoc()), hex(p:getRot()), hex(p:getScl()),\n"
	       "    hex(p:getPiv()), hex(p:getWorldLoc()), hex(p:getWorldRot()), hex(p:getWorldScl()),\n"
	       "    hex(p:getBounds()), hex(p:getWorldBounds())}, ' | ') end\n"
	       "  return table.concat(lines, '\\n') end\n";
	return lua.str();
}

/// The scene run FRAMES frames with the short cuts on or off, each in a context of its own.
std::vector<Frame> RunScene(uint32_t seed, bool shortCuts) {
	KOVAShortCuts::Scope scope(shortCuts);
	std::vector<Frame> frames;
	FakeTimeSource clock;
	HeadlessEngine engine;
	if (!OpenFixedStepEngine(engine, SHORT_CUTS_WIDTH, SHORT_CUTS_HEIGHT)) return frames;
	const std::string script = SceneScript(seed);
	EXPECT_EQ(RunLua(script), 0) << script;
	for (int f = 0; f < FRAMES; ++f) {
		StepSceneFrame(clock, f);
		Frame frame;
		frame.mDraws = RenderCountingDraws();
		frame.mPixels = HeadlessEngine::ReadFrame(SHORT_CUTS_WIDTH, SHORT_CUTS_HEIGHT);
		// What scripts read, then the matrices, bounds and colours the engine keeps, as bits.
		frame.mValues = RunLuaCapture("print(dump())");
		frame.mValues += "\n" + StoredPropBits("props");
		frames.push_back(std::move(frame));
	}
	engine.Close();
	return frames;
}

} // namespace

// Each short cut kept wrong on purpose fails here: the 2D quad write and its UV transform
// (the patch and the script's texture), the quad's kept bounds (deck rectangles changed), a
// prop's kept item bounds (deck rectangles, flipped index words, a remapper's flips, a
// bounds deck set, changed and cleared), a
// deck's kept shader and texture (set between frames), both scissor caches (camera moves, a
// scissor changed while the layer draws), the kept world-to-
// window matrix (its stamp, or kept across a camera move), the ease curve kept across modes,
// the pen colour across a shader change (meshes and shaders with the pen colour as a uniform,
// palette colours), the vertex preset across a mesh's buffer, the ambient colour (the layers'
// colours change), visibility under hidden parents, linked inputs and a linked timer; the
// node queue's numbered runs and its references (a queued prop let go mid-frame), and a
// driver's one request per node (a driver moving three props).
// Would have caught the clip-edge snap: sprites whose corners landed a rounding step outside
// the window had them moved onto its edge by a short cut, and whole rows of texels changed.
TEST(ShortCuts, RandomScenesDrawAndMoveAsTheGeneralPaths) {
	for (uint32_t seed = 1; seed <= 8; ++seed) {
		SCOPED_TRACE("seed " + std::to_string(seed));
		const std::vector<Frame> fast = RunScene(seed, true);
		const std::vector<Frame> general = RunScene(seed, false);
		ASSERT_EQ(fast.size(), (size_t)FRAMES);
		ASSERT_EQ(general.size(), (size_t)FRAMES);
		for (size_t f = 0; f < fast.size(); ++f) {
			SCOPED_TRACE("frame " + std::to_string(f + 1));
			ExpectSamePixels(fast[f].mPixels, general[f].mPixels);
			EXPECT_EQ(fast[f].mDraws, general[f].mDraws);
			EXPECT_EQ(FirstDifference(fast[f].mValues, general[f].mValues, "fast", "general"), "");
		}
	}
}
