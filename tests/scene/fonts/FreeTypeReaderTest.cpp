// FreeTypeReaderTest.cpp: outline glyphs from the installed DejaVu faces: metrics, pixels
// in the cache page, kerning (DejaVu Sans has it, DejaVu Sans Mono has none), faces from
// memory, and faces that fail to open.
#include "FontFixtures.h"
#include <support/OutputCapture.h>
#include <core/data/KOVADataBuffer.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/textures/KOVAImageTexture.h>
#include <scene/fonts/KOVAGlyphCachePage.h>
#include <unistd.h>

namespace {

/// Counts kerning questions; can turn the face's pair list off to force every pair.
class CountingReader : public KOVAFreeTypeFontReader {
public:
	uint32_t mAsked = 0;
	bool mUsePairList = true;
	bool ReadKerning(const KOVAGlyph& a, const KOVAGlyph& b, KOVAKernVec& kern) override {
		++mAsked;
		return KOVAFreeTypeFontReader::ReadKerning(a, b, kern);
	}
	bool ListKernedPairs(const std::vector<uint32_t>& codes, std::vector<std::pair<uint32_t, uint32_t>>& pairs) override {
		return mUsePairList && KOVAFreeTypeFontReader::ListKernedPairs(codes, pairs);
	}
};

/// Largest pixel value inside the glyph's box on its page.
uint32_t MaxCoverage(KOVAFont& font, const KOVAGlyph& glyph) {
	KOVAImage* image = font.GetCache()->PageImageFor(glyph);
	if (!image) return 0;
	uint32_t best = 0;
	for (uint32_t y = glyph.GetSrcY(); y < glyph.GetSrcY() + (uint32_t)glyph.GetHeight(); ++y) {
		for (uint32_t x = glyph.GetSrcX(); x < glyph.GetSrcX() + (uint32_t)glyph.GetWidth(); ++x) {
			best = std::max(best, image->GetPixel((int32_t)x, (int32_t)y));
		}
	}
	return best;
}

const char* kAscii =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

} // namespace

TEST_F(FontTest, FreeTypeGlyphsGetMetricsAndPixels) {
	OutlineFont font(kDejaVuSans);
	ASSERT_EQ(font->GetFilename(), kDejaVuSans);
	font->RequestGlyphs(32, "Ag \xE2\x98\x83");  // A, g, space and a snowman
	font->RequestGlyph(32, 0x10FFFD);         // surely missing: the face's missing-glyph box
	font->RenderPendingGlyphs();
	KOVAGlyphSet* set = font->FindGlyphSet(32);
	ASSERT_NE(set, nullptr);
	EXPECT_GT(set->GetHeight(), 32.0f);
	EXPECT_GT(set->GetAscent(), 20.0f);
	EXPECT_LT(set->GetAscent(), set->GetHeight());

	const KOVAGlyph* a = set->FindGlyph('A');
	EXPECT_GT(a->GetWidth(), 15.0f);
	EXPECT_GT(a->GetAdvanceX(), 15.0f);
	EXPECT_NEAR(a->GetBearingY(), 23.0f, 2.0f);
	EXPECT_EQ(a->GetPageID(), 0u);
	EXPECT_EQ(MaxCoverage(*font, *a), 255u) << "A's strokes are fully covered somewhere";
	const KOVAGlyph* g = set->FindGlyph('g');
	EXPECT_LT(g->GetBearingY(), a->GetBearingY()) << "g has a descender";
	const KOVAGlyph* space = set->FindGlyph(' ');
	EXPECT_GT(space->GetAdvanceX(), 5.0f);
	EXPECT_EQ(MaxCoverage(*font, *space), 0u);
	const KOVAGlyph* missing = set->FindGlyph(0x10FFFD);
	EXPECT_GT(missing->GetAdvanceX(), 0.0f) << "drawn like any other glyph";
	EXPECT_GT(MaxCoverage(*font, *missing), 0u);
	for (const auto& entry : set->GetGlyphMap()) {
		EXPECT_FLOAT_EQ(entry.second.GetHeight(), set->GetGlyphMap().begin()->second.GetHeight())
		    << "every glyph of a size is as tall as the face's box";
	}
}

