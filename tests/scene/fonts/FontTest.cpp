// FontTest.cpp: glyph sets and requests, the nearest-set choice, the rendering pass and its
// kerning, BMFont descriptions, serialised glyph sets and drawing one glyph.
#include "FontFixtures.h"
#include <support/OutputCapture.h>
#include <support/TestTempDir.h>
#include <scene/fonts/KOVAFontReader.h>
#include <scene/fonts/KOVAGlyphCachePage.h>
#include <scene/fonts/KOVAStaticGlyphCache.h>
#include <scene/decks/KOVAQuadBrush.h>
#include <core/lua/KOVABinding.h>
#include <core/data/KOVADeserializer.h>
#include <core/data/KOVASerializer.h>
#include <core/files/USFileUtil.h>
#include <core/streams/USFileHandleStream.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/textures/KOVATexture.h>
#include <cstring>
#include <map>

namespace {

/// A reader that records what the font asks of it and makes up metrics.
class ScriptedReader : public KOVAFontReader {
public:
	// Calls in the order the font made them. Tests compare the whole vector, so logging one more
	// method here changes every expected sequence.
	std::vector<std::string> mCalls;
	bool mKerning = true;
	const char* GetClassName() const override { return "ScriptedReader"; }
	ScriptedReader() {
		RTTI_BEGIN(ScriptedReader)
			RTTI_EXTEND(KOVAFontReader)
		RTTI_END
	}
	void ReleaseFace() override { mCalls.push_back("release"); }
	// Leaves no entry in mCalls, so the expected sequences do not show it. Height and ascent
	// follow from the size: a set of size 10 gets 12 and 10.
	void ReadFaceMetrics(KOVAGlyphSet& set) override {
		set.SetHeight(set.GetSize() + 2);
		set.SetAscent(set.GetSize());
	}
	/// Every pair whose codes differ by one is kerned by -(left code).
	bool ReadKerning(const KOVAGlyph& a, const KOVAGlyph& b, KOVAKernVec& kern) override {
		// Cleared first, so a pair that is turned down leaves a zero kern rather than the caller's
		// old values.
		kern = KOVAKernVec();
		// The test is one-way: B then C qualifies, C then B does not, so two neighbouring codes
		// give one entry, held by the left glyph.
		if (a.GetCode() + 1 != b.GetCode()) return false;
		// The cast comes before the minus because codes are unsigned; negating the code itself
		// would wrap to a huge positive number.
		kern.mX = -(float)a.GetCode();
		// The entry is named after the right-hand glyph, the code that KerningWith is later asked
		// for.
		kern.mName = b.GetCode();
		return true;
	}
	bool SupportsKerning() override { return mKerning; }
	void LoadFace(KOVAFont&) override { mCalls.push_back("load"); }
	void RasterizeGlyph(KOVAFont&, KOVAGlyph& glyph) override {
		// The cast keeps one byte, so the log is readable for ASCII codes only. Codes from 0x100
		// up are cut short, which does no harm where the log is not compared.
		mCalls.push_back(std::string("raster ") + (char)glyph.GetCode());
		// The arguments are width, height, advance, bearing X and bearing Y. No cache page is
		// assigned, so these glyphs have metrics but no pixels.
		glyph.SetMetrics(4, 6, 5, 0, 6);
	}
	// The size is cut to a whole number for the log; 10.5 would read as "size 10".
	void SelectFaceSize(float size) override { mCalls.push_back("size " + std::to_string((int)size)); }
};

// Walks the GetNext links and keeps list order, which the callers compare as well as the codes. A
// null head gives an empty vector.
std::vector<uint32_t> ListCodes(const KOVAGlyph* glyph) {
	std::vector<uint32_t> codes;
	for (; glyph; glyph = glyph->GetNext()) codes.push_back(glyph->GetCode());
	return codes;
}

} // namespace

