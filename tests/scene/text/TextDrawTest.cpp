// TextDrawTest.cpp: text drawn into a 64 x 32 headless GL frame and read back: a text box of
// DejaVu Sans lights pixels inside its rectangle only, boxes whose fonts dropped their pages
// and kept draws whose styles, fonts and pages were freed draw no freed memory, glyphs on a
// missing page are skipped, and the drawing functions' text draws through the scene's drawer.
#include <gfx/support/GfxFixtures.h>
#include <gfx/draw/KOVADraw.h>
#include <core/registry/KOVAShortCuts.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAStaticGlyphCache.h>
#include <scene/text/KOVATextBox.h>
#include <scene/text/KOVATextDrawRecord.h>
#include <sim/nodes/KOVANodeMgr.h>
#include "TextBoxRig.h"

namespace {

struct TextReadback : ::testing::Test {
	static constexpr uint32_t WIDTH = 64;
	static constexpr uint32_t HEIGHT = 32;
	KOVAEGLHeadlessContext mGLContext;
	int mContext = 0;

	void SetUp() override {
		ASSERT_TRUE(mGLContext.Create(WIDTH, HEIGHT)) << mGLContext.GetError();
		mContext = AKUNewContext();
		AKUResizeView((int)WIDTH, (int)HEIGHT);
		AKUSetFrameBuffer(mGLContext.GetFrameBuffer());
		AKUProbeGfxContext();
		// One world unit a pixel, origin at the window's centre, y up.
		ASSERT_EQ(RunLua("viewport = KOVAViewport.new() viewport:setSize(64, 32) viewport:setScale(64, 32)\n"
		                 "layer = KOVALayer.new() layer:setViewport(viewport)\n"
		                 "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
		                 "sans = KOVAFont.new() sans:load('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
		                 "sans:setCache(KOVAGlyphCache.new()) sans:setReader(KOVAFreeTypeFontReader.new())\n"
		                 "style = KOVATextStyle.new() style:setFont(sans) style:setSize(12)\n"),
		          0);
	}
	void TearDown() override {
		if (mContext) AKUShutdown();
		mGLContext.Destroy();
	}
	static void Frame(const char* script) {
		ASSERT_EQ(RunLua(script), 0) << script;
		KOVANodeMgr::Get().RunQueue();
		AKURender();
	}
	/// Window pixels (y down) whose colour is not transparent black, inside and outside the rect.
	static void CountLit(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t& inside, uint32_t& outside) {
		inside = outside = 0;
		std::vector<uint8_t> pixels(WIDTH * HEIGHT * 4);
		glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		for (uint32_t row = 0; row < HEIGHT; ++row) {
			uint32_t y = HEIGHT - 1 - row;
			for (uint32_t x = 0; x < WIDTH; ++x) {
				const uint8_t* p = &pixels[(row * WIDTH + x) * 4];
				if (!(p[0] | p[1] | p[2] | p[3])) continue;
				bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
				++(in ? inside : outside);
			}
		}
	}
};

} // namespace

TEST_F(TextReadback, DejaVuTextLightsPixelsInsideTheBoxOnly) {
	// World rect (-24, -10)..(24, 10) covers window pixels 8..56 x 6..26; the text wraps.
	Frame("box = KOVATextBox.new() box:setStyle(style) box:setRect(-24, -10, 24, 10)\n"
	      "box:setYFlip(true) box:setString('Hello text wraps') layer:insertProp(box)");
	uint32_t inside = 0, outside = 0;
	CountLit(8, 6, 56, 26, inside, outside);
	EXPECT_GT(inside, 40u);
	EXPECT_EQ(outside, 0u);

	// The colour of the style shows in the pixels: red text has no green or blue.
	Frame("style:setColor(1, 0, 0, 1)");
	std::vector<uint8_t> pixels(WIDTH * HEIGHT * 4);
	glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	uint32_t red = 0;
	for (size_t i = 0; i < pixels.size(); i += 4) {
		EXPECT_EQ(pixels[i + 1], 0);
		if (pixels[i] > 128) ++red;
	}
	EXPECT_GT(red, 10u);

	// Nothing revealed, nothing drawn.
	Frame("box:setReveal(0)");
	CountLit(0, 0, WIDTH, HEIGHT, inside, outside);
	EXPECT_EQ(inside, 0u);
}

