// TextShortCutsTest.cpp: random text scenes drawn through the text short cuts (glyphs that
// bind their own pages, so that boxes share the batch's draws, and boxes drawn again from
// the quads they kept) and through the general path (KOVAShortCuts off), frame by frame,
// and compared pixel for pixel. Between frames, and between a frame's update and its draw,
// the scenes change what a kept draw depends on.
#include "../props/SceneCompare.h"
#include "../fonts/FontFixtures.h"
#include <core/registry/KOVAShortCuts.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAGlyph.h>
#include <scene/fonts/KOVAGlyphSet.h>
#include <scene/text/KOVATextBox.h>
#include <scene/text/KOVATextDrawRecord.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <support/FakeTimeSource.h>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t WIDTH = 160;
constexpr uint32_t HEIGHT = 120;
constexpr int FRAMES = 10;

struct Frame {
	std::vector<uint32_t> mPixels;
	uint32_t mDraws = 0;
	uint32_t mKept = 0;  ///< boxes whose last draw is kept (fast run only)
	/// The outline colour every glyph of the fonts holds after the draw: text boxes leave it
	/// there, and the drawing helpers (a report box's text) draw with it.
	std::string mOutlines;
};

/// A random text scene as a Lua script. Two fonts through FreeType with growing glyph pages
/// (one page shared by many boxes), styles of random sizes, scales, colours and outlines;
/// boxes with markup (named styles, colours, outlines), every alignment, y flips, line and
/// character spacing, word breaks, glyph scales, bent lines, highlights, spooling, scissor
/// rectangles, colours, parents, rotations, priorities, blend modes and depth tests, under a
/// moved and turned camera.
/// `step(frame)` changes, frame by frame, what a kept draw depends on: strings (new glyphs),
/// style colours, outlines and sizes, prop colours and places, highlights, pages, reveals,
/// visibility, the camera, the layer's colour and a box's blend mode. `late(frame)`, run
/// between the update and the draw, changes a style's size so that glyphs are requested and
/// pages filled in the middle of the draw, after boxes drawn from the same page.
std::string SceneScript(uint32_t seed) {
	std::mt19937 rng(seed);
	auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
	auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
	std::ostringstream lua;
	lua.precision(17);
	lua << "KOVALogMgr.setLogLevel(KOVALogMgr.LOG_WARNING)\n";
	lua << "viewport = KOVAViewport.new() viewport:setSize(" << WIDTH << ", " << HEIGHT << ") viewport:setScale("
	    << WIDTH << ", " << HEIGHT << ")\n"
	    << "camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1)\n"
	    << "camera:setLoc(" << (pick(2) ? 0.0 : uniform(-10, 10)) << ", " << (pick(2) ? 0.0 : uniform(-10, 10)) << ")\n"
	    << "camera:setRot(0, 0, " << (pick(3) ? 0.0 : uniform(-20, 20)) << ")\n"
	    << "layer = KOVALayer.new() layer:setViewport(viewport) layer:setCamera(camera)\n"
	    << "layer:setSortMode(KOVALayer.SORT_PRIORITY_ASCENDING)\n"
	    << "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
	    << "local function font(path)\n"
	    << "  local f = KOVAFont.new() f:load(path) f:setReader(KOVAFreeTypeFontReader.new())\n"
	    << "  f:setCache(KOVAGlyphCache.new()) return f end\n"
	    << "fonts = {font('" << kDejaVuSans << "'), font('" << kDejaVuSerif << "')}\n"
	    << "styles = {}\n"
	    << "local function style(f, size, r, g, b, a, scale, outline)\n"
	    << "  local s = KOVATextStyle.new() s:setFont(fonts[f]) s:setSize(size) s:setColor(r, g, b, a)\n"
	    << "  s:setScale(scale) if outline then s:setBingingColor(outline, 0, 1 - outline, 1) end\n"
	    << "  styles[#styles + 1] = s return s end\n";
	const int styleCount = 4;
	for (int s = 0; s < styleCount; ++s) {
		lua << "style(" << (s == 0 ? 1 : 1 + pick(2)) << ", " << 6 + pick(10) << ", " << uniform(0.3, 1) << ", "
		    << uniform(0.3, 1) << ", " << uniform(0.3, 1) << ", " << (pick(3) ? 1.0 : uniform(0.4, 1)) << ", "
		    << (pick(3) ? 1.0 : uniform(0.75, 1.5)) << ", " << (pick(3) ? "nil" : std::to_string(uniform(0, 1))) << ")\n";
	}
	lua << "curve = KOVAAnimCurve.new() curve:reserveKeys(2) curve:setKey(1, 0, 0) curve:setKey(2, 1, "
	    << uniform(-4, 4) << ")\n"
	    << "parent = KOVATransform.new() parent:setLoc(" << uniform(-5, 5) << ", " << uniform(-5, 5) << ")\n";

	// Strings: words of the alphabet and digits, some wrapped in markup.
	static const char* const kWords[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "0123",
	                                     "wizard", "HEX", "sprite", "frame", "kova", "Ae", "yg"};
	auto text = [&](int words) {
		std::string s;
		for (int w = 0; w < words; ++w) {
			std::string word = kWords[pick(16)];
			switch (pick(8)) {
				case 0: word = "<c:f80>" + word + "</>"; break;
				case 1: word = "<c:0f08:fff>" + word + "</></>"; break;
				case 2: word = "<big>" + word + "</>"; break;
				default: break;
			}
			s += word;
			s += pick(6) == 0 ? "\\n" : " ";
		}
		return s;
	};
	const int boxCount = 14 + pick(8);
	lua << "boxes = {}\n";
	for (int b = 0; b < boxCount; ++b) {
		double w = uniform(20, 90), h = uniform(10, 60), x = uniform(-80, 60), y = uniform(-60, 50);
		lua << "do local box = KOVATextBox.new() box:setStyle(styles[" << 1 + pick(styleCount) << "])\n"
		    << "box:setStyle('big', styles[" << 1 + pick(styleCount) << "])\n"
		    << "box:setRect(" << x << ", " << y << ", " << x + w << ", " << y + h << ")\n"
		    << "box:setAlignment(" << pick(3) << ", " << pick(3) << ")\n"
		    << "box:setString('" << text(2 + pick(9)) << "')\n"
		    << "box:setPriority(" << pick(5) << ")\n";
		if (pick(3) == 0) lua << "box:setYFlip(true)\n";
		if (pick(4) == 0) lua << "box:setLineSpacing(" << uniform(0, 4) << ")\n";
		if (pick(4) == 0) lua << "box:setCharSpacing(" << uniform(-1, 2) << ")\n";
		if (pick(4) == 0) lua << "box:setWordBreak(KOVATextBox.WORD_BREAK_CHAR)\n";
		if (pick(5) == 0) lua << "box:setGlyphScale(" << uniform(0.75, 1.5) << ")\n";
		if (pick(6) == 0) lua << "box:reserveCurves(1) box:setCurve(1, curve)\n";
		if (pick(4) == 0) lua << "box:setHighlight(" << 1 + pick(8) << ", " << 1 + pick(10) << ", 1, 0.25, 0.25, 1)\n";
		if (pick(4) == 0) lua << "box:setColor(" << uniform(0.2, 1) << ", " << uniform(0.2, 1) << ", 1, " << uniform(0.5, 1) << ")\n";
		if (pick(5) == 0) lua << "box:setRot(0, 0, " << uniform(-45, 45) << ")\n";
		if (pick(5) == 0) lua << "box:setScl(" << uniform(0.5, 1.5) << ", " << uniform(0.5, 1.5) << ")\n";
		if (pick(5) == 0) lua << "box:setParent(parent)\n";
		if (pick(6) == 0) lua << "box:setSpeed(" << uniform(20, 200) << ") box:spool(" << pick(4) << ")\n";
		if (pick(4) == 0) {
			// Blends under which transparent texels draw nothing (the default among them) and
			// blends under which they do, and depth tested and written.
			static const char* const kBlends[] = {"KOVAProp.BLEND_NORMAL", "KOVAProp.BLEND_ADD", "KOVAProp.BLEND_MULTIPLY",
			                                      "KOVAProp.GL_ZERO, KOVAProp.GL_ONE_MINUS_SRC_ALPHA",
			                                      "KOVAProp.GL_SRC_ALPHA, KOVAProp.GL_ONE_MINUS_SRC_ALPHA"};
			lua << "box:setBlendMode(" << kBlends[pick(5)] << ")\n";
		}
		if (pick(8) == 0) {
			lua << "box:setDepthTest(KOVAProp." << (pick(2) ? "DEPTH_TEST_LESS" : "DEPTH_TEST_ALWAYS") << ") box:setDepthMask("
			    << (pick(2) ? "true" : "false") << ")\n";
		}
		if (pick(6) == 0) {
			lua << "local clip = KOVAScissorRect.new() clip:setRect(" << uniform(-70, 0) << ", " << uniform(-50, 0) << ", "
			    << uniform(0, 70) << ", " << uniform(0, 50) << ") box:setScissorRect(clip)\n";
		}
		lua << "layer:insertProp(box) boxes[#boxes + 1] = box end\n";
	}

	// What changes between frames, one change of each kind on a box or style of its own.
	lua << "local texts = {";
	for (int t = 0; t < FRAMES; ++t) lua << "'" << text(1 + pick(6)) << "', ";
	lua << "}\n"
	    << "function step(f)\n"
	    << "  local n = #boxes\n"
	    << "  local function box(k) return boxes[(f * 7 + k) % n + 1] end\n"
	    << "  if f % 2 == 1 then box(0):setString(texts[f]) end\n"
	    << "  if f % 3 == 2 then styles[f % #styles + 1]:setColor(" << uniform(0.2, 1) << ", 0.5, 1, 1) end\n"
	    << "  if f % 4 == 3 then styles[(f + 1) % #styles + 1]:setBingingColor(0.2, 0.2, 0.9, 1) end\n"
	    << "  if f == 5 then styles[2]:setSize(" << 6 + pick(12) << ") end\n"
	    << "  if f % 3 == 1 then box(1):setColor(1, 0.5, 0.5, 1) end\n"
	    << "  if f % 2 == 0 then box(2):addLoc(1.5, -0.5) end\n"
	    << "  if f == 4 then box(3):setHighlight(2, 6, 0.2, 1, 0.2, 1) end\n"
	    << "  if f == 6 then box(4):nextPage() end\n"
	    << "  if f == 3 then box(5):setReveal(" << 3 + pick(10) << ") end\n"
	    << "  if f == 7 then box(6):setVisible(false) end\n"
	    << "  if f == 8 then box(6):setVisible(true) box(5):revealAll() end\n"
	    << "  if f == 6 then camera:addLoc(2, 1) end\n"
	    << "  if f == 2 then parent:addLoc(0, 2) end\n"
	    << "  if f == 7 then layer:setColor(0.8, 0.9, 1, 1) end\n"
	    << "  if f == 5 then box(7):setBlendMode(KOVAProp.BLEND_NORMAL) end\n"
	    << "  if f == 8 then box(7):setBlendMode(KOVAProp.GL_SRC_ALPHA, KOVAProp.GL_ONE_MINUS_SRC_ALPHA) end\n"
	    << "end\n"
	    << "function late(f)\n"
	    << "  if f == 3 or f == 8 then styles[" << 1 + pick(styleCount) << "]:setSize(" << 6 + pick(12) << ") end\n"
	    << "end\n";
	return lua.str();
}