TEST_F(FontTest, RequestsQueueOnceAndOnlyWithAGrowingCache) {
	Owned<KOVAFont> font;
	font->RequestGlyph(12, 'A');
	EXPECT_TRUE(font->GetGlyphSets().empty()) << "no cache: requests do nothing";
	font->SetCache(new KOVAStaticGlyphCache());
	font->RequestGlyph(12, 'A');
	EXPECT_TRUE(font->GetGlyphSets().empty()) << "a static cache never grows";

	font->SetCache(new KOVAGlyphCache());
	font->RequestGlyphs(12, "ABA\xC3\xA9");  // A, B, A again, e-acute
	font->RequestGlyph(20, 'A');
	ASSERT_EQ(font->GetGlyphSets().size(), 2u);
	KOVAGlyphSet* set = font->FindGlyphSet(12);
	ASSERT_NE(set, nullptr);
	// New requests go to the front of the list, so A, B, e-acute reads back reversed. The second A
	// adds nothing, and the bytes C3 A9 decode to the single code 0xE9.
	EXPECT_EQ(ListCodes(set->GetPendingGlyphs()), (std::vector<uint32_t>{0xE9, 'B', 'A'}));
	EXPECT_EQ(set->GetRenderedGlyphs(), nullptr);
	EXPECT_FLOAT_EQ(font->GetDefaultSize(), 12.0f) << "the first size requested becomes the default";

	// FetchGlyph makes an empty glyph on no list.
	KOVAGlyph& fetched = set->FetchGlyph('Z');
	EXPECT_EQ(fetched.GetCode(), (uint32_t)'Z');
	EXPECT_EQ(fetched.GetPageID(), KOVAGlyph::NO_PAGE);
	// Still the three requested glyphs: Z is in the set but not queued, so a rendering pass would
	// not pick it up.
	EXPECT_EQ(ListCodes(set->GetPendingGlyphs()).size(), 3u);
}

TEST_F(FontTest, NearestGlyphSetFollowsTheSizeTable) {
	Owned<KOVAFont> font;
	EXPECT_EQ(font->NearestGlyphSet(12), nullptr) << "no sets";
	font->AffirmGlyphSet(10);
	font->AffirmGlyphSet(14);
	// Clears the default size, so that the size 0 row has nothing to fall back on. With a default
	// in place that lookup makes a set, as the end of the test shows.
	font->SetDefaultSize(0);
	struct Case {
		float mAsked;
		float mExpected;  ///< 0: none
	} cases[] = {
		{10, 10}, {14, 14}, {12, 10} /* tie: the smaller */, {12.5f, 14}, {11, 10}, {100, 14},
		{-3, 10}, {0, 0} /* size 0 without a default */,
	};
	// The smallest distance wins: 12.5 is 2.5 from 10 and 1.5 from 14, so 14 is chosen, while 12
	// is 2 from both and takes 10. A negative size is measured the same way: -3 is 13 from 10 and
	// 17 from 14.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mAsked);
		KOVAGlyphSet* set = font->NearestGlyphSet(c.mAsked);
		if (c.mExpected == 0) {
			EXPECT_EQ(set, nullptr);
		} else {
			ASSERT_NE(set, nullptr);
			EXPECT_FLOAT_EQ(set->GetSize(), c.mExpected);
		}
	}
	font->SetDefaultSize(20);
	// This lookup can change the font: asked for size 0 it adds the missing default set, taking
	// the count from two to three.
	KOVAGlyphSet* made = font->NearestGlyphSet(0);
	ASSERT_NE(made, nullptr) << "size 0 takes the default size, made empty";
	EXPECT_FLOAT_EQ(made->GetSize(), 20.0f);
	EXPECT_EQ(font->GetGlyphSets().size(), 3u);
}

