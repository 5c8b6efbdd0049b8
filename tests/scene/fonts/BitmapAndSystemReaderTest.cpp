// BitmapAndSystemReaderTest.cpp: bitmap font images generated here (frame boxes marked by
// pixels, and equal cells) cut into glyphs, and the system-font reader's square cells drawn
// with installed faces found by name.
#include "FontFixtures.h"
#include <support/OutputCapture.h>
#include <unistd.h>
#include <scene/fonts/KOVABitmapFontReader.h>
#include <scene/fonts/KOVASCFontReader.h>
#include <core/streams/USChunkedStream.h>
#include <gfx/images/KOVAImage.h>
#include <core/strings/utf8.h>
#include <algorithm>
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

struct Box {
	int32_t mXMin, mXMax, mYMin, mYMax;
	uint32_t mBase;
	bool mEmpty;
};

void ExpectBox(const KOVABitmapFontPage& page, uint32_t code, const Box& box) {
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
		ExpectBox(page, 'a', {3, 5, 5, 11, 5, false});
		ExpectBox(page, 'b', {10, 12, 2, 11, 8, false});
		ExpectBox(page, '_', {16, 19, 4, 12, 6, true});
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
		ExpectBox(page, 'a', {2, 6, 3, 12, 7, false});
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
	ExpectBox(page, 'x', {0, 33, 0, 10, 10, false});
	ExpectBox(page, 'y', {33, 66, 0, 10, 10, false});
	ExpectBox(page, 'z', {66, 99, 0, 10, 10, false});
	stream.SetCursor(0);
	ASSERT_TRUE(KOVABitmapFontReader::LoadPage(page, stream, "xyz", true, true));
	ExpectBox(page, 'y', {40, 41, 3, 4, 10, false});
	ExpectBox(page, 'z', {66, 99, 0, 10, 10, true});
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

TEST_F(FontTest, SystemGlyphsAreSquareCellsOfTheSize) {
	for (const char* name : {"DejaVuSansMono", "NoSuchFaceAnywhere"}) {
		SCOPED_TRACE(name);
		Owned<KOVAFont> font;
		font->SetFilename(name);
		font->SetCache(new KOVAGlyphCache());
		font->SetReader(new KOVASCFontReader());
		font->RequestGlyphs(16, "iW");
		font->RenderPendingGlyphs();
		KOVAGlyphSet* set = font->FindGlyphSet(16);
		EXPECT_FLOAT_EQ(set->GetHeight(), 17);
		EXPECT_FLOAT_EQ(set->GetAscent(), 17);
		for (uint32_t code : {(uint32_t)'i', (uint32_t)'W'}) {
			const KOVAGlyph* glyph = set->FindGlyph(code);
			EXPECT_FLOAT_EQ(glyph->GetHeight(), 16);
			EXPECT_GT(glyph->GetWidth(), 0);
			EXPECT_LE(glyph->GetWidth(), 16) << "a wide character advances by the size";
			EXPECT_FLOAT_EQ(glyph->GetAdvanceX(), glyph->GetWidth());
			EXPECT_FLOAT_EQ(glyph->GetBearingY(), 16);
			KOVAImage* image = font->GetCache()->PageImageFor(*glyph);
			ASSERT_NE(image, nullptr);
			uint32_t best = 0;
			for (int32_t y = 0; y < (int32_t)image->GetHeight(); ++y) {
				for (int32_t x = (int32_t)glyph->GetSrcX(); x < (int32_t)(glyph->GetSrcX() + 16); ++x) {
					best = std::max(best, image->GetPixel(x, y));
				}
			}
			EXPECT_GT(best, 128u);
		}
	}
}

namespace {

/// One character drawn by the system reader into a cell of size s placed in the middle of
/// a larger image, with what a check needs of its ink.
struct DrawnCell {
	static constexpr int32_t kMargin = 8;
	int32_t mSize = 0;
	KOVAGlyph mGlyph;
	KOVAImage mImage;
	int32_t mOutside = 0;  ///< inked pixels outside the cell
	std::vector<uint32_t> mRowInk;  ///< the cell's rows: the strongest coverage of each

	DrawnCell(uint32_t code, int32_t size) : mSize(size) {
		mImage.Init((uint32_t)(size + 2 * kMargin), (uint32_t)(size + 2 * kMargin), USPixelFormat::COLOR_A_8);
		mGlyph.SetCode(code);
		mGlyph.SetWidth((float)size);
		mGlyph.SetHeight((float)size);
		mGlyph.SetSourcePosition(kMargin, kMargin);
		char text[8] = {0};
		utf8_encode_code_point(text, code);
		KOVASCFontReader reader;
		reader.DrawSystemText(mImage, text, "DejaVu Sans", mGlyph);
		int32_t right = kMargin + (int32_t)mGlyph.GetAdvanceX();
		mRowInk.assign((size_t)size, 0);
		for (int32_t y = 0; y < (int32_t)mImage.GetHeight(); ++y) {
			for (int32_t x = 0; x < (int32_t)mImage.GetWidth(); ++x) {
				uint32_t coverage = mImage.GetPixel(x, y);
				if (!coverage) continue;
				if (y < kMargin || y >= kMargin + size || x < kMargin || x >= right) {
					++mOutside;
				} else {
					mRowInk[(size_t)(y - kMargin)] = std::max(mRowInk[(size_t)(y - kMargin)], coverage);
				}
			}
		}
	}
	/// Runs of rows with ink that shows (a quarter of full coverage), top to bottom.
	int32_t InkRuns() const {
		int32_t runs = 0;
		bool inRun = false;
		for (uint32_t ink : mRowInk) {
			bool shows = ink >= 64;
			if (shows && !inRun) ++runs;
			inRun = shows;
		}
		return runs;
	}
	/// The lowest row with strong ink (the baseline's row for letters without descenders).
	int32_t LowestRow() const {
		for (int32_t y = mSize - 1; y >= 0; --y) {
			if (mRowInk[(size_t)y] >= 128) return y;
		}
		return -1;
	}
};

} // namespace

// The installed face draws accents on capitals above its ascender at some sizes, and its
// line (ascender to descender) is taller than the size: each character must still be drawn
// whole inside its square cell (nothing outside it), accents apart from their letters, and
// every letter of a size on one baseline, with descenders below it.
TEST_F(FontTest, SystemGlyphsDrawWholeInTheirCellOnOneBaseline) {
	for (int32_t size = 10; size <= 24; ++size) {
		SCOPED_TRACE(size);
		DrawnCell plain('E', size);
		int32_t baseline = plain.LowestRow();
		ASSERT_GE(baseline, 0);
		for (uint32_t code : {0xC9u, 0xC8u, 0xCAu, 0xD6u, 0xC7u, 0xC5u, (uint32_t)'g', (uint32_t)'j', (uint32_t)'W',
		                      (uint32_t)'x', (uint32_t)'|'}) {
			SCOPED_TRACE(code);
			DrawnCell cell(code, size);
			EXPECT_EQ(cell.mOutside, 0) << "ink outside the cell";
			EXPECT_LE(cell.mGlyph.GetAdvanceX(), (float)size);
			EXPECT_EQ(cell.mGlyph.GetBearingY(), (float)size);
			if (code == 0xC9 || code == 0xC8 || code == 0xCA || code == 0xD6) {
				// Below 12 the face's hinting joins a faint accent to its letter.
				if (size >= 12) {
					EXPECT_EQ(cell.InkRuns(), 2) << "the accent apart from its letter";
				}
				EXPECT_EQ(cell.LowestRow(), baseline) << "on the baseline of E";
			} else if (code == 'x') {
				EXPECT_EQ(cell.LowestRow(), baseline);
			} else if (code == 'g' || code == 'j') {
				EXPECT_GT(cell.LowestRow(), baseline) << "a descender below the baseline";
			}
		}
	}
}