/// The scene run FRAMES frames with the short cuts on or off, each in a context of its own;
/// `after` runs once the scene is made.
std::vector<Frame> RunScene(uint32_t seed, bool shortCuts, const std::string& after = "") {
	KOVAShortCuts::Scope scope(shortCuts);
	std::vector<Frame> frames;
	FakeTimeSource clock;
	HeadlessEngine engine;
	if (!OpenFixedStepEngine(engine, WIDTH, HEIGHT)) return frames;
	const std::string script = SceneScript(seed) + after;
	EXPECT_EQ(RunLua(script), 0) << script;
	for (int f = 0; f < FRAMES; ++f) {
		StepSceneFrame(clock, f);
		EXPECT_EQ(RunLua("late(" + std::to_string(f) + ")"), 0);
		Frame frame;
		frame.mDraws = RenderCountingDraws();
		frame.mPixels = HeadlessEngine::ReadFrame(WIDTH, HEIGHT);
		KOVALuaStateGuard state(AKUGetMainLuaState());
		lua_getglobal(state, "boxes");
		for (int i = 1; i <= (int)lua_objlen(state, -1); ++i) {
			lua_rawgeti(state, -1, i);
			KOVATextBox* box = state.GetLuaObject<KOVATextBox>(-1, false);
			lua_pop(state, 1);
			frame.mKept += box && box->GetDrawRecord() && box->GetDrawRecord()->IsValid();
		}
		lua_getglobal(state, "fonts");
		for (int i = 1; i <= (int)lua_objlen(state, -1); ++i) {
			lua_rawgeti(state, -1, i);
			KOVAFont* font = state.GetLuaObject<KOVAFont>(-1, false);
			lua_pop(state, 1);
			if (!font) continue;
			for (const auto& set : font->GetGlyphSets()) {
				for (const auto& glyph : set.second.GetGlyphMap()) {
					frame.mOutlines += std::to_string(glyph.first) + ":" + std::to_string(glyph.second.GetOutlineColor()) + " ";
				}
			}
		}
		frames.push_back(std::move(frame));
	}
	engine.Close();
	return frames;
}

} // namespace