TEST_F(FontTest, RenderingPassOpensTheFaceOnceAndGathersKerningBothWays) {
	Owned<KOVAFont> font;
	font->SetCache(new KOVAGlyphCache());
	ScriptedReader* reader = new ScriptedReader();
	// The font holds the reader from here on; the plain pointer stays for reading the log and must
	// not be used after the font is gone.
	font->SetReader(reader);
	font->RenderPendingGlyphs();
	EXPECT_TRUE(reader->mCalls.empty()) << "nothing pending: no face opened";

	font->RequestGlyphs(10, "BC");
	font->RequestGlyphs(20, "A");
	font->RenderPendingGlyphs();
	// One load and one release enclose both sizes, and each size is selected before its glyphs. C
	// comes before B because the pending list runs newest first.
	EXPECT_EQ(reader->mCalls, (std::vector<std::string>{"load", "size 10", "raster C", "raster B", "size 20",
	                                                    "raster A", "release"}));
	KOVAGlyphSet* set = font->FindGlyphSet(10);
	EXPECT_FLOAT_EQ(set->GetHeight(), 12.0f);
	EXPECT_FLOAT_EQ(set->GetAscent(), 10.0f);
	// Each finished glyph moves to the front of the rendered list. C is drawn first and B second,
	// so the order is turned round again to B, C.
	EXPECT_EQ(ListCodes(set->GetRenderedGlyphs()), (std::vector<uint32_t>{'B', 'C'}));
	EXPECT_FLOAT_EQ(set->FindGlyph('B')->KerningWith('C').mX, -(float)'B');

	// New glyphs kern against rendered ones (appended to theirs) and among themselves.
	font->RequestGlyphs(10, "AD");
	// This pass has to look both ways: A is new and kerns against the rendered B, while the
	// rendered C gains an entry for the new D.
	font->RenderPendingGlyphs();
	const KOVAGlyph* c = set->FindGlyph('C');
	// C had no entry after the first pass, since D did not exist then; the one entry now was added
	// to an already rendered glyph.
	EXPECT_EQ(c->GetKernTable().Size(), 1u);
	EXPECT_EQ(c->KerningWith('D').mName, (uint32_t)'D');
	EXPECT_FLOAT_EQ(set->FindGlyph('A')->KerningWith('B').mX, -(float)'A');
	EXPECT_EQ(set->FindGlyph('B')->GetKernTable().Size(), 1u) << "B-C is not gathered twice";
	// E is not in the set yet, so D has no entry for it. The lookup then answers with a zero kern
	// named NO_CODE, not with an error.
	KOVAKernVec none = set->FindGlyph('D')->KerningWith('E');
	EXPECT_EQ(none.mName, KOVAGlyph::NO_CODE);
	EXPECT_EQ(none.mX, 0.0f);

	// Rebuilding gives every rendered glyph exactly its pairs within the set.
	set->FindGlyph('A')->ReplaceKerning(nullptr, 0);
	// A's table was emptied just before, so the A-B entry checked next can only come from this
	// rebuild.
	font->RebuildKerningForSize(10);
	EXPECT_EQ(set->FindGlyph('A')->GetKernTable().Size(), 1u);

	// Without the kerning flag no tables are gathered.
	font->SetFlags(0);
	font->RequestGlyphs(10, "EF");
	font->RenderPendingGlyphs();
	// The reader would accept both E-F and D-E, as their codes differ by one, so the empty results
	// come from the cleared flag and not from the pairs.
	EXPECT_EQ(set->FindGlyph('E')->GetKernTable().Size(), 0u);
	EXPECT_EQ(set->FindGlyph('D')->KerningWith('E').mName, KOVAGlyph::NO_CODE);
}

TEST_F(FontTest, KerningGatherHasNoFixedBufferLimit) {
	// A glyph kerned with more than 512 others in one pass keeps every pair.
	class Generous : public ScriptedReader {
	public:
		// Accepts any right-hand glyph after A, A itself included, and nothing after other glyphs,
		// so all the entries pile up in one table.
		bool ReadKerning(const KOVAGlyph& a, const KOVAGlyph& b, KOVAKernVec& kern) override {
			kern = KOVAKernVec();
			if (a.GetCode() != 'A') return false;
			kern.mX = 1;
			kern.mName = b.GetCode();
			return true;
		}
	};
	Owned<KOVAFont> font;
	font->SetCache(new KOVAStaticGlyphCache());
	font->SetReader(new Generous());
	KOVAGlyphSet& set = font->AffirmGlyphSet(10);
	// Queued on the set directly, because requests made through the font do nothing with a static
	// cache. Starting at 0x100 keeps these 700 codes clear of A, which is 65.
	for (uint32_t code = 0x100; code < 0x100 + 700; ++code) set.RequestGlyph(code);
	set.RequestGlyph('A');
	font->RenderPendingGlyphs();
	// 700 other glyphs plus the pair of A with itself make 701.
	EXPECT_EQ(set.FindGlyph('A')->GetKernTable().Size(), 701u);
}

