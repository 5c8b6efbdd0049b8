// SpriteRunTest.cpp: a layer's runs of sprites (props drawn with the state the one before them
// left, their quads written alone) against the general path (short cuts off): random scenes
// of many sprites at common window sizes, read back pixel for pixel, with the same draw calls.
// Runs go on across colours and items and are broken and begun again by what else a sprite
// may differ in: a colour a deck's shader takes as a uniform, hidden items, scissor
// rectangles, another deck, drawing state of its own, facing the camera, a layer drawn inside
// the layer; sprites huge, far off, at the world's origin with the identity matrix, off the
// plane z = 0, turned, mirrored, and of a deck whose quad is not a rectangle.
#include "../props/SceneCompare.h"
#include <core/registry/KOVAShortCuts.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <support/FakeTimeSource.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace sprite_run {

constexpr int FRAMES = 3;

struct Frame {
	std::vector<uint32_t> mPixels;
	uint32_t mDraws = 0;
};

/// A random scene as a Lua script: a layer the window's size in pixels (y down), sometimes
/// under a turned or zoomed camera, and `step(frame)` moving some of its sprites.
std::string SceneScript(uint32_t seed, uint32_t width, uint32_t height) {
	std::mt19937 rng(seed);
	auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
	auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
	std::ostringstream lua;
	lua.precision(17);
	lua << "local w, h = " << width << ", " << height << "\n"
	    << "viewport = KOVAViewport.new() viewport:setSize(w, h) viewport:setScale(w, -h) viewport:setOffset(-1, 1)\n"
	       "layer = KOVALayer.new() layer:setViewport(viewport)\n"
	       "layer:setSortMode(KOVALayer.SORT_NONE)\n"
	       "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
	       "local image = KOVAImage.new() image:init(8, 8)\n"
	       "for y = 0, 7 do for x = 0, 7 do image:setRGBA(x, y, x / 7, y / 7, (x + y) % 3 / 2, 1) end end\n"
	       "texture = KOVATexture.new() texture:load(image) texture:setFilter(KOVATexture.GL_NEAREST)\n"
	       "quad = KOVAGfxQuad2D.new() quad:setTexture(texture) quad:setRect(-16, -16, 16, 16)\n"
	       "other = KOVAGfxQuad2D.new() other:setTexture(texture) other:setRect(0, 0, 24, 12)\n"
	       "other:setUVRect(0.25, 0.75, 0.75, 0.25)\n"
	       // Item 1 a rectangle, item 2 a quad that is not one.
	       "sheet = KOVAGfxQuadDeck2D.new() sheet:setTexture(texture) sheet:reserve(2)\n"
	       "sheet:setRect(1, -8, -8, 8, 8) sheet:setQuad(2, -10, -6, 12, -8, 9, 11, -7, 8)\n"
	       "scissors = {KOVAScissorRect.new(), KOVAScissorRect.new()}\n"
	    << "scissors[1]:setRect(" << uniform(0, width / 2) << ", " << uniform(0, height / 2) << ", "
	    << uniform(width / 2, width) << ", " << uniform(height / 2, height) << ")\n"
	    << "scissors[2]:setRect(0, 0, " << uniform(1, width) << ", " << uniform(1, height) << ")\n"
	       "palette = {{1, 1, 1, 1}, {0.25, 0.75, 1, 1}, {1, 0.5, 0.125, 0.5}}\n"
	       "props = {}\n"
	       // A deck whose shader takes the pen colour as a uniform: its sprites of another
	       // colour than the one before them each send theirs.
	       "penShader = KOVAShader.new() penShader:reserveUniforms(1)\n"
	       "penShader:declareUniform(1, 'pen', KOVAShader.UNIFORM_PEN_COLOR)\n"
	       "penShader:setVertexAttribute(1, 'position') penShader:setVertexAttribute(2, 'uv') penShader:setVertexAttribute(3, 'color')\n"
	       "penShader:load('attribute vec4 position; attribute vec2 uv; attribute vec4 color; varying vec2 t;'\n"
	       "  .. ' void main() { gl_Position = position; t = uv; }',\n"
	       "  'precision mediump float; uniform vec4 pen; uniform sampler2D s; varying vec2 t;'\n"
	       "  .. ' void main() { gl_FragColor = texture2D(s, t) * pen; }')\n";
	if (pick(2) == 0) lua << "other:setShader(penShader)\n";
	if (pick(3) == 0) {
		lua << "camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1)\n"
		    << "camera:setLoc(" << uniform(-50, 50) << ", " << uniform(-50, 50) << ") camera:setRot(0, 0, "
		    << (pick(2) ? 0.0 : uniform(-180, 180)) << ") camera:setScl(" << uniform(0.5, 2) << ")\n"
		    << "layer:setCamera(camera)\n";
	}
	if (pick(2) == 0) lua << "layer:setColor(0.75, 1, 0.5, 1)\n";
	// Runs: a stretch of sprites alike but for their matrices, then one that differs.
	const int count = 240;
	const int innerAt = pick(count);
	int colour = 1, scissor = 0, index = 1;
	const char* deck = "quad";
	for (int i = 0; i < count; ++i) {
		if (i == innerAt) {
			lua << "inner = KOVALayer.new() inner:setViewport(viewport) layer:insertProp(inner)\n"
			       "do local p = KOVAProp.new() p:setDeck(quad) p:setLoc(40, 40) inner:insertProp(p) end\n";
		}
		if (pick(12) == 0) colour = 1 + pick(3);
		if (pick(16) == 0) scissor = pick(3);
		if (pick(16) == 0) {
			const uint32_t words[] = {1, 1, 2, 0x20000001u, 0x40000001u, 0x60000001u, 0, 0x80000001u};
			index = (int)words[pick(8)];
		}
		const char* decks[] = {"quad", "quad", "sheet", "other"};
		if (pick(10) == 0) deck = decks[pick(4)];
		lua << "do local p = KOVAProp.new() p:setDeck(" << deck << ") p:setIndex(" << index << ")\n"
		    << "  p:setColor(unpack(palette[" << colour << "]))\n";
		if (scissor) lua << "  p:setScissorRect(scissors[" << scissor << "])\n";
		switch (pick(10)) {
			case 0:  // at the origin, the identity
				break;
			case 1:  // huge
				lua << "  p:setLoc(" << uniform(0, width) << ", " << uniform(0, height) << ") p:setScl("
				    << uniform(20, 400) << ", " << uniform(20, 400) << ")\n";
				break;
			case 2:  // far off
				lua << "  p:setLoc(" << uniform(-1e6, 1e6) << ", " << uniform(-1e6, 1e6) << ")\n";
				break;
			case 3:  // across an edge
				lua << "  p:setLoc(" << (pick(2) ? 0.0 : (double)width) + uniform(-20, 20) << ", "
				    << uniform(-20, height + 20.0) << ")\n";
				break;
			default:
				lua << "  p:setLoc(" << uniform(0, width) << ", " << uniform(0, height) << ")\n";
				break;
		}
		// Off the plane z = 0: quads of the wide layout between the flat ones.
		if (pick(12) == 0) lua << "  local x, y = p:getLoc() p:setLoc(x, y, " << uniform(-0.5, 0.5) << ")\n";
		if (pick(5) == 0) lua << "  p:setRot(0, 0, " << uniform(-180, 180) << ")\n";
		if (pick(8) == 0) lua << "  p:setScl(" << (pick(2) ? -1 : 1) * uniform(0.5, 2) << ", " << uniform(0.5, 2) << ")\n";
		if (pick(30) == 0) lua << "  p:setVisible(false)\n";
		if (pick(30) == 0) lua << "  p:setBillboard(true)\n";
		if (pick(30) == 0) lua << "  p:setBlendMode(KOVAProp.BLEND_ADD)\n";
		if (pick(40) == 0) lua << "  p:setTexture(texture)\n";
		lua << "  layer:insertProp(p) props[#props + 1] = p end\n";
	}
	lua << "function step(frame)\n"
	       "  for i = 1 + frame, #props, 7 do local x, y = props[i]:getLoc() props[i]:setLoc(x + 3, y - 2) end\n"
	       "  if frame == 2 then props[1]:setColor(0.5, 0.5, 0.5, 1) scissors[1]:setRect(10, 10, w / 3, h / 3) end\n"
	       "end\n";
	return lua.str();
}