// Each part of a kept draw's inputs left out fails here: the layout serial (strings, pages,
// highlights), the reveal count (reveals), the pen and ambient colours (prop and layer
// colours), the device's quad state (moves, the camera, y flips under a moved parent), the
// styles' colours and outlines, the pages' readiness and size (glyphs rendered in the middle
// of the draw), the glyphs' outline colours left for the next box, the run textures, and
// whether the quads were cut to the glyphs' ink (a blend under which transparent texels draw).
TEST(TextShortCuts, RandomTextScenesDrawAsTheGeneralPath) {
	uint32_t keptDraws = 0;
	for (uint32_t seed = 1; seed <= 10; ++seed) {
		SCOPED_TRACE("seed " + std::to_string(seed));
		const std::vector<Frame> fast = RunScene(seed, true);
		const std::vector<Frame> general = RunScene(seed, false);
		ASSERT_EQ(fast.size(), (size_t)FRAMES);
		ASSERT_EQ(general.size(), (size_t)FRAMES);
		for (size_t f = 0; f < fast.size(); ++f) {
			SCOPED_TRACE("frame " + std::to_string(f + 1));
			uint32_t differ = 0, drawn = 0;
			for (size_t i = 0; i < fast[f].mPixels.size(); ++i) {
				differ += fast[f].mPixels[i] != general[f].mPixels[i];
				drawn += general[f].mPixels[i] != general[f].mPixels[0];
			}
			EXPECT_EQ(differ, 0u);
			EXPECT_GT(drawn, 0u);
			EXPECT_EQ(fast[f].mOutlines, general[f].mOutlines);
			// Boxes share draws: never more than the general path's one or more a box.
			EXPECT_LE(fast[f].mDraws, general[f].mDraws);
			keptDraws += fast[f].mKept;
		}
		// From the third frame on most boxes draw what they kept.
		EXPECT_GT(fast.back().mKept, 0u);
	}
	EXPECT_GT(keptDraws, 100u);
}