//----------------------------------------------------------------//
// BMFont descriptions

namespace {

// Several lines are here for their edge cases: page id 5 lies beyond pages=2, the second char has
// extra spaces and no chnl, one kerning amount is 0, and the last line has an unknown tag and a
// quoted value with a space. Lines end in CR LF except the last, which ends in LF alone.
const char* kBMFont =
    "info face=\"Test Font\" size=16 bold=0 padding=0,0,0,0\r\n"
    "common lineHeight=20 base=14 scaleW=64 scaleH=64 pages=2 packed=0\r\n"
    "page id=0 file=\"page0.png\"\r\n"
    "page id=1 file=\"page1.png\"\r\n"
    "page id=5 file=\"beyond.png\"\r\n"
    "chars count=2\r\n"
    "char id=65 x=2 y=3 width=8 height=10 xoffset=1 yoffset=4 xadvance=9 page=0 chnl=15\r\n"
    "char id=66   x=12 y=3 width=7 height=10 xoffset=-1 yoffset=2 xadvance=8 page=1\r\n"
    "kernings count=2\r\n"
    "kerning first=65 second=66 amount=-2\r\n"
    "kerning first=66 second=65 amount=0\r\n"
    "mystery a=1 b=\"x y\"\n";

} // namespace

// Generators that "match char height" write a negative size (info size=-16); such a file
// once loaded no glyphs at all. The size's magnitude names the set.
class BMFontSizeTest : public FontTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BMFontSizeTest, BMFontDescriptionFillsASetAndAStaticCache) {
	std::string description = kBMFont;
	// 7 is the length of "size=16"; the replacement may be longer, as "size=-16" is. The text must
	// occur in kBMFont, or replace throws.
	description.replace(description.find("size=16"), 7, GetParam());
	Owned<KOVAFont> font;
	// Set beforehand so that the null reader checked after loading shows that the load dropped it.
	font->SetReader(new KOVAFreeTypeFontReader());
	Owned<TestTexture> page0, page1;
	std::vector<KOVATextureBase*> textures = {page0.Get(), page1.Get()};
	// The description is passed as text and the textures by page index, so neither the .fnt path
	// nor the page file names need to exist on disk.
	ASSERT_TRUE(font->LoadFromBMFont("fonts/test.fnt", description.c_str(), &textures));

	EXPECT_EQ(font->GetReader(), nullptr) << "a BMFont needs no reader";
	auto* cache = font->GetCache()->AsType<KOVAStaticGlyphCache>();
	ASSERT_NE(cache, nullptr);
	// The count follows pages=2 from the common line; the page line with id 5 does not enlarge the
	// cache.
	EXPECT_EQ(cache->GetPageCount(), 2u);
	EXPECT_EQ(cache->GetPage(0), page0.Get());
	EXPECT_EQ(cache->GetPage(1), page1.Get());

