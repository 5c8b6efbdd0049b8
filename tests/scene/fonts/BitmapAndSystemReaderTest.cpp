// BitmapAndSystemReaderTest.cpp: bitmap font images generated here (frame boxes marked by
// pixels, and equal cells) cut into glyphs, and the system-font reader's glyphs drawn with
// installed faces found by name.
#include "FontFixtures.h"
#include <support/OutputCapture.h>
#include <unistd.h>
#include <scene/fonts/KOVABitmapFontReader.h>
#include <scene/fonts/KOVASCFontReader.h>
#include <core/streams/USChunkedStream.h>
#include <gfx/images/KOVAImage.h>
#include <core/strings/utf8.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kRed = 0xff0000ff;    // row markers
constexpr uint32_t kWhite = 0xffffffff;  // glyph texels

void Fill(KOVAImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
	for (int32_t y = y0; y <= y1; ++y) {
		for (int32_t x = x0; x <= x1; ++x) image.SetColor(x, y, color);
	}
}

/// Three frame boxes on baseline row 10 of a transparent 24 x 14 image: a 2 x 6 glyph, a
/// 2 x 9 glyph and an empty one.
void DrawFrameBoxes(KOVAImage& image) {
	image.Init(24, 14, USPixelFormat::COLOR_RGBA_8888);
	image.SetColor(0, 10, kRed);
	const int32_t boxes[3][4] = {{1, 6, 2, 12}, {8, 13, 1, 13}, {15, 19, 3, 12}};  // left, right, top, bottom
	for (const auto& b : boxes) {
		image.SetColor(b[0], 10, kRed);
		image.SetColor(b[1], 10, kRed);
		image.SetColor(b[0] + 1, b[2], kRed);
		image.SetColor(b[0] + 1, b[3], kRed);
	}
	Fill(image, 3, 5, 4, 10, kWhite);
	Fill(image, 10, 2, 11, 10, kWhite);
}

/// The image as PNG bytes in a stream at its start.
void AsPNG(const KOVAImage& image, USChunkedStream& stream) {
	ASSERT_TRUE(image.WritePNG(stream));
	stream.SetCursor(0);
}

struct GlyphBox {
	int32_t mXMin, mXMax, mYMin, mYMax;
	uint32_t mBase;
	bool mEmpty;
};

void ExpectGlyphBox(const KOVABitmapFontPage& page, uint32_t code, const GlyphBox& box) {
	SCOPED_TRACE((char)code);
	auto found = page.mGlyphs.find(code);
	ASSERT_NE(found, page.mGlyphs.end());
	EXPECT_EQ(found->second.mXMin, box.mXMin);
	EXPECT_EQ(found->second.mXMax, box.mXMax);
	EXPECT_EQ(found->second.mYMin, box.mYMin);
	EXPECT_EQ(found->second.mYMax, box.mYMax);
	EXPECT_EQ(found->second.mBase, box.mBase);
	EXPECT_EQ(found->second.mEmpty, box.mEmpty);
}

} // namespace

TEST_F(FontTest, FrameBoxesAreFoundByTheirMarkers) {
	KOVAImage image;
	DrawFrameBoxes(image);
	{
		KOVABitmapFontPage page;
		USChunkedStream stream;
		AsPNG(image, stream);
		ASSERT_TRUE(KOVABitmapFontReader::LoadPage(page, stream, "ab_", true, false));
		EXPECT_EQ(page.mGlyphs.size(), 3u);
		ExpectGlyphBox(page, 'a', {3, 5, 5, 11, 5, false});
		ExpectGlyphBox(page, 'b', {10, 12, 2, 11, 8, false});
		ExpectGlyphBox(page, '_', {16, 19, 4, 12, 6, true});
		EXPECT_EQ(page.mLargestBase, 8u);
		EXPECT_EQ(page.mLargestHeight, 9u);
	}
	{
		// Without trim the frame boxes stay; fewer characters than boxes stop the scan.
		KOVABitmapFontPage page;
		USChunkedStream stream;
		AsPNG(image, stream);
		ASSERT_TRUE(KOVABitmapFontReader::LoadPage(page, stream, "a", false, false));
		EXPECT_EQ(page.mGlyphs.size(), 1u);
		ExpectGlyphBox(page, 'a', {2, 6, 3, 12, 7, false});
	}
	{
		// A marker colour equal to the top-left texel marks nothing.
		image.SetColor(0, 0, kRed);
		KOVABitmapFontPage page;
		USChunkedStream stream;
		AsPNG(image, stream);
		ASSERT_TRUE(KOVABitmapFontReader::LoadPage(page, stream, "ab_", true, false));
		EXPECT_TRUE(page.mGlyphs.empty());
	}
	{
		KOVABitmapFontPage page;
		USChunkedStream garbage;
		garbage.WriteBytes("not an image", 12);
		garbage.SetCursor(0);
		EXPECT_FALSE(KOVABitmapFontReader::LoadPage(page, garbage, "a", true, false));
		EXPECT_TRUE(page.mGlyphs.empty());
	}
}

