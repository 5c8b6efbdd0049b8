// TextureUnitTest.cpp: sprites of interleaved textures, some of them drawn by a deck whose
// shader samples two units, drawn with the short cuts on and off (where every texture change
// selects its unit again): the same pixels and draw calls, and fewer unit selections.
#include "../props/SceneCompare.h"
#include <core/registry/KOVAShortCuts.h>
#include <gfx/device/KOVAGLRecorder.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace texture_unit {

constexpr uint32_t WIDTH = 160;
constexpr uint32_t HEIGHT = 120;
constexpr int FRAMES = 2;

struct Frame {
	std::vector<uint32_t> mPixels;
	uint32_t mDraws = 0;
	size_t mSelections = 0;  ///< glActiveTexture calls of the frame
	size_t mBinds = 0;       ///< glBindTexture calls of the frame
};

/// Four 4 x 4 textures of their own colours; decks on one of them each, and a deck on two
/// units at once (its shader mixes them); props picking decks at random, each change of deck
/// a change of texture, some of them the two-unit deck's.
std::string SceneScript(uint32_t seed) {
	std::mt19937 rng(seed);
	auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
	std::ostringstream lua;
	lua << "local w, h = " << WIDTH << ", " << HEIGHT << "\n"
	    << "viewport = KOVAViewport.new() viewport:setSize(w, h) viewport:setScale(w, -h) viewport:setOffset(-1, 1)\n"
	       "layer = KOVALayer.new() layer:setViewport(viewport) layer:setSortMode(KOVALayer.SORT_NONE)\n"
	       "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
	       "textures, decks = {}, {}\n"
	       "for t = 1, 4 do\n"
	       "  local image = KOVAImage.new() image:init(4, 4)\n"
	       "  for y = 0, 3 do for x = 0, 3 do image:setRGBA(x, y, t / 4, x / 3, y / 3, (t + x) % 2 == 0 and 1 or 0.5) end end\n"
	       "  textures[t] = KOVATexture.new() textures[t]:load(image)\n"
	       "  decks[t] = KOVAGfxQuad2D.new() decks[t]:setTexture(textures[t]) decks[t]:setRect(-6, -6, 6, 6)\n"
	       "end\n"
	       "pair = KOVAMultiTexture.new() pair:reserve(2) pair:setTexture(1, textures[1]) pair:setTexture(2, textures[4])\n"
	       "mix = KOVAShader.new() mix:reserveUniforms(2)\n"
	       "mix:declareUniformSampler(1, 'a', 1) mix:declareUniformSampler(2, 'b', 2)\n"
	       "mix:setVertexAttribute(1, 'position') mix:setVertexAttribute(2, 'uv') mix:setVertexAttribute(3, 'color')\n"
	       "mix:load('attribute vec4 position; attribute vec2 uv; attribute vec4 color; varying vec2 t;'\n"
	       "  .. ' void main() { gl_Position = position; t = uv; }',\n"
	       "  'precision mediump float; uniform sampler2D a; uniform sampler2D b; varying vec2 t;'\n"
	       "  .. ' void main() { gl_FragColor = mix(texture2D(a, t), texture2D(b, t), 0.5); }')\n"
	       "decks[5] = KOVAGfxQuad2D.new() decks[5]:setTexture(pair) decks[5]:setShader(mix) decks[5]:setRect(-8, -4, 8, 4)\n"
	       "props = {}\n";
	for (int i = 0; i < 160; ++i) {
		lua << "do local p = KOVAProp.new() p:setDeck(decks[" << (pick(8) == 0 ? 5 : 1 + pick(4)) << "])"
		    << " p:setLoc(" << pick(WIDTH) << ", " << pick(HEIGHT) << ")";
		if (pick(6) == 0) lua << " p:setTexture(textures[" << 1 + pick(4) << "])";
		lua << " layer:insertProp(p) props[#props + 1] = p end\n";
	}
	// The second frame: a texture replaced in the pair, another deck's texture changed.
	lua << "function step(frame)\n"
	       "  if frame == 1 then pair:setTexture(2, textures[2]) decks[3]:setTexture(textures[1]) end\n"
	       "end\n";
	return lua.str();
}

std::vector<Frame> RunScene(uint32_t seed, bool shortCuts) {
	KOVAShortCuts::Scope scope(shortCuts);
	std::vector<Frame> frames;
	FakeTimeSource clock;
	HeadlessEngine engine;
	if (!OpenFixedStepEngine(engine, WIDTH, HEIGHT)) return frames;
	const std::string script = SceneScript(seed);
	EXPECT_EQ(RunLua(script), 0) << script;
	for (int f = 0; f < FRAMES; ++f) {
		StepSceneFrame(clock, f);
		Frame frame;
		{
			KOVAGLRecorder gl;
			frame.mDraws = RenderCountingDraws();
			frame.mSelections = gl.Count("glActiveTexture");
			frame.mBinds = gl.Count("glBindTexture");
		}
		frame.mPixels = HeadlessEngine::ReadFrame(WIDTH, HEIGHT);
		frames.push_back(std::move(frame));
	}
	engine.Close();
	return frames;
}

} // namespace texture_unit

// Would have caught a texture bound to whichever unit a two-unit deck left selected (the
// sprite after it drawn with another texture), or a unit kept as selected across frames.
TEST(TextureUnits, InterleavedTexturesDrawAsTheGeneralPathWithFewerSelections) {
	for (uint32_t seed = 1; seed <= 3; ++seed) {
		SCOPED_TRACE("seed " + std::to_string(seed));
		const std::vector<texture_unit::Frame> fast = texture_unit::RunScene(seed, true);
		const std::vector<texture_unit::Frame> general = texture_unit::RunScene(seed, false);
		ASSERT_EQ(fast.size(), (size_t)texture_unit::FRAMES);
		ASSERT_EQ(general.size(), (size_t)texture_unit::FRAMES);
		for (size_t f = 0; f < fast.size(); ++f) {
			SCOPED_TRACE("frame " + std::to_string(f + 1));
			ExpectSamePixels(fast[f].mPixels, general[f].mPixels);
			EXPECT_EQ(fast[f].mDraws, general[f].mDraws);
			EXPECT_EQ(fast[f].mBinds, general[f].mBinds);
			// Each change selects its unit on the general path; the short cut only where the
			// two-unit deck moved GL to another unit (the selections it saves are most of them).
			EXPECT_LT(2 * fast[f].mSelections, general[f].mSelections);
		}
	}
}