	KOVAGlyphSet* set = font->FindGlyphSet(16);
	ASSERT_NE(set, nullptr);
	EXPECT_FLOAT_EQ(font->GetDefaultSize(), 16.0f);
	EXPECT_FLOAT_EQ(set->GetHeight(), 20.0f);
	EXPECT_FLOAT_EQ(set->GetAscent(), 14.0f);
	// The file lists A and then B; glyphs are added at the front, so B comes first.
	EXPECT_EQ(ListCodes(set->GetRenderedGlyphs()), (std::vector<uint32_t>{'B', 'A'}));
	const KOVAGlyph* a = set->FindGlyph('A');
	EXPECT_EQ(a->GetSrcX(), 2u);
	EXPECT_EQ(a->GetSrcY(), 3u);
	EXPECT_EQ(a->GetPageID(), 0u);
	EXPECT_FLOAT_EQ(a->GetWidth(), 8);
	EXPECT_FLOAT_EQ(a->GetHeight(), 10);
	EXPECT_FLOAT_EQ(a->GetAdvanceX(), 9);
	EXPECT_FLOAT_EQ(a->GetBearingX(), 1);
	// With base 14 and yoffset 4 the glyph's top lies 10 above the baseline.
	EXPECT_FLOAT_EQ(a->GetBearingY(), 10) << "ascent - yoffset";
	EXPECT_FLOAT_EQ(set->FindGlyph('B')->GetBearingX(), -1);
	EXPECT_EQ(font->GetGlyphTexture(*set->FindGlyph('B')), page1.Get());
	EXPECT_FLOAT_EQ(a->KerningWith('B').mX, -2);
	EXPECT_EQ(set->FindGlyph('B')->GetKernTable().Size(), 0u) << "amount 0 adds nothing";
}

INSTANTIATE_TEST_SUITE_P(Sizes, BMFontSizeTest, ::testing::Values("size=16", "size=-16"));

TEST_F(FontTest, BMFontLinesBeforeInfoAreIgnoredAndMissingFilesChangeNothing) {
	Owned<KOVAFont> font;
	// The char and common lines come before any info line has named a size, and the info line that
	// follows gives size 0, so no set is made. The load still reports success.
	ASSERT_TRUE(font->LoadFromBMFont("x.fnt", "char id=65 x=1\ncommon lineHeight=9 pages=1\ninfo size=0\n", nullptr));
	EXPECT_TRUE(font->GetGlyphSets().empty());

	Owned<KOVAFont> other;
	KOVAGlyphCache* cache = new KOVAGlyphCache();
	other->SetCache(cache);
	// A null description makes the loader read the file at the path. That fails here, and the
	// cache set above must still be the very same object.
	EXPECT_FALSE(other->LoadFromBMFont("/no/such/folder/font.fnt", nullptr, nullptr));
	EXPECT_EQ(other->GetCache(), cache);
}

// A missing path given to load once replaced the font's file name; now the font keeps what it
// had and the log names the absolute path, as textures and sounds do.
TEST_F(FontTest, LoadOfAMissingFileKeepsTheFontAndLogsTheAbsolutePath) {
	Owned<KOVAFont> font;
	ASSERT_TRUE(font->Load(kDejaVuSans));
	// Empties the stdio buffer before the capture starts, or earlier text could end up in it. The
	// second flush pushes the two messages out before Take reads them.
	fflush(stdout);
	OutputCapture out;
	EXPECT_FALSE(font->Load("no-such-font.ttf"));
	EXPECT_FALSE(font->Load("/no/such/folder/font.ttf"));
	fflush(stdout);
	EXPECT_EQ(out.Take(), "File not found: " + std::string(USFileUtil::GetAbsoluteFilePath("no-such-font.ttf").c_str()) +
	                          "\nFile not found: /no/such/folder/font.ttf\n");
	EXPECT_EQ(font->GetFilename(), kDejaVuSans);
	// The expected text above is built with the same function, so this checks separately that its
	// result really starts at the root.
	EXPECT_EQ(USFileUtil::GetAbsoluteFilePath("no-such-font.ttf").c_str()[0], '/');
}

