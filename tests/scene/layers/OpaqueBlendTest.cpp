// OpaqueBlendTest.cpp: quads of opaque textures under a blend that leaves an opaque source as
// it is, drawn without blending (short cuts on), against the general path (short cuts off):
// random scenes of textures of every colour format, opaque or not by a texel, sampled nearest
// and linearly, loaded from files premultiplied or not, in colours of full alpha and just below
// it, under every kind of blend, built-in and script shaders, flat and deep quads (a 2D
// camera's depth, a perspective camera's w), a mesh drawn between them; between frames what
// the short cut derives its choice from changes (an image texture made translucent, a texture
// loaded again, a deck's texture replaced, colours and blend modes set): read back pixel for
// pixel, with the same draw calls.
#include "../props/SceneCompare.h"
#include <core/registry/KOVAShortCuts.h>
#include <gfx/device/KOVAGLRecorder.h>
#include <support/FakeTimeSource.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace opaque_blend {

constexpr int FRAMES = 3;

struct Frame {
	std::vector<uint32_t> mPixels;
	uint32_t mDraws = 0;
};

struct Run {
	std::vector<Frame> mFrames;
	size_t mBlendsOff = 0;  ///< glDisable(GL_BLEND) calls while the frames were drawn
};

/// A random scene as a Lua script: a layer the window's size in pixels (y down) under one kind
/// of camera (0 none: flat quads; 1 a 2D camera: quads with a depth; 2 a perspective), sprites
/// of twelve textures, and `step(frame)` changing some of them.
std::string SceneScript(uint32_t seed, uint32_t width, uint32_t height, int cameraKind) {
	std::mt19937 rng(seed);
	auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
	auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
	std::ostringstream lua;
	lua.precision(17);
	lua << "local w, h = " << width << ", " << height << "\n"
	    << "viewport = KOVAViewport.new() viewport:setSize(w, h) viewport:setScale(w, -h) viewport:setOffset(-1, 1)\n"
	       "layer = KOVALayer.new() layer:setViewport(viewport) layer:setSortMode(KOVALayer.SORT_NONE)\n"
	       "layer:setClearColor(0.2, 0.4, 0.6, 1)\n"
	       "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
	       // Eight textures: opaque in four formats, one texel short of opaque, with holes,
	       // an alpha-only one at full alpha, and an image texture that loses a texel's alpha
	       // at frame 2.
	       "local function image(format, alpha)\n"
	       "  local im = KOVAImage.new() im:init(8, 8, format)\n"
	       "  for y = 0, 7 do for x = 0, 7 do im:setRGBA(x, y, x / 7, y / 7, (x + y) % 3 / 2, alpha(x, y)) end end\n"
	       "  return im end\n"
	       "local function full() return 1 end\n"
	       "local F = KOVAImage\n"
	       "images = {image(F.COLOR_FMT_RGBA_8888, full), image(F.COLOR_FMT_RGB_888, full),\n"
	       "  image(F.COLOR_FMT_RGB_565, full), image(F.COLOR_FMT_RGBA_4444, full),\n"
	    << "  image(F.COLOR_FMT_RGBA_8888, function(x, y) return (x == " << pick(8) << " and y == " << pick(8)
	    << ") and 254 / 255 or 1 end),\n"
	       "  image(F.COLOR_FMT_RGBA_8888, function(x, y) return (x + y) % 4 == 0 and 0 or 1 end),\n"
	       "  image(F.COLOR_FMT_A_8, full)}\n"
	       "textures = {}\n"
	       "for i, im in ipairs(images) do local t = KOVATexture.new() t:load(im) textures[i] = t end\n"
	       "live = KOVAImageTexture.new() live:init(8, 8)\n"
	       "for y = 0, 7 do for x = 0, 7 do live:setRGBA(x, y, y / 7, 0.5, x / 7, 1) end end\n"
	       "live:invalidate() textures[8] = live\n"
	       // From PNG files, opaque and with holes, each premultiplied (the default) and not.
	       "for i, source in ipairs({1, 6}) do\n"
	       "  local path = os.tmpname() .. '.png' images[source]:writePNG(path)\n"
	       "  for k, transform in ipairs({KOVAImage.TRUECOLOR, KOVAImage.TRUECOLOR + KOVAImage.PREMULTIPLY_ALPHA}) do\n"
	       "    local t = KOVATexture.new() t:load(path, transform) textures[6 + 2 * i + k] = t\n"
	       "  end\n"
	       "  os.remove(path)\n"
	       "end\n";
	for (int i = 1; i <= 12; ++i) {
		const char* filters[] = {"KOVATexture.GL_NEAREST", "KOVATexture.GL_LINEAR"};
		if (pick(3)) lua << "textures[" << i << "]:setFilter(" << filters[pick(2)] << ")\n";
		if (pick(4) == 0) lua << "textures[" << i << "]:setWrap(true)\n";
	}
	lua << "decks = {}\n"
	       "for i, t in ipairs(textures) do local d = KOVAGfxQuad2D.new() d:setTexture(t) d:setRect(-16, -16, 16, 16)\n"
	       "  d:setUVRect(-0.25, 1.25, 1.25, -0.25) decks[i] = d end\n"
	       "shaders = {KOVAShaderMgr.getShader(KOVAShaderMgr.DECK2D_TEX_ONLY_SHADER),\n"
	       "  KOVAShaderMgr.getShader(KOVAShaderMgr.FONT_SHADER)}\n"
	       // A script's program that makes its own alpha.
	       "local s = KOVAShader.new()\n"
	       "s:setVertexAttribute(1, 'position') s:setVertexAttribute(2, 'uv') s:setVertexAttribute(3, 'color')\n"
	       "s:load('attribute vec4 position; attribute vec2 uv; attribute vec4 color; varying vec2 t;'\n"
	       "  .. ' void main() { gl_Position = position; t = uv; }',\n"
	       "  'precision mediump float; uniform sampler2D s; varying vec2 t;'\n"
	       "  .. ' void main() { gl_FragColor = vec4(texture2D(s, t).rgb, t.x); }')\n"
	       "shaders[3] = s\n"
	       "colors = {{1, 1, 1, 1}, {0.25, 0.75, 1, 1}, {1, 1, 1, 254 / 255}, {1, 0.5, 0.125, 0.5}}\n"
	       "blends = {{1, 771}, {770, 771}, {770, 1}, {774, 0}, {1, 0}, {0, 771}}\n"
	       "props = {}\n";
	switch (cameraKind) {
		case 0: break;  // no camera: flat quads
		case 1:  // a 2D camera: every quad has a depth
			lua << "camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1)\n"
			    << "camera:setLoc(" << uniform(-50, 50) << ", " << uniform(-50, 50) << ") camera:setRot(0, 0, "
			    << (pick(2) ? 0.0 : uniform(-180, 180)) << ") camera:setScl(" << uniform(0.5, 2) << ")\n"
			    << "layer:setCamera(camera)\n";
			break;
		default:  // a perspective camera: corners of w other than 1
			lua << "camera = KOVACamera.new() camera:setLoc(" << uniform(-20, 20) << ", " << uniform(-20, 20) << ", "
			    << uniform(300, 900) << ") camera:setRot(" << uniform(-20, 20) << ", " << uniform(-20, 20) << ", 0)\n"
			    << "layer:setCamera(camera)\n";
			break;
	}
	const int count = 120;
	const int meshAt = pick(count);
	int texture = 8, colour = 1;  // the first run of the image texture made translucent later
	for (int i = 0; i < count; ++i) {
		if (i == meshAt) {
			// A translucent mesh between opaque sprites: drawn outside the batch, blended.
			lua << "fmt = KOVAVertexFormat.new()\n"
			       "fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 4) fmt:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2)\n"
			       "fmt:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)\n"
			       "vb = KOVAVertexBuffer.new() vb:setFormat(fmt) vb:reserveVerts(3)\n"
			       "for _, p in ipairs({{0, 0}, {w, 0}, {0, h}}) do\n"
			       "  vb:writeFloat(p[1], p[2], 0, 1) vb:writeFloat(0.5, 0.5) vb:writeColor32(1, 0, 0, 0.5)\n"
			       "end vb:bless()\n"
			       "mesh = KOVAMesh.new() mesh:setVertexBuffer(vb) mesh:setPrimType(KOVAMesh.GL_TRIANGLES)\n"
			       "mesh:setTexture(textures[1])\n"
			       "do local p = KOVAProp.new() p:setDeck(mesh) layer:insertProp(p) end\n";
		}
		// Runs of one texture and colour, as a tile map's or a sprite sheet's.
		if (pick(8) == 0) texture = 1 + pick(12);
		if (pick(10) == 0) colour = 1 + pick(4);
		lua << "do local p = KOVAProp.new() p:setDeck(decks[" << texture << "]) p:setColor(unpack(colors[" << colour
		    << "]))\n";
		if (pick(12) == 0) lua << "  p:setShader(shaders[" << 1 + pick(3) << "])\n";
		if (pick(12) == 0) lua << "  p:setBlendMode(unpack(blends[" << 1 + pick(6) << "]))\n";
		switch (pick(8)) {
			case 0:  // huge
				lua << "  p:setLoc(" << uniform(0, width) << ", " << uniform(0, height) << ") p:setScl("
				    << uniform(10, 60) << ", " << uniform(10, 60) << ")\n";
				break;
			case 1:  // across an edge
				lua << "  p:setLoc(" << (pick(2) ? 0.0 : (double)width) + uniform(-20, 20) << ", "
				    << uniform(-20, height + 20.0) << ")\n";
				break;
			default:
				lua << "  p:setLoc(" << uniform(0, width) << ", " << uniform(0, height) << ")\n";
				break;
		}
		if (pick(4) == 0) lua << "  p:setRot(0, 0, " << uniform(-180, 180) << ")\n";
		if (pick(6) == 0) lua << "  p:setScl(" << (pick(2) ? -1 : 1) * uniform(0.3, 3) << ", " << uniform(0.3, 3) << ")\n";
		if (pick(12) == 0) lua << "  local x, y = p:getLoc() p:setLoc(x, y, " << uniform(-0.5, 0.5) << ")\n";
		lua << "  layer:insertProp(p) props[#props + 1] = p end\n";
	}
	// Blend modes set between frames, on props drawn in runs.
	std::ostringstream blendSets;
	for (int i = 0; i < 6; ++i) {
		blendSets << " props[" << 1 + pick(count) << "]:setBlendMode(unpack(blends[" << 1 + pick(6) << "]))";
	}
	lua << "function step(frame)\n"
	       "  for i = 1 + frame, #props, 5 do local x, y = props[i]:getLoc() props[i]:setLoc(x + 3, y - 2) end\n"
	       "  if frame == 1 then for x = 0, 7 do live:setRGBA(x, 4, 1, 1, 1, 0.5) end live:invalidate(0, 4, 8, 5)\n"
	       "    textures[1]:load(images[5]) decks[2]:setTexture(textures[6]) decks[6]:setTexture(textures[2])\n"
	    << "   " << blendSets.str() << " end\n"
	       "  if frame == 2 then props[1]:setColor(1, 1, 1, 1) layer:setColor(1, 1, 1, 254 / 255) end\n"
	       "end\n";
	return lua.str();
}