// From boxes that drew pages their font had freed: a new cache, no cache or an adopted image
// dropped the pages a laid-out box still pointed at, and the next draw read freed memory
// (seen by the sanitizer build). Each frame here renders without a node update in between;
// a new growing cache renders the font's glyphs again, no cache leaves nothing to show.
TEST_F(TextReadback, ABoxLaysOutAgainWhenItsFontDropsItsPages) {
	Frame("box = KOVATextBox.new() box:setStyle(style) box:setRect(-24, -10, 24, 10)\n"
	      "box:setYFlip(true) box:setString('Hello') layer:insertProp(box)");
	uint32_t lit = 0, stray = 0;
	CountLit(8, 6, 56, 26, lit, stray);
	EXPECT_GT(lit, 20u);
	struct Step {
		const char* mScript;
		bool mLit;
	};
	const Step steps[] = {
		// A new growing cache gets the font's glyphs again: the box draws from its pages.
		{"sans:setCache(KOVAGlyphCache.new())", true},
		{"sans:setCache(nil)", false},
		{"style:setFont(serif)", true},  // a font of its own: laid out and drawn again
		{"serif:setCache(KOVAGlyphCache.new())", true},
		{"style:setFont(nil) serif = nil", false},
	};
	ASSERT_EQ(RunLua("serif = KOVAFont.new() serif:load('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
	                 "serif:setCache(KOVAGlyphCache.new()) serif:setReader(KOVAFreeTypeFontReader.new())"),
	          0);
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		ASSERT_EQ(RunLua(std::string(step.mScript) + " collectgarbage('collect') collectgarbage('collect')"), 0);
		glClear(GL_COLOR_BUFFER_BIT);
		AKURender();
		uint32_t inside = 0, outside = 0;
		CountLit(8, 6, 56, 26, inside, outside);
		EXPECT_EQ(inside > 20u, step.mLit) << inside;
		EXPECT_EQ(outside, 0u);
	}
}