// A glyph quad cut to its ink rows (a box drawing with the font shader as the preset) against
// the whole line-tall quad (the same program given to the box as its own shader, which keeps
// the whole quad): the pixels are the same but for the rounding of UVs interpolated from
// other corners, 1 of 255 at most. A cut closer than the rows a linear filter reaches, or one
// made under a blend where transparent texels draw, or through a turn, differs by far more.
TEST(TextShortCuts, GlyphQuadsCutToTheirInkDrawTheWholeQuadsPixels) {
	const std::string wholeQuads =
		"for _, box in ipairs(boxes) do box:setShader(KOVAShaderMgr.getShader(KOVAShaderMgr.FONT_SHADER)) end\n";
	uint32_t compared = 0;
	for (uint32_t seed = 1; seed <= 10; ++seed) {
		SCOPED_TRACE("seed " + std::to_string(seed));
		const std::vector<Frame> cut = RunScene(seed, true);
		const std::vector<Frame> whole = RunScene(seed, true, wholeQuads);
		ASSERT_EQ(cut.size(), (size_t)FRAMES);
		ASSERT_EQ(whole.size(), (size_t)FRAMES);
		for (size_t f = 0; f < cut.size(); ++f) {
			SCOPED_TRACE("frame " + std::to_string(f + 1));
			int most = 0;
			for (size_t i = 0; i < cut[f].mPixels.size(); ++i) {
				const uint32_t a = cut[f].mPixels[i], b = whole[f].mPixels[i];
				for (int shift = 0; shift < 32; shift += 8) {
					most = std::max(most, std::abs((int)((a >> shift) & 255) - (int)((b >> shift) & 255)));
				}
				compared += whole[f].mPixels[i] != whole[f].mPixels[0];
			}
			EXPECT_LE(most, 1);
		}
	}
	EXPECT_GT(compared, 10000u);
}