Run RunScene(uint32_t seed, uint32_t width, uint32_t height, int cameraKind, bool shortCuts) {
	KOVAShortCuts::Scope scope(shortCuts);
	Run run;
	FakeTimeSource clock;
	HeadlessEngine engine;
	if (!OpenFixedStepEngine(engine, width, height)) return run;
	const std::string script = SceneScript(seed, width, height, cameraKind);
	EXPECT_EQ(RunLua(script), 0) << script;
	for (int f = 0; f < FRAMES; ++f) {
		StepSceneFrame(clock, f);
		Frame frame;
		{
			KOVAGLRecorder gl;
			frame.mDraws = RenderCountingDraws();
			run.mBlendsOff += gl.Count("glDisable", GL_BLEND);
		}
		frame.mPixels = HeadlessEngine::ReadFrame(width, height);
		run.mFrames.push_back(std::move(frame));
	}
	engine.Close();
	return run;
}

} // namespace opaque_blend

// Would have caught a blend held off for a texture with one translucent texel, for a colour of
// alpha 254, for corners of w other than 1 (linear interpolation of a perspective's colours),
// for a script's program or another blend, across a mesh drawn outside the batch, and for an
// image texture made translucent after its upload.
TEST(OpaqueBlend, RandomScenesDrawAsTheGeneralPath) {
	// Small windows (an odd size among them) keep the sanitizer build's run short; the
	// scenes' variety is in their seeds.
	const uint32_t sizes[][2] = {{320, 240}, {239, 177}};
	uint32_t seed = 0;
	size_t fastOff = 0, generalOff = 0;
	for (const auto& size : sizes) {
		for (int cameraKind = 0; cameraKind < 3; ++cameraKind) {
			++seed;
			SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(size[0]) + " x " + std::to_string(size[1]));
			const opaque_blend::Run fast = opaque_blend::RunScene(seed, size[0], size[1], cameraKind, true);
			const opaque_blend::Run general = opaque_blend::RunScene(seed, size[0], size[1], cameraKind, false);
			ASSERT_EQ(fast.mFrames.size(), (size_t)opaque_blend::FRAMES);
			ASSERT_EQ(general.mFrames.size(), (size_t)opaque_blend::FRAMES);
			for (size_t f = 0; f < fast.mFrames.size(); ++f) {
				SCOPED_TRACE("frame " + std::to_string(f + 1));
				ExpectSamePixels(fast.mFrames[f].mPixels, general.mFrames[f].mPixels);
				EXPECT_EQ(fast.mFrames[f].mDraws, general.mFrames[f].mDraws);
			}
			fastOff += fast.mBlendsOff;
			generalOff += general.mBlendsOff;
		}
	}
	// The scenes do take the short cut: its draws turned blending off.
	EXPECT_GT(fastOff, generalOff);
}