TEST_F(FontTest, CellsModeCutsEqualCells) {
	KOVAImage image;
	image.Init(100, 10, USPixelFormat::COLOR_RGBA_8888);
	image.SetColor(40, 3, kWhite);
	image.SetColor(99, 5, kWhite);  // column 99 belongs to no cell
	KOVABitmapFontPage page;
	USChunkedStream stream;
	AsPNG(image, stream);
	ASSERT_TRUE(KOVABitmapFontReader::LoadPage(page, stream, "xyz", false, true));
	ExpectGlyphBox(page, 'x', {0, 33, 0, 10, 10, false});
	ExpectGlyphBox(page, 'y', {33, 66, 0, 10, 10, false});
	ExpectGlyphBox(page, 'z', {66, 99, 0, 10, 10, false});
	stream.SetCursor(0);
	ASSERT_TRUE(KOVABitmapFontReader::LoadPage(page, stream, "xyz", true, true));
	ExpectGlyphBox(page, 'y', {40, 41, 3, 4, 10, false});
	ExpectGlyphBox(page, 'z', {66, 99, 0, 10, 10, true});
	EXPECT_EQ(page.mLargestBase, 10u);
	EXPECT_EQ(page.mLargestHeight, 10u);
}

TEST_F(FontTest, BitmapGlyphsAreCutIntoTheCacheInItsFormat) {
	KOVAImage image;
	DrawFrameBoxes(image);
	Owned<KOVAFont> font;
	font->SetCache(new KOVAGlyphCache());  // one-byte alpha pages; the image is RGBA
	KOVABitmapFontReader* reader = new KOVABitmapFontReader();
	font->SetReader(reader);
	USChunkedStream stream;
	AsPNG(image, stream);
	ASSERT_TRUE(KOVABitmapFontReader::LoadPage(reader->AffirmPage(12), stream, "ab_", true, false));

	font->RequestGlyphs(12, "ab_d");
	font->RequestGlyph(13, 'a');  // no page of that size
	font->RenderPendingGlyphs();
	KOVAGlyphSet* set = font->FindGlyphSet(12);
	EXPECT_FLOAT_EQ(set->GetAscent(), 8);
	EXPECT_FLOAT_EQ(set->GetHeight(), 9);
	const KOVAGlyph* a = set->FindGlyph('a');
	EXPECT_FLOAT_EQ(a->GetWidth(), 2);
	EXPECT_FLOAT_EQ(a->GetHeight(), 6);
	EXPECT_FLOAT_EQ(a->GetAdvanceX(), 2);
	EXPECT_FLOAT_EQ(a->GetBearingY(), 5);
	ASSERT_EQ(a->GetPageID(), 0u);
	KOVAImage* pageImage = font->GetCache()->PageImageFor(*a);
	ASSERT_NE(pageImage, nullptr);
	EXPECT_EQ(pageImage->GetColorFormat(), (uint32_t)USPixelFormat::COLOR_A_8);
	EXPECT_EQ(pageImage->GetPixel((int32_t)a->GetSrcX(), (int32_t)a->GetSrcY()), 255u) << "alpha of the white texel";
	EXPECT_EQ(pageImage->GetPixel((int32_t)a->GetSrcX() + 2, (int32_t)a->GetSrcY()), 0u) << "the gap";
	EXPECT_EQ(set->FindGlyph('_')->GetWidth(), 0.0f) << "empty box";
	EXPECT_EQ(set->FindGlyph('_')->GetPageID(), KOVAGlyph::NO_PAGE);
	EXPECT_EQ(set->FindGlyph('d')->GetPageID(), KOVAGlyph::NO_PAGE) << "no box for d";
	KOVAGlyphSet* other = font->FindGlyphSet(13);
	EXPECT_EQ(other->GetHeight(), 0.0f);
	EXPECT_EQ(other->FindGlyph('a')->GetWidth(), 0.0f);
	EXPECT_EQ(other->FindGlyph('a')->GetPageID(), KOVAGlyph::NO_PAGE);
}

//----------------------------------------------------------------//
// System fonts