TEST_F(FontTest, FreeTypeColorPagesGetPremultipliedWhite) {
	OutlineFont font(kDejaVuSans);
	font->GetCache()->SetColorFormat(USPixelFormat::COLOR_RGBA_8888);
	font->RequestGlyph(24, 'H');
	font->RenderPendingGlyphs();
	const KOVAGlyph* h = font->FindGlyphSet(24)->FindGlyph('H');
	KOVAImage* image = font->GetCache()->PageImageFor(*h);
	ASSERT_NE(image, nullptr);
	uint32_t opaque = 0, partial = 0;
	for (uint32_t y = 0; y < image->GetHeight(); ++y) {
		for (uint32_t x = 0; x < 64; ++x) {
			uint32_t color = image->GetColor((int32_t)x, (int32_t)y);
			uint32_t alpha = color >> 24;
			if (!alpha) continue;
			EXPECT_EQ(color & 0xff, alpha) << "premultiplied: red equals alpha";
			if (alpha == 255) ++opaque;
			else ++partial;
		}
	}
	EXPECT_GT(opaque, 20u);
	EXPECT_GT(partial, 0u);
}

TEST_F(FontTest, DejaVuSansKernsAndDejaVuSansMonoDoesNot) {
	OutlineFont sans(kDejaVuSans);
	sans->RequestGlyphs(32, "AVTo");
	sans->RenderPendingGlyphs();
	KOVAGlyphSet* set = sans->FindGlyphSet(32);
	EXPECT_LT(set->FindGlyph('A')->KerningWith('V').mX, 0.0f);
	EXPECT_LT(set->FindGlyph('V')->KerningWith('A').mX, 0.0f);
	EXPECT_LT(set->FindGlyph('T')->KerningWith('o').mX, 0.0f);

	OutlineFont mono(kDejaVuSansMono);
	mono->RequestGlyphs(32, "AVTo");
	mono->RenderPendingGlyphs();
	for (const auto& entry : mono->FindGlyphSet(32)->GetGlyphMap()) {
		EXPECT_EQ(entry.second.GetKernTable().Size(), 0u) << (char)entry.first;
	}
	auto* reader = mono->GetReader()->AsType<KOVAFreeTypeFontReader>();
	reader->LoadFace(*mono);
	EXPECT_FALSE(reader->SupportsKerning());
	reader->ReleaseFace();
}

TEST_F(FontTest, KerningAsksOnlyThePairsTheFaceListsAndFindsTheSameTables) {
	// The face's kern table narrows the questions from every pair to the kerned ones, with
	// the same tables as asking everything.
	std::map<uint32_t, std::vector<std::pair<uint32_t, float>>> tables[2];
	uint32_t asked[2];
	for (int usePairs = 0; usePairs < 2; ++usePairs) {
		Owned<KOVAFont> font;
		font->Load(kDejaVuSans);
		font->SetCache(new KOVAGlyphCache());
		CountingReader* reader = new CountingReader();
		reader->mUsePairList = usePairs == 1;
		font->SetReader(reader);
		font->RequestGlyphs(20, "AVWYTo");
		font->RenderPendingGlyphs();
		font->RequestGlyphs(20, kAscii);  // the second pass kerns new against rendered glyphs
		font->RenderPendingGlyphs();
		for (const auto& entry : font->FindGlyphSet(20)->GetGlyphMap()) {
			const USLeanArray<KOVAKernVec>& table = entry.second.GetKernTable();
			for (uint32_t i = 0; i < table.Size(); ++i) {
				tables[usePairs][entry.first].emplace_back(table[i].mName, table[i].mX);
			}
		}
		asked[usePairs] = reader->mAsked;
	}
	EXPECT_EQ(tables[0], tables[1]);
	EXPECT_GT(tables[1].size(), 10u);
	EXPECT_GE(asked[0], 95u * 95u - 1) << "without the list every pair is asked";
	EXPECT_LT(asked[1], asked[0] / 4);
}

TEST_F(FontTest, MemoryFacesReadTheirOwnCopyOfTheBytes) {
	Owned<KOVADataBuffer> data;
	ASSERT_TRUE(data->LoadFile(kDejaVuSans));
	Owned<KOVAFont> font;
	font->SetDataBuffer(data.Get());
	font->SetCache(new KOVAGlyphCache());
	KOVAFreeTypeFontReader* reader = new KOVAFreeTypeFontReader();
	font->SetReader(reader);
	reader->LoadFace(*font);
	ASSERT_TRUE(reader->HasFace());
	// The script frees the bytes while the face is open: the face keeps reading its copy.
	ASSERT_TRUE(data->Clear());
	reader->SelectFaceSize(16);
	KOVAGlyphSet& set = font->AffirmGlyphSet(16);
	KOVAGlyph& glyph = set.RequestGlyph('Q');
	reader->RasterizeGlyph(*font, glyph);
	reader->ReleaseFace();
	EXPECT_GT(glyph.GetWidth(), 5.0f);
	EXPECT_GT(MaxCoverage(*font, glyph), 200u);
}

