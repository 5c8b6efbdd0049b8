// MarkupParserTest.cpp: the style markup as a table of strings and the spans they give,
// through a target that names its styles instead of drawing them.
#include <scene/text/KOVAStyleMarkupParser.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Styles are opaque to the parser: the target hands out addresses of its own labels.
struct FakeStyle {
	std::string mLabel;
};

KOVATextStyle* AsStyle(FakeStyle* style) { return reinterpret_cast<KOVATextStyle*>(style); }
FakeStyle* AsFake(KOVATextStyle* style) { return reinterpret_cast<FakeStyle*>(style); }

// Turns the parser's callbacks into strings a test can compare: spans as "text:label" joined by
// "|", glyphs as one character each. The spans arrive as offsets, so mText has to hold the string
// being parsed.
struct LabelTarget : KOVAStyleMarkupTarget {
	std::map<std::string, std::unique_ptr<FakeStyle>> mNamed;
	// Growing the vector moves the pointers, not the styles, so addresses already handed to the
	// parser stay good until the target dies.
	std::vector<std::unique_ptr<FakeStyle>> mMade;
	std::string mText;
	std::string mSpans;
	std::string mGlyphs;
	uint32_t mRenders = 0;

	explicit LabelTarget(bool withDefault = true) {
		// " x" shows that a leading space is part of a name, and "c" that the colour letter
		// without a colon is looked up as a name.
		for (const char* name : {"bold", "cat", " x", "c"}) mNamed[name].reset(new FakeStyle{name});
		// The empty name is the default style's key.
		if (withDefault) mNamed[""].reset(new FakeStyle{"D"});
	}
	void ResetStyleSpans() override { mSpans.clear(); }
	KOVATextStyle* GetStyle(const char* name, size_t length) override {
		// The name comes with a length, so exactly that many characters are copied for the lookup.
		auto it = mNamed.find(std::string(name, length));
		return it == mNamed.end() ? nullptr : AsStyle(it->second.get());
	}
	KOVATextStyle* NewColorStyle(KOVATextStyle* current, uint32_t color, bool outline) override {
		char hex[16];
		snprintf(hex, sizeof(hex), "#%08x", color);
		// An outline style keeps the label it was made from: "<c:f00:000>" gives "#ff0000ff", then
		// "#ff0000ff/o#ff000000". A plain colour starts a new label.
		mMade.emplace_back(new FakeStyle{outline ? AsFake(current)->mLabel + "/o" + hex : std::string(hex)});
		return AsStyle(mMade.back().get());
	}
	void PushStyleSpan(uint32_t first, uint32_t end, KOVATextStyle* style) override {
		if (!mSpans.empty()) mSpans += "|";
		// The end offset is exclusive: in "a<<b", the span from 2 to 4 reads "<b".
		mSpans += mText.substr(first, end - first) + ":" + AsFake(style)->mLabel;
	}
	void AffirmGlyph(KOVATextStyle* style, uint32_t code) override {
		if (code < 0x80) mGlyphs += (char)code;
		else mGlyphs += "?";
	}
	void RenderGlyphs(KOVATextStyle* style) override { ++mRenders; }

	std::string Parse(const std::string& text) {
		mText = text;
		KOVAStyleMarkupParser parser;
		parser.Parse(mText.c_str(), *this);
		return mSpans;
	}
};

} // namespace

TEST(MarkupParser, SpansOfEachMarkupForm) {
	// Colours read as packed RGBA8 with red in the low byte: "f00" is 0xff0000ff.
	struct Case {
		const char* text;
		const char* spans;
	} cases[] = {
		{"plain", "plain:D"},
		{"a<<b", "a:D|<b:D"},
		{"<bold>x</bold>y", "x:bold|y:D"},
		{"<bold>x</anything>y", "x:bold|y:D"},
		{"<bold>x<>y", "x:bold|y:D"},
		{"<c:f00>red</>", "red:#ff0000ff"},
		{"<c:f00:000>x</></>y", "x:#ff0000ff/o#ff000000|y:D"},
		{"<c:12345>x", "x:#ffffffff"},
		{"<c:123456789>x", "<c:123456789>x:D"},
		{"< x>y", "y: x"},
		{"<a b>y", "<a b>y:D"},
		{"ab<", "ab<:D"},
		{"ab</", "ab</:D"},
		{"ab<c:", "ab<c::D"},
		{"ab<c:1", "ab<c:1:D"},
		{"<cat>x", "x:cat"},
		{"<c>x", "x:c"},
		{"<unknown>x", "x:D"},
		{"</></>x", "x:D"},
		{"<c:f00>a<bold>b</>c</>d", "a:#ff0000ff|b:bold|c:#ff0000ff|d:D"},
		{"x</a b>y", "x</a b>y:D"},
		{"a<bold\n>b", "a<bold\n>b:D"},
		{"a<c:0g0>b", "a<c:0g0>b:D"},
		// An aborted outline group: the colour style stays pushed and the tag shows in it.
		{"a<c:f00:zz>x", "a:D|<c:f00:zz>x:#ff0000ff"},
		{"", ""},
		{"<bold></bold>", ""},
		{"\xc3\xa9<c:0f0>\xc3\xbc", "\xc3\xa9:D|\xc3\xbc:#ff00ff00"},
	};
	for (const Case& c : cases) {
		LabelTarget target;
		EXPECT_EQ(target.Parse(c.text), c.spans) << "text: " << c.text;
	}
}

TEST(MarkupParser, AsksEveryShownCharacterAndRendersEachStyleOnce) {
	LabelTarget target;
	target.Parse("a<<b<bold>c</>d<bold>e");
	// The doubled "<" is asked for once, and the characters of tags not at all.
	EXPECT_EQ(target.mGlyphs, "a<bcde");
	EXPECT_EQ(target.mRenders, 2u);  // the default style and bold
}

TEST(MarkupParser, NoDefaultStyleGivesNoSpans) {
	LabelTarget target(false);
	// Even the text in bold, a style this target does have, gives no span.
	EXPECT_EQ(target.Parse("<bold>x</>y"), "");
	EXPECT_EQ(target.mGlyphs, "");
}

// One digit fills all three channels, two make one byte for all three, and three are doubled each:
// "f80" is ff, 88, 00. A seventh digit is the high half of alpha, so "1234567" has alpha 70. No
// digits or five give white.
TEST(MarkupParser, ColorDigits) {
	struct Case {
		const char* digits;
		uint32_t color;
	} cases[] = {
		{"", 0xFFFFFFFF},         {"a", 0xFFAAAAAA},        {"1f", 0xFF1F1F1F},       {"f80", 0xFF0088FF},
		{"f808", 0x880088FF},     {"12345", 0xFFFFFFFF},    {"123456", 0xFF563412},   {"1234567", 0x70563412},
		{"12345678", 0x78563412}, {"ABCDEF", 0xFFEFCDAB},
	};
	for (const Case& c : cases) {
		// Room for eight digits, the longest row in the table.
		uint8_t values[8];
		uint32_t count = 0;
		for (const char* p = c.digits; *p; ++p) values[count++] = (uint8_t)KOVAStyleMarkupParser::HexValue(*p);
		EXPECT_EQ(KOVAStyleMarkupParser::DecodeColor(values, count), c.color) << c.digits;
	}
}