TEST_F(FontTest, BMFontFileLoadsItsPagesBesideIt) {
	TestTempDir dir;
	// A 4 x 4 PNG page written by the image class itself.
	KOVAImage pageImage;
	pageImage.Init(4, 4, USPixelFormat::COLOR_RGBA_8888);
	{
		// The inner block ends the stream's life before the font reads the file back.
		USFileHandleStream out;
		ASSERT_TRUE(out.OpenWrite((dir / "page0.png").c_str()));
		ASSERT_TRUE(pageImage.WritePNG(out));
	}
	// The page is named without a folder, so it can only be found if the loader looks beside the
	// .fnt file. Char id 97 is 'a'.
	WriteFile(dir / "test.fnt", "info size=8\ncommon lineHeight=9 base=7 pages=1\npage id=0 file=\"page0.png\"\n"
	                             "char id=97 x=0 y=0 width=3 height=4 xoffset=0 yoffset=0 xadvance=4 page=0\n");
	Owned<KOVAFont> font;
	ASSERT_TRUE(font->LoadFromBMFont((dir / "test.fnt").c_str(), nullptr, nullptr));
	auto* cache = font->GetCache()->AsType<KOVAStaticGlyphCache>();
	ASSERT_NE(cache, nullptr);
	ASSERT_NE(cache->GetPage(0), nullptr);
	EXPECT_EQ(cache->GetPage(0)->AsType<KOVATexture>()->GetPath(), dir / "page0.png");
	EXPECT_NE(font->FindGlyphSet(8)->FindGlyph('a'), nullptr);
}

//----------------------------------------------------------------//
// Serialisation

TEST_F(FontTest, GlyphSetsRoundTripThroughLuaTables) {
	Owned<KOVAFont> font;
	font->SetFilename("/fonts/a.ttf");
	// A new font has kerning switched on, so 0 differs from the default and shows that the flags
	// are really saved and restored.
	font->SetFlags(0);
	KOVAGlyphSet& set = font->AffirmGlyphSet(12);
	set.SetHeight(15);
	set.SetAscent(11);
	KOVAGlyph& a = set.AddReadyGlyph('A');
	a.SetMetrics(7, 15, 8, 1, 11);
	// The page decides which list a glyph returns to: A, on page 0, comes back rendered, while B
	// below has none.
	a.SetPageID(0);
	a.SetSourcePosition(3, 4);
	KOVAKernVec kern;
	kern.mX = -1;
	kern.mName = 'V';
	a.AppendKerning(&kern, 1);
	set.RequestGlyph('B');  // on no page: comes back pending

	KOVALuaStateGuard state(AKUGetMainLuaState());
	Owned<KOVASerializer> serializer;
	lua_newtable(state);
	font->SaveSerialized(state, *serializer);
	// A kern table element that is not a table stays a zero entry.
	ASSERT_EQ(luaL_dostring(state, "return function(t) local k = t.mGlyphSets[12].mGlyphMap[65].mKernTable "
	                               "k[2] = 'junk' k[3] = { mName = 87, mX = 2 } end"),
	          0);
	// Copies the saved table as the argument, since the call consumes the function and its
	// argument. The original stays on top of the stack, already edited through the shared
	// reference, ready for LoadSerialized.
	lua_pushvalue(state, -2);
	lua_call(state, 1, 0);

	Owned<KOVAFont> copy;
	Owned<KOVADeserializer> deserializer;
	copy->LoadSerialized(state, *deserializer);
	lua_pop(state, 1);
	EXPECT_EQ(copy->GetFilename(), "/fonts/a.ttf");
	EXPECT_EQ(copy->GetFlags(), 0u);
	// The source never set a default size itself; 12 comes from its one glyph set.
	EXPECT_FLOAT_EQ(copy->GetDefaultSize(), 12.0f);
	KOVAGlyphSet* back = copy->FindGlyphSet(12);
	ASSERT_NE(back, nullptr);
	EXPECT_FLOAT_EQ(back->GetHeight(), 15);
	EXPECT_FLOAT_EQ(back->GetAscent(), 11);
	EXPECT_EQ(ListCodes(back->GetRenderedGlyphs()), (std::vector<uint32_t>{'A'}));
	EXPECT_EQ(ListCodes(back->GetPendingGlyphs()), (std::vector<uint32_t>{'B'}));
	const KOVAGlyph* ab = back->FindGlyph('A');
	EXPECT_EQ(ab->GetSrcX(), 3u);
	EXPECT_EQ(ab->GetSrcY(), 4u);
	EXPECT_FLOAT_EQ(ab->GetAdvanceX(), 8);
	// The junk element keeps its place rather than being dropped, so Lua's entries 1, 2 and 3 stay
	// in order at 0, 1 and 2.
	ASSERT_EQ(ab->GetKernTable().Size(), 3u);
	EXPECT_EQ(ab->GetKernTable()[0].mName, (uint32_t)'V');
	EXPECT_EQ(ab->GetKernTable()[1].mName, 0u);
	EXPECT_EQ(ab->GetKernTable()[1].mX, 0.0f);
	EXPECT_FLOAT_EQ(ab->GetKernTable()[2].mX, 2);
}

