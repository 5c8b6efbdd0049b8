// OverlayTextTest.cpp: overlay text of any length: wrapping and cutting with an ellipsis, the
// text field's line around its caret, and a walk bounded by the room rather than the text.
#include <host/overlay/KovaTextLayout.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every character 10 points wide, W 20, so widths are easy to follow; "…" is written "~"
// in the expectations below.
float Advance(uint32_t code) { return code == 'W' ? 20.0f : 10.0f; }

std::string Shown(const std::string& text) {
	std::string out = text;
	for (size_t at; (at = out.find(KovaTextLayout::ELLIPSIS)) != std::string::npos;) out.replace(at, 3, "~");
	return out;
}

std::string Joined(const std::vector<KovaTextLayout::Line>& lines) {
	std::string out;
	for (const auto& line : lines) out += (out.empty() ? "" : "|") + Shown(line.mText);
	return out;
}

} // namespace

TEST(TextLayoutTest, WrapsAtSpacesBreaksLongWordsAndEndsCutTextInAnEllipsis) {
	const struct {
		const char* mText;
		float mWidth;
		size_t mMaxLines;
		const char* mLines;
	} cases[] = {
		{"one two three", 80, 9, "one two|three"},
		{"one two three", 30, 9, "one|two|thr|ee"},
		{"abcdefghij", 40, 9, "abcd|efgh|ij"},
		{"abcdefghij", 40, 2, "abcd|efg~"},
		{"first\n\nthird\n", 100, 9, "first||third"},
		{"one two three four", 80, 1, "one two~"},
		{"\xC3\xA9\xC3\xA9\xC3\xA9", 20, 9, "\xC3\xA9\xC3\xA9|\xC3\xA9"},  // characters stay whole
		{"aWa", 15, 9, "~"},  // W is wider than a line: the layout stops there
		{"", 100, 9, ""},
		{"text", 100, 0, ""},
	};
	for (const auto& c : cases) {
		std::vector<KovaTextLayout::Line> lines = KovaTextLayout::Wrap(c.mText, c.mWidth, c.mMaxLines, Advance);
		EXPECT_EQ(Joined(lines), c.mLines) << c.mText << " in " << c.mWidth;
		for (const auto& line : lines) EXPECT_LE(line.mWidth, c.mWidth) << line.mText;
	}
	EXPECT_FLOAT_EQ(KovaTextLayout::Wrap("one two three", 80, 9, Advance)[0].mWidth, 70.0f) << "the space at the break is not counted";

	const struct {
		const char* mText;
		float mWidth;
		const char* mShown;
		float mShownWidth;
	} cuts[] = {
		{"Cancel", 60, "Cancel", 60},
		{"Cancel", 50, "Canc~", 50},
		{"Cancel", 49, "Can~", 40},
		{"Two\nlines", 100, "Two~", 40},
		{"Cancel", 5, "", 0},
	};
	for (const auto& c : cuts) {
		KovaTextLayout::Line line = KovaTextLayout::Cut(c.mText, c.mWidth, Advance);
		EXPECT_EQ(Shown(line.mText), c.mShown) << c.mText << " in " << c.mWidth;
		EXPECT_FLOAT_EQ(line.mWidth, c.mShownWidth) << c.mText;
	}
}

// The field's line is 100 wide: ten characters, the caret 2 wide. "^" marks the caret,
// "[...]" the composition.
TEST(TextLayoutTest, TheFieldShowsTheTextAroundItsCaret) {
	std::u16string longText = u"abcdefghijklmnopqrst";
	const struct {
		std::u16string mText;
		uint32_t mCaret;
		const char* mComposition;
		bool mSecure;
		const char* mShown;
	} cases[] = {
		{u"short", 5, "", false, "short^"},
		{u"short", 2, "", false, "sh^ort"},
		{longText, 20, "", false, "~mnopqrst^"},  // the caret at the right end
		{longText, 0, "", false, "^abcdefghi~"},  // the start, cut on the right
		{longText, 15, "", false, "~ijklmno^p~"},  // cut on both sides
		{longText, 3, "xy", false, "abc[xy]^defg~"},
		{u"a\U0001F600b", 3, "", true, "\xE2\x80\xA2\xE2\x80\xA2^\xE2\x80\xA2"},  // a pair is one dot
		{u"a\U0001F600b", 3, "", false, "a\xF0\x9F\x98\x80^b"},
		{std::u16string(u"x") + (char16_t)0xD800, 2, "", false, "x\xEF\xBF\xBD^"},  // a lone surrogate
	};
	for (const auto& c : cases) {
		KovaTextLayout::FieldLine line =
			KovaTextLayout::LayOutField(c.mText, c.mCaret, c.mComposition, c.mSecure, 100, Advance);
		// Everything shown, left to right; the caret goes before text starting where it is.
		std::vector<std::pair<std::pair<float, int>, std::string>> items;
		for (const auto& piece : line.mText) {
			items.push_back({{piece.mX, 1}, Shown(piece.mText)});
			EXPECT_GE(piece.mX, 0.0f);
			EXPECT_LE(piece.mX + piece.mWidth, 100.0f) << piece.mText;
		}
		items.push_back({{line.mCaretX, 0}, "^"});
		if (!line.mComposition.mText.empty()) {
			items.push_back({{line.mComposition.mX, 0}, "[" + line.mComposition.mText + "]"});
			EXPECT_FLOAT_EQ(line.mComposition.mX + line.mComposition.mWidth, line.mCaretX);
		}
		std::sort(items.begin(), items.end());
		std::string shown;
		for (const auto& item : items) shown += item.second;
		EXPECT_EQ(shown, c.mShown) << "caret " << c.mCaret;
	}
}

// However long the text, a layout asks for the advances of about what fits, not more.
TEST(TextLayoutTest, EightMegabytesCostWhatTheRoomHolds) {
	std::string word(8 << 20, 'x');
	size_t asked = 0;
	KovaTextLayout::Advance counting = [&asked](uint32_t code) {
		++asked;
		return Advance(code);
	};
	std::vector<KovaTextLayout::Line> lines = KovaTextLayout::Wrap(word, 250, 20, counting);
	ASSERT_EQ(lines.size(), 20u);
	EXPECT_EQ(Shown(lines.back().mText), std::string(24, 'x') + "~");
	EXPECT_LT(asked, 1000u);
	asked = 0;
	KovaTextLayout::Cut(word, 100, counting);
	std::u16string pasted(8 << 20, u'x');
	KovaTextLayout::LayOutField(pasted, (uint32_t)pasted.size() / 2, "", false, 300, counting);
	EXPECT_LT(asked, 200u);
}