TEST_F(FontTest, SystemFaceNamesResolveToInstalledFontsOrDejaVuSans) {
	struct Case {
		const char* mName;
		const char* mFile;  ///< "" when no installed face has the name
	} cases[] = {
	    {"DejaVuSansMono", kDejaVuSansMono},
	    {"DejaVu Sans Mono", kDejaVuSansMono},
	    {"/fonts/dejavusans.ttf", kDejaVuSans},
	    // Names that once fell back to DejaVu Sans silently: a family's regular face, and
	    // faces by PostScript name and by full name.
	    {"DejaVu Serif", kDejaVuSerif},
	    {"DejaVuSerif-Bold", kDejaVuSerifBold},
	    {"DejaVu Serif Bold", kDejaVuSerifBold},
	    {"dejavusans-bold", kDejaVuSansBold},
	    {"NoSuchFaceAnywhere", ""},
	    {"", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		EXPECT_EQ(KOVASCFontReader::ResolveFaceFile(c.mName), c.mFile);
	}
	EXPECT_EQ(KOVASCFontReader::SystemFontFile(), kDejaVuSans);
}

// A face name ("DejaVu Serif") finds that installed face rather than DejaVu Sans; a name no
// installed face has falls back with a message naming it as the script gave it; a font without
// a name asks for the system font and hears nothing.
TEST_F(FontTest, SystemFacesAreFoundByTheirNameAndFallBacksAreLogged) {
	const struct {
		const char* mName;  ///< null: no name loaded
		const char* mSaid;
	} cases[] = {
	    {"DejaVu Serif", ""},
	    {"NoSuchFaceAnywhere", "No installed font named \"NoSuchFaceAnywhere\": using DejaVu Sans\n"},
	    {nullptr, ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.mName ? c.mName : "(no name)");
		Owned<KOVAFont> font;
		font->SetFilename(c.mName);
		font->SetCache(new KOVAGlyphCache());
		KOVASCFontReader* reader = new KOVASCFontReader();
		font->SetReader(reader);
		font->RequestGlyphs(16, "W");
		fflush(stderr);
		OutputCapture err(STDERR_FILENO);
		font->RenderPendingGlyphs();
		font->RequestGlyphs(16, "i");  // a second pass keeps the face: no second message
		font->RenderPendingGlyphs();
		fflush(stderr);
		EXPECT_EQ(err.Take(), c.mSaid);
		EXPECT_EQ(reader->GetFaceName(), font->GetFilename());
	}
	// The serif face draws a serif W: not DejaVu Sans's pixels.
	auto drawW = [](const char* name) {
		Owned<KOVAFont> font;
		font->SetFilename(name);
		font->SetCache(new KOVAGlyphCache());
		font->SetReader(new KOVASCFontReader());
		font->RequestGlyphs(24, "W");
		font->RenderPendingGlyphs();
		const KOVAGlyph* glyph = font->FindGlyphSet(24)->FindGlyph('W');
		KOVAImage* image = font->GetCache()->PageImageFor(*glyph);
		std::vector<uint32_t> pixels;
		for (int32_t y = 0; image && y < (int32_t)image->GetHeight(); ++y) {
			for (int32_t x = 0; x < 24; ++x) pixels.push_back(image->GetPixel((int32_t)glyph->GetSrcX() + x, y));
		}
		return pixels;
	};
	EXPECT_NE(drawW("DejaVu Serif"), drawW("DejaVu Sans"));
	EXPECT_EQ(drawW("DejaVuSans-Bold"), drawW("DejaVu Sans Bold"));
}

namespace {

/// A glyph's ink as its cache page holds it, texel by texel from the pen on the baseline
/// (y down), read over the glyph's box only.
struct PenInk {
	std::map<std::pair<int32_t, int32_t>, uint32_t> mCoverage;
	int32_t mTop = INT32_MAX, mBottom = INT32_MIN;  ///< rows with ink, bottom exclusive

	PenInk(KOVAFont& font, const KOVAGlyph& glyph) {
		KOVAImage* image = font.GetCache()->PageImageFor(glyph);
		if (!image) return;
		for (int32_t y = 0; y < (int32_t)glyph.GetHeight(); ++y) {
			for (int32_t x = 0; x < (int32_t)glyph.GetWidth(); ++x) {
				uint32_t coverage = image->GetPixel((int32_t)glyph.GetSrcX() + x, (int32_t)glyph.GetSrcY() + y);
				if (!coverage) continue;
				int32_t penY = y - (int32_t)glyph.GetBearingY();
				mCoverage[{x + (int32_t)glyph.GetBearingX(), penY}] = coverage;
				mTop = std::min(mTop, penY);
				mBottom = std::max(mBottom, penY + 1);
			}
		}
	}
	int32_t Height() const { return mCoverage.empty() ? 0 : mBottom - mTop; }
	/// Texels that differ from the other ink moved down by rows by more than a few levels of
	/// coverage (what FreeType's bitmap and span renderers round differently below the
	/// baseline); a texel missing on one side counts as 0.
	int32_t Differences(const PenInk& other, int32_t rows) const {
		std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> both;
		for (const auto& texel : mCoverage) both[texel.first].first = (int32_t)texel.second;
		for (const auto& texel : other.mCoverage) both[{texel.first.first, texel.first.second + rows}].second = (int32_t)texel.second;
		int32_t differences = 0;
		for (const auto& texel : both) differences += std::abs(texel.second.first - texel.second.second) > 4;
		return differences;
	}
};

} // namespace

// Each character is drawn at the selected size as FreeType draws the same face (the outline
// reader beside it), with the face's advance, on the pen's baseline, and whole: accents above
// capitals and descenders below the line keep every texel. Every character of a size shares
// one line box (the face's ascender to descender), grown only where ink reaches beyond it.
// The outline reader puts its rows at its own height from the pen, so the two are compared
// with H standing on the pen's baseline in both.
TEST_F(FontTest, SystemGlyphsAreDrawnAsFreeTypeDrawsTheFace) {
	Owned<KOVAFont> system;
	system->SetFilename("DejaVu Sans");
	system->SetCache(new KOVAGlyphCache());
	system->SetReader(new KOVASCFontReader());
	OutlineFont outline(kDejaVuSans);
	const char* text = "H\xC3\x96\xC3\x89\xC3\x85gpjWm|";  // H Ö É Å g p j W m |
	for (int32_t size = 8; size <= 48; ++size) {
		system->RequestGlyphs((float)size, text);
		outline->RequestGlyphs((float)size, text);
	}
	system->RenderPendingGlyphs();
	outline->RenderPendingGlyphs();

	for (int32_t size = 8; size <= 48; ++size) {
		SCOPED_TRACE(size);
		KOVAGlyphSet* set = system->FindGlyphSet((float)size);
		KOVAGlyphSet* reference = outline->FindGlyphSet((float)size);
		EXPECT_FLOAT_EQ(set->GetHeight(), (float)size + 1);
		EXPECT_FLOAT_EQ(set->GetAscent(), (float)size + 1);
		const KOVAGlyph* line = set->FindGlyph('H');
		PenInk h(*system, *line), referenceH(*outline, *reference->FindGlyph('H'));
		EXPECT_EQ(h.mBottom, 0) << "H stands on the baseline";
		int32_t shift = h.mBottom - referenceH.mBottom;
		int position = 0;
		for (uint32_t code = utf8_decode_next(text, &position); code; code = utf8_decode_next(text, &position)) {
			SCOPED_TRACE(code);
			const KOVAGlyph* glyph = set->FindGlyph(code);
			const KOVAGlyph* expected = reference->FindGlyph(code);
			ASSERT_NE(glyph->GetPageID(), KOVAGlyph::NO_PAGE);
			EXPECT_FLOAT_EQ(glyph->GetAdvanceX(), expected->GetAdvanceX()) << "the face's advance";
			PenInk drawn(*system, *glyph), freeType(*outline, *expected);
			EXPECT_EQ(drawn.Height(), freeType.Height()) << "ink rows from " << drawn.mTop << " against " << freeType.mTop;
			EXPECT_EQ(drawn.Differences(freeType, shift), 0) << "FreeType's texels at the same places from the pen";
			EXPECT_GE(glyph->GetBearingY(), line->GetBearingY()) << "the line's top";
			EXPECT_GE(glyph->GetHeight() - glyph->GetBearingY(), line->GetHeight() - line->GetBearingY()) << "its bottom";
			if (code == 'g' || code == 'p' || code == 'm' || code == 'W') {
				EXPECT_EQ(glyph->GetBearingY(), line->GetBearingY()) << "one line box for the size";
				EXPECT_EQ(glyph->GetHeight(), line->GetHeight());
			}
		}
	}
}

// A face that cannot draw a size leaves its glyphs squares of the size with no advance: the
// layout gives them no room.
TEST_F(FontTest, SystemGlyphsOfSizesNoFaceDrawAreSquaresWithoutAdvance) {
	Owned<KOVAFont> font;
	font->SetCache(new KOVAGlyphCache());
	font->SetReader(new KOVASCFontReader());
	font->RequestGlyphs(0.5f, "H");
	font->RenderPendingGlyphs();
	const KOVAGlyph* glyph = font->FindGlyphSet(0.5f)->FindGlyph('H');
	EXPECT_FLOAT_EQ(glyph->GetWidth(), 0.5f);
	EXPECT_FLOAT_EQ(glyph->GetHeight(), 0.5f);
	EXPECT_EQ(glyph->GetAdvanceX(), 0.0f);
	EXPECT_EQ(glyph->GetPageID(), KOVAGlyph::NO_PAGE);
}