// The reader once copied and parsed the whole font file on every rendering pass (~280 ms a
// pass with a 20 MB font). The face is opened once and kept: a later pass renders new glyphs
// even after the file is gone. Another file, or changed buffer bytes, opens a new face.
TEST_F(FontTest, TheFaceIsOpenedOnceAndKeptAcrossPasses) {
	char folder[] = "/tmp/kova-font-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	std::string copy = std::string(folder) + "/face.ttf";
	ASSERT_EQ(std::system(("cp " + std::string(kDejaVuSans) + " " + copy).c_str()), 0);
	Owned<KOVAFont> font;
	ASSERT_TRUE(font->Load(copy.c_str()));
	font->SetCache(new KOVAGlyphCache());
	font->SetReader(new KOVAFreeTypeFontReader());
	font->RequestGlyphs(16, "A");
	font->RenderPendingGlyphs();
	ASSERT_EQ(unlink(copy.c_str()), 0);
	rmdir(folder);
	font->RequestGlyphs(16, "Q");
	font->RenderPendingGlyphs();
	const KOVAGlyph* q = font->FindGlyphSet(16)->FindGlyph('Q');
	EXPECT_GT(q->GetWidth(), 5.0f);
	EXPECT_GT(MaxCoverage(*font, *q), 200u);

	// A data buffer whose bytes change between passes: the new bytes' face draws.
	Owned<KOVADataBuffer> data;
	ASSERT_TRUE(data->LoadFile(kDejaVuSans));
	Owned<KOVAFont> fromBuffer;
	fromBuffer->SetDataBuffer(data.Get());
	fromBuffer->SetCache(new KOVAGlyphCache());
	fromBuffer->SetReader(new KOVAFreeTypeFontReader());
	fromBuffer->RequestGlyphs(16, "i");
	fromBuffer->RenderPendingGlyphs();
	ASSERT_TRUE(data->LoadFile(kDejaVuSansMono));
	fromBuffer->RequestGlyphs(16, "MW");
	fromBuffer->RenderPendingGlyphs();
	KOVAGlyphSet* set = fromBuffer->FindGlyphSet(16);
	EXPECT_LT(set->FindGlyph('i')->GetAdvanceX(), set->FindGlyph('M')->GetAdvanceX()) << "sans: i is narrow";
	EXPECT_EQ(set->FindGlyph('W')->GetAdvanceX(), set->FindGlyph('M')->GetAdvanceX()) << "mono: all alike";
}

TEST_F(FontTest, FacesThatFailToOpenAreReportedAndLeaveNothingOpen) {
	struct Case {
		const char* mName;
		bool mBuffer;
		const char* mSource;
		const char* mMessage;
	} cases[] = {
	    {"missing file", false, "/no/such/font.ttf", "Error loading font: /no/such/font.ttf\n"},
	    {"garbage bytes", true, "this is not a font at all", "Error loading font buffer.\n"},
	    {"empty buffer", true, "", "Error loading font buffer.\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		Owned<KOVAFont> font;
		Owned<KOVADataBuffer> data;
		if (c.mBuffer) {
			data->SetBytes(c.mSource, strlen(c.mSource));
			font->SetDataBuffer(data.Get());
		} else {
			// Fault: a font without a name made the message name nothing.
			font->SetFilename(c.mSource);
		}
		font->SetCache(new KOVAGlyphCache());
		KOVAFreeTypeFontReader* reader = new KOVAFreeTypeFontReader();
		font->SetReader(reader);
		font->RequestGlyph(12, 'A');
		fflush(stderr);
		OutputCapture err(STDERR_FILENO);
		font->RenderPendingGlyphs();
		fflush(stderr);
		EXPECT_EQ(err.Take(), c.mMessage);
		EXPECT_FALSE(reader->HasFace());
		const KOVAGlyph* glyph = font->FindGlyphSet(12)->FindGlyph('A');
		EXPECT_EQ(glyph->GetWidth(), 0.0f) << "metrics stay unset";
		EXPECT_EQ(glyph->GetPageID(), KOVAGlyph::NO_PAGE);
		EXPECT_EQ(font->FindGlyphSet(12)->GetPendingGlyphs(), nullptr);
		reader->ReleaseFace();  // again: nothing to free twice
		font->RebuildKerningAll();
	}
}
