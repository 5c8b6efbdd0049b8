// GlyphCacheTest.cpp: row packing on the dynamic cache's pages (the placement table), page
// growth, glyphs too large for a page, composing pages, colour formats, and the static
// cache's adopted image pages.
#include "FontFixtures.h"
#include <scene/fonts/KOVAGlyphCachePage.h>
#include <scene/fonts/KOVAStaticGlyphCache.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/textures/KOVAImageTexture.h>
#include <gfx/textures/KOVATexture.h>

namespace {

struct Placed {
	uint32_t mPage, mX, mY;
};

/// Places a glyph of the box size in the cache and reports where it went.
Placed Place(KOVAFont& font, KOVAGlyph& glyph, float width, float height) {
	glyph.SetMetrics(width, height, width, 0, height);
	font.GetCache()->ReserveGlyphSpace(font, glyph);
	return {glyph.GetPageID(), glyph.GetSrcX(), glyph.GetSrcY()};
}

} // namespace

TEST_F(FontTest, PlacementFollowsTheRowTable) {
	struct Step {
		float mWidth, mHeight;
		Placed mExpected;
		uint32_t mPageHeight;
	};
	struct Case {
		const char* mName;
		std::vector<Step> mSteps;
	} cases[] = {
	    // 10 x 14 needs a 16-row: the page grows 8 -> 16; 10 x 10 (need 12 >= 12) shares it.
	    {"first glyphs share a row", {{10, 14, {0, 0, 0}, 16}, {10, 10, {0, 12, 0}, 16}}},
	    // Rows 14 (y 0) and 16 (y 14) both have room for need 12: the lower row wins.
	    {"smallest fitting row wins", {{10, 12, {0, 0, 0}, 16}, {10, 14, {0, 0, 14}, 32}, {10, 10, {0, 12, 0}, 32}}},
	    // Need 6 is under 0.8 x 16: a new row of 6 below instead.
	    {"much taller row is passed over", {{10, 14, {0, 0, 0}, 16}, {4, 4, {0, 0, 16}, 32}}},
	    // A full-width row pushes the next glyph into a new row.
	    {"full row", {{1020, 10, {0, 0, 0}, 16}, {10, 10, {0, 0, 12}, 32}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		Owned<KOVAFont> font;
		KOVAGlyphCache* cache = new KOVAGlyphCache();
		font->SetCache(cache);
		std::vector<KOVAGlyph> glyphs(c.mSteps.size());
		for (size_t i = 0; i < c.mSteps.size(); ++i) {
			SCOPED_TRACE(i);
			const Step& step = c.mSteps[i];
			Placed placed = Place(*font, glyphs[i], step.mWidth, step.mHeight);
			EXPECT_EQ(placed.mPage, step.mExpected.mPage);
			EXPECT_EQ(placed.mX, step.mExpected.mX);
			EXPECT_EQ(placed.mY, step.mExpected.mY);
			EXPECT_EQ(cache->GetPage(0)->GetHeight(), step.mPageHeight);
			KOVAImageTexture* texture = cache->GetPage(0)->GetTexture();
			ASSERT_NE(texture, nullptr);
			EXPECT_EQ(texture->KOVAImage::GetHeight(), step.mPageHeight) << "the image follows the page";
			EXPECT_EQ(texture->KOVAImage::GetWidth(), 1024u);
			EXPECT_EQ(texture->GetDirtyState(), (uint32_t)KOVAImageTexture::DIRTY_ALL);
		}
	}
}

TEST_F(FontTest, FullPagesSpillToNewPagesAndTooLargeGlyphsStayUnplaced) {
	Owned<KOVAFont> font;
	KOVAGlyphCache* cache = new KOVAGlyphCache();
	font->SetCache(cache);
	KOVAGlyph big, next, huge, wide;
	EXPECT_EQ(Place(*font, big, 1000, 1000).mPage, 0u);
	EXPECT_EQ(cache->GetPage(0)->GetHeight(), 1024u);
	Placed spill = Place(*font, next, 1000, 100);
	EXPECT_EQ(spill.mPage, 1u);
	EXPECT_EQ(cache->GetPageCount(), 2u);

	// Wider or taller than 1022 texels: unplaced, no page made for it, position untouched.
	huge.SetSourcePosition(7, 9);
	EXPECT_EQ(Place(*font, huge, 10, 1023).mPage, KOVAGlyph::NO_PAGE);
	EXPECT_EQ(huge.GetSrcX(), 7u);
	EXPECT_EQ(Place(*font, wide, 1023, 10).mPage, KOVAGlyph::NO_PAGE);
	EXPECT_EQ(cache->GetPageCount(), 2u);
	EXPECT_EQ(cache->PageImageFor(huge), nullptr);
	EXPECT_EQ(font->GetGlyphTexture(huge), nullptr);

	// The composed image stacks the pages.
	std::unique_ptr<KOVAImage> composed(font->ComposeImage());
	ASSERT_NE(composed, nullptr);
	EXPECT_EQ(composed->GetWidth(), 1024u);
	EXPECT_EQ(composed->GetHeight(), 1024u + cache->GetPage(1)->GetHeight());
	EXPECT_EQ(composed->GetColorFormat(), (uint32_t)USPixelFormat::COLOR_A_8);
}

TEST_F(FontTest, ColorFormatAppliesToPagesMadeLater) {
	Owned<KOVAFont> font;
	KOVAGlyphCache* cache = new KOVAGlyphCache();
	font->SetCache(cache);
	KOVAGlyph first, second;
	Place(*font, first, 1000, 1000);
	EXPECT_FALSE(cache->SetColorFormat(99));
	EXPECT_TRUE(cache->SetColorFormat(USPixelFormat::COLOR_RGBA_8888));
	Place(*font, second, 1000, 1000);
	EXPECT_EQ(cache->GetPage(0)->GetTexture()->GetColorFormat(), (uint32_t)USPixelFormat::COLOR_A_8);
	EXPECT_EQ(cache->GetPage(1)->GetTexture()->GetColorFormat(), (uint32_t)USPixelFormat::COLOR_RGBA_8888);
}

TEST_F(FontTest, StaticCacheCutsAnAdoptedImageIntoSquarePages) {
	Owned<KOVAFont> font;
	font->SetFilename("pages");
	KOVAImage image;
	image.Init(256, 512, USPixelFormat::COLOR_RGBA_8888);
	image.SetColor(5, 300, 0xff00ff00);
	font->SetImage(&image);
	auto* cache = font->GetCache()->AsType<KOVAStaticGlyphCache>();
	ASSERT_NE(cache, nullptr);
	ASSERT_EQ(cache->GetPageCount(), 3u) << "floor(512 / 256) + 1";
	const uint32_t heights[] = {256, 256, 0};
	for (uint32_t i = 0; i < 3; ++i) {
		SCOPED_TRACE(i);
		ASSERT_NE(cache->GetPage(i), nullptr);
		EXPECT_EQ(cache->GetPage(i)->GetHeight(), heights[i]);
	}
	EXPECT_EQ(cache->GetPage(1)->AsType<KOVATexture>()->GetPath(), "");
	// A glyph on the empty last page draws nothing (its texture has no texels).
	KOVAGlyph glyph;
	glyph.SetPageID(2);
	glyph.SetMetrics(4, 4, 4, 0, 4);
	glyph.RenderAt(font->GetGlyphTexture(glyph), 0, 0, 1);
	glyph.SetPageID(3);
	EXPECT_EQ(font->GetGlyphTexture(glyph), nullptr);

	// A zero-sized image leaves no pages; a dynamic cache adopts nothing.
	KOVAImage none;
	font->SetImage(&none);
	EXPECT_EQ(cache->GetPageCount(), 0u);
	Owned<KOVAFont> dynamic;
	KOVAGlyphCache* growing = new KOVAGlyphCache();
	dynamic->SetCache(growing);
	dynamic->SetImage(&image);
	EXPECT_EQ(dynamic->GetCache(), growing);
	EXPECT_EQ(growing->GetPageCount(), 0u);
}