std::vector<Frame> RunScene(uint32_t seed, uint32_t width, uint32_t height, bool shortCuts) {
	KOVAShortCuts::Scope scope(shortCuts);
	std::vector<Frame> frames;
	FakeTimeSource clock;
	HeadlessEngine engine;
	if (!OpenFixedStepEngine(engine, width, height)) return frames;
	const std::string script = SceneScript(seed, width, height);
	EXPECT_EQ(RunLua(script), 0) << script;
	for (int f = 0; f < FRAMES; ++f) {
		StepSceneFrame(clock, f);
		Frame frame;
		frame.mDraws = RenderCountingDraws();
		frame.mPixels = HeadlessEngine::ReadFrame(width, height);
		frames.push_back(std::move(frame));
	}
	engine.Close();
	return frames;
}

} // namespace sprite_run

// Would have caught a run that drew a sprite differing from its first in any of the ways the
// scenes vary (its quad in the run's colour, under the run's scissor, or with the run's flips),
// one that kept its world matrix across an identity one, and a rectangle's shared products
// applied to a quad that is not one.
TEST(SpriteRun, RandomScenesDrawAsTheGeneralPath) {
	const uint32_t sizes[][2] = {{320, 240}, {800, 600}, {1024, 768}, {1920, 1080}, {1023, 767}};
	uint32_t seed = 0;
	for (const auto& size : sizes) {
		for (int scene = 0; scene < 2; ++scene) {
			++seed;
			SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(size[0]) + " x " + std::to_string(size[1]));
			const std::vector<sprite_run::Frame> fast = sprite_run::RunScene(seed, size[0], size[1], true);
			const std::vector<sprite_run::Frame> general = sprite_run::RunScene(seed, size[0], size[1], false);
			ASSERT_EQ(fast.size(), (size_t)sprite_run::FRAMES);
			ASSERT_EQ(general.size(), (size_t)sprite_run::FRAMES);
			for (size_t f = 0; f < fast.size(); ++f) {
				SCOPED_TRACE("frame " + std::to_string(f + 1));
				ExpectSamePixels(fast[f].mPixels, general[f].mPixels);
				EXPECT_EQ(fast[f].mDraws, general[f].mDraws);
			}
		}
	}
}