//----------------------------------------------------------------//
// Drawing one glyph

TEST_F(FontTest, RenderAtWritesTheQuadAndItsOutlineAndSkipsGlyphsWithoutPixels) {
	KOVAGfxDevice& device = Device();
	std::vector<QuadVertex> vertices;
	mGL->mOnCall = [&](const KOVAGLCall& call) {
		// The hook sees every recorded GL call; those that draw nothing give an empty list and are
		// passed over.
		std::vector<QuadVertex> drawn = DrawnVertices<QuadVertex>(call, device);
		if (drawn.empty()) return;  // the recorder outlives vertices: only draws touch it
		vertices.insert(vertices.end(), drawn.begin(), drawn.end());
	};
	Owned<TestTexture> texture;
	// Texture coordinates are source texels divided by this size, which is why x 8 becomes 0.5
	// below.
	texture->mSize = 16;
	texture->Load();
	KOVAGlyph glyph;
	glyph.SetMetrics(4, 8, 5, 1, 6);
	glyph.SetSourcePosition(8, 4);

	KOVAQuadBrush::BindVertexFormat(device);
	device.SetPenColor(1, 1, 1, 1);
	glyph.RenderAt(texture.Get(), 10, 20, 2);  // on no page: skipped
	glyph.SetPageID(0);
	glyph.RenderAt(nullptr, 10, 20, 2);  // no texture: skipped
	Owned<TestTexture> empty;
	empty->mSize = 0;
	glyph.RenderAt(empty.Get(), 10, 20, 2);  // a texture of size 0: skipped
	// Quads are held back until a flush, so without this the empty check would pass even if
	// something had been queued.
	device.Flush();
	EXPECT_TRUE(vertices.empty());

	glyph.SetOutlineColor(0xff0000ff);  // opaque red
	glyph.RenderAt(texture.Get(), 10, 20, 2);
	device.Flush();
	// Each quad is two triangles of three vertices: 5 x 6 = 30. The outline takes the first 24, so
	// the glyph itself starts at index 24.
	ASSERT_EQ(vertices.size(), 30u) << "four outline quads, then the glyph";
	// Corner 0 (left, bottom) sits first in each quad's triangles.
	const QuadVertex& body = vertices[24];
	EXPECT_FLOAT_EQ(body.mX, 12);       // 10 + 2 x 1
	EXPECT_FLOAT_EQ(body.mY, 24);       // 20 - 2 x 6 + 2 x 8
	EXPECT_FLOAT_EQ(body.mU, 0.5f);     // 8 / 16
	EXPECT_FLOAT_EQ(body.mV, 0.75f);    // 4 / 16 + 8 / 16
	// The glyph takes the white pen colour; the outline colour does not reach it.
	EXPECT_EQ(body.mColor, 0xffffffffu);
	// The body's left edge is 12 and the outline adds 1. Had the offset been scaled by 2, this
	// would be 14.
	EXPECT_FLOAT_EQ(vertices[0].mX, 13);  // outline at offset (1, 0), unscaled
	EXPECT_EQ(vertices[0].mColor, 0xff0000ffu);
	// The rectangle takes no scale: left is 10 + 1 and right 4 further, top is 20 - 6 and bottom 8
	// below that.
	USMetaRect<float> rect = glyph.GetRect(10, 20);
	EXPECT_FLOAT_EQ(rect.mXMin, 11);
	EXPECT_FLOAT_EQ(rect.mYMin, 14);
	EXPECT_FLOAT_EQ(rect.mXMax, 15);
	EXPECT_FLOAT_EQ(rect.mYMax, 22);
}