// A kept draw points at its styles, their fonts' glyphs and the glyph pages, and holds them:
// each freed here, by a script or behind the font's back, and the box drawn again at once
// (no node update in between), the draw reads no freed memory (the sanitizer build checks).
TEST_F(TextReadback, AKeptDrawOutlivesWhatItPointsAt) {
	KOVAShortCuts::Scope shortCuts(true);
	ASSERT_EQ(RunLua(FixedFontScript()), 0);
	// The fixed font's page, white: its glyphs show.
	ASSERT_EQ(RunLua("pageImage:fillRect(0, 0, 64, 64, 1, 1, 1, 1) page:load(pageImage)"), 0);
	struct Case {
		const char* mName;
		const char* mFont;  ///< the box's font: "sans" (a growing cache) or "font" (a fixed page)
		const char* mFree;  ///< a script that frees what the kept draw points at
		bool mBehind;       ///< then the fixed font's cache drops its pages, telling nobody
		bool mLit;          ///< the box shows text after
	};
	const Case cases[] = {
		{"the box's style, replaced and collected", "sans", "box:setStyle(KOVATextStyle.new()) boxStyle = nil", false, false},
		{"the style's font and its glyphs, collected", "sans", "boxStyle:setFont(nil) sans = nil", false, false},
		{"the font's pages, with a new cache", "sans", "sans:setCache(KOVAGlyphCache.new())", false, true},
		{"the font's pages, with no cache", "sans", "sans:setCache(nil)", false, false},
		{"the box and its draw", "sans", "layer:removeProp(box) box = nil boxStyle = nil", false, false},
		// Nothing tells the box: it draws what it kept, from the page it holds.
		{"the pages, behind the font's back", "font", "page = nil", true, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		ASSERT_EQ(RunLua(std::string("sans = KOVAFont.new() sans:load('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
		                             "sans:setCache(KOVAGlyphCache.new()) sans:setReader(KOVAFreeTypeFontReader.new())\n"
		                             "boxStyle = KOVATextStyle.new() boxStyle:setFont(") +
		                 c.mFont + ") boxStyle:setSize(" + (c.mBehind ? "10" : "12") +
		                 ")\n"
		                 "box = KOVATextBox.new() box:setStyle(boxStyle) box:setRect(-24, -10, 24, 10)\n"
		                 "box:setYFlip(true) box:setString('" +
		                 (c.mBehind ? "AB" : "Hello") + "') layer:insertProp(box)"),
		          0);
		for (int i = 0; i < 3; ++i) Frame("");  // drawn twice with one layout, then from what it kept
		KOVATextBox* box = TextBoxRig::Global<KOVATextBox>("box");
		ASSERT_NE(box, nullptr);
		const KOVATextDrawRecord* record = box->GetDrawRecord();
		ASSERT_TRUE(record && record->IsValid());
		EXPECT_EQ(record->GetHeldCount(), 3u) << "the style, its font and the page";
		if (c.mBehind) {
			KOVAFont* font = TextBoxRig::Global<KOVAFont>("font");
			ASSERT_NE(font, nullptr);
			auto* cache = font->GetCache() ? font->GetCache()->AsType<KOVAStaticGlyphCache>() : nullptr;
			ASSERT_NE(cache, nullptr);
			cache->ReservePages(1);
		}
		ASSERT_EQ(RunLua(std::string(c.mFree) + " collectgarbage('collect') collectgarbage('collect')"), 0);
		for (int i = 0; i < 2; ++i) {
			glClear(GL_COLOR_BUFFER_BIT);
			AKURender();
			uint32_t inside = 0, outside = 0;
			CountLit(8, 6, 56, 26, inside, outside);
			EXPECT_EQ(inside > 4u, c.mLit) << inside;
			EXPECT_EQ(outside, 0u);
		}
		ASSERT_EQ(RunLua("if box then layer:removeProp(box) end box = nil boxStyle = nil collectgarbage('collect')"), 0);
	}
}

TEST_F(TextReadback, GlyphsOnAMissingPageAreSkipped) {
	// "C" of the fixed font lies on a page the font does not have: no texture to draw with.
	ASSERT_EQ(RunLua(FixedFontScript()), 0);
	Frame("box = makeBox(40, 20, 'CCC') box:setLoc(-20, -10) layer:insertProp(box)");
	KOVATextBox* box = TextBoxRig::Global<KOVATextBox>("box");
	ASSERT_NE(box, nullptr);
	ASSERT_EQ(box->GetSpriteCount(), 3u);
	EXPECT_EQ(box->GetSprite(0).mTexture, nullptr);
	uint32_t inside = 0, outside = 0;
	CountLit(0, 0, WIDTH, HEIGHT, inside, outside);
	EXPECT_EQ(inside, 0u);
}

TEST_F(TextReadback, DrawTextGoesThroughTheScenesDrawer) {
	KOVAFont* font = TextBoxRig::Global<KOVAFont>("sans");
	ASSERT_NE(font, nullptr);
	KOVAGfxDevice& device = *KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	device.ResetState();
	device.SetFrameBuffer(nullptr);
	device.SetViewport(0.0f, (float)WIDTH, 0.0f, (float)HEIGHT);
	glClearColor(0, 0, 0, 0);
	glClear(GL_COLOR_BUFFER_BIT);
	device.SetPenColor(1.0f, 1.0f, 1.0f, 1.0f);

	// Identity matrices: clip space, one pixel 1/32 of a unit across; the pen starts at
	// (-0.75, -0.5), window pixel (8, 24), and the lines run up the window.
	KOVADraw::SetTextParams(1.0f / 32.0f, font, 12.0f, 0.0f, 0.0f);
	KOVADraw::LayoutTextGlyphs("Hi", -0.75f, -0.5f, 0.0f, 0.0f);
	EXPECT_EQ(KOVADraw::GetPendingGlyphCount(), 2u);
	KOVADraw::RenderTextGlyphs();
	EXPECT_EQ(KOVADraw::GetPendingGlyphCount(), 0u);
	device.Flush();
	uint32_t inside = 0, outside = 0;
	CountLit(7, 8, 32, 25, inside, outside);
	EXPECT_GT(inside, 10u);
	EXPECT_EQ(outside, 0u);

	// A maximum height of less than one line keeps the first line only.
	KOVADraw::SetTextParams(1.0f / 32.0f, font, 12.0f, 0.0f, 0.0f);
	KOVADraw::LayoutTextGlyphs("Hi\nHo", -0.75f, -0.5f, 0.0f, 0.1f);
	EXPECT_EQ(KOVADraw::GetPendingGlyphCount(), 2u);
	KOVADraw::RenderTextGlyphs();
	device.Flush();
}

TEST_F(TextReadback, DebugLinesOutlineTheFrameAndTheLines) {
	// The frame's edges run through pixel centres: column 11 is its left edge.
	Frame("box = KOVATextBox.new() box:setStyle(style) box:setRect(-20.5, -5.5, 20.5, 5.5)\n"
	      "box:setColor(0, 0, 0, 0) box:setString('Hi') layer:insertProp(box) layer:showDebugLines(true)");
	uint32_t inside = 0, outside = 0;
	CountLit(0, 0, WIDTH, HEIGHT, inside, outside);
	EXPECT_EQ(inside, 0u);  // transparent text, every style hidden
	Frame("KOVADebugLines.setStyle(KOVADebugLines.TEXT_BOX, 1, 0, 1, 0, 1)");
	uint8_t rgba[4] = {0, 0, 0, 0};
	glReadPixels(11, (GLint)(HEIGHT - 1 - 16), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
	EXPECT_EQ(rgba[1], 255);
	EXPECT_EQ(rgba[0], 0);
	Frame("KOVADebugLines.showStyle(KOVADebugLines.TEXT_BOX, false)\n"
	      "KOVADebugLines.setStyle(KOVADebugLines.TEXT_BOX_LAYOUT, 1, 1, 0, 0, 1)");
	CountLit(0, 0, WIDTH, HEIGHT, inside, outside);
	EXPECT_GT(inside, 0u);  // the line's rectangle
	glReadPixels(11, (GLint)(HEIGHT - 1 - 16), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
	EXPECT_EQ(rgba[1], 0);
	Frame("KOVADebugLines.showStyle(KOVADebugLines.TEXT_BOX_LAYOUT, false)");
}
