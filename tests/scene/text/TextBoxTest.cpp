// TextBoxTest.cpp: highlights, spooling, styles (own, shared and markup-made, and fonts
// replaced on them) and the shared default style set's lifetime.
#include "TextBoxRig.h"
#include <aku/AKU.h>
#include <string>

namespace {

/// "[base,top)#colour" of every highlight.
std::string Highlights(const KOVATextBox& box) {
	std::string out;
	char buffer[64];
	for (const KOVATextHighlight* h = box.GetHighlights(); h; h = h->mNext) {
		snprintf(buffer, sizeof(buffer), "%s[%u,%u)#%x", out.empty() ? "" : " ", h->mStart, h->mEnd, h->mColor);
		out += buffer;
	}
	return out;
}

/// 1 for each highlighted sprite, 0 for the others.
std::string Flags(const KOVATextBox& box) {
	std::string out;
	for (uint32_t i = 0; i < box.GetSpriteCount(); ++i) {
		out += (box.GetSprite(i).mFlags & KOVATextSprite::HIGHLIGHTED) ? "1" : "0";
	}
	return out;
}

} // namespace

using TextBox = TextBoxRig;

TEST_F(TextBox, HighlightRangesSplitCutAndMerge) {
	struct Case {
		const char* calls;
		const char* highlights;
		const char* flags;
	} cases[] = {
		{"box:setHighlight(1, 2, 1, 0, 0, 1)", "[0,2)#ff0000ff", "11000"},
		{"box:setHighlight(1, 2, 1, 0, 0) box:setHighlight(3, 2, 1, 0, 0)", "[0,4)#ff0000ff", "11110"},
		{"box:setHighlight(1, 2, 1, 0, 0) box:setHighlight(3, 2, 0, 1, 0)", "[0,2)#ff0000ff [2,4)#ff00ff00", "11110"},
		{"box:setHighlight(1, 5, 1, 0, 0) box:setHighlight(3, 1, 0, 0, 1)",
		 "[0,2)#ff0000ff [2,3)#ffff0000 [3,5)#ff0000ff", "11111"},
		// Without a colour the range leaves the list; marked sprites stay marked until the
		// page is laid out again.
		{"box:setHighlight(1, 5, 1, 0, 0) box:setHighlight(2, 3)", "[0,1)#ff0000ff [4,5)#ff0000ff", "11111"},
		{"box:setHighlight(1, 5, 1, 0, 0) box:setHighlight(1, 5)", "", "11111"},
		{"box:setHighlight(1, 0, 1, 0, 0)", "", "00000"},
	};
	for (const Case& c : cases) {
		KOVATextBox* box = Box(std::string("box = makeBox(100, 100, 'AAAAA') box:getStringBounds(1, 1) ") + c.calls);
		EXPECT_EQ(Highlights(*box), c.highlights) << c.calls;
		EXPECT_EQ(Flags(*box), c.flags) << c.calls;
	}
	KOVATextBox* box = Box("box:clearHighlights()");
	EXPECT_EQ(Highlights(*box), "");
	EXPECT_EQ(Flags(*box), "00000");
}

TEST_F(TextBox, SpoolingRevealsAtItsSpeedAndFinishesWithThePage) {
	KOVATextBox* box = Box("box = makeBox(100, 100, 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA') box:setSpeed(24)");
	ASSERT_EQ(box->GetSpriteCount(), 40u);
	Exec("box:spool()");
	EXPECT_EQ(box->GetReveal(), 0u);
	EXPECT_TRUE(Bool("box:isBusy()"));
	Frame();  // the first update steps 0
	uint32_t before = box->GetReveal();
	Frame();
	EXPECT_EQ(box->GetReveal() - before, 6u);  // 24 a second over a 0.25 s step
	for (int i = 0; i < 10; ++i) Frame();
	EXPECT_GE(box->GetReveal(), 40u);
	EXPECT_FALSE(Bool("box:isBusy()"));
	Exec("box:setReveal(3)");
	EXPECT_EQ(box->GetReveal(), 3u);
	Exec("box:revealAll()");
	EXPECT_EQ(box->GetReveal(), KOVATextBox::REVEAL_ALL);
}

TEST_F(TextBox, NamedStylesOwnThenSharedThenTheDefault) {
	Exec("bold = KOVATextStyle.new() bold:setFont(font) bold:setSize(20)\n"
	     "shared = KOVATextStyle.new() shared:setFont(font) shared:setSize(5)\n"
	     "KOVATextBox.setDefaultStyle('big', bold) KOVATextBox.setDefaultStyle('small', shared)\n");
	KOVATextBox* box = Box("box = makeBox(100, 100, 'A<big>A</>A<small>A<nothing>A') box:setStyle('small', bold)");
	ASSERT_EQ(box->GetSpanCount(), 5u);
	KOVATextStyle* style = Object<KOVATextStyle>("style");
	KOVATextStyle* bold = Object<KOVATextStyle>("bold");
	// The box's own "small" beats the shared one; an unknown name gives the box's default.
	const KOVATextStyle* expected[] = {style, bold, style, bold, style};
	for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(box->GetSpan(i).mStyle, expected[i]) << "span " << i;
	EXPECT_EQ(Results("box:getStyle('big') == bold, box:getStyle() == style, box:getStyle('nothing') == style"),
	          "true true true");
}

// An unknown tag used to leave an empty default entry in the box, which then hid the shared
// default style for good: the box drew nothing after its next string.
TEST_F(TextBox, UnknownTagsDoNotHideTheSharedDefault) {
	KOVATextBox* box = Box("KOVATextBox.setDefaultStyle(style)\n"
	                       "box = KOVATextBox.new() box:setRect(0, 0, 100, 100) box:setString('<nothing>A')");
	EXPECT_EQ(box->GetSpriteCount(), 1u);
	box = Box("box:setString('AB')");
	EXPECT_EQ(box->GetSpriteCount(), 2u);
}

TEST_F(TextBox, ColourMarkupCopiesTheCurrentStyle) {
	Exec("style:setBingingColor(0, 0, 1, 1)");
	KOVATextBox* box = Box("box = makeBox(100, 100, 'A<c:f00>A<c:0f0:fff>A</></>A')");
	ASSERT_EQ(box->GetSpriteCount(), 4u);
	// Two pops leave the outline style and the green one: back in the red copy.
	const uint32_t colors[] = {0xffffffff, 0xff0000ff, 0xff00ff00, 0xff0000ff};
	const uint32_t outlines[] = {0xffff0000, 0xffff0000, 0xffffffff, 0xffff0000};
	for (uint32_t i = 0; i < 4; ++i) {
		EXPECT_EQ(box->GetSprite(i).mStyle->GetColor(), colors[i]) << i;
		EXPECT_EQ(box->GetSprite(i).mStyle->GetOutlineColor(), outlines[i]) << i;
		EXPECT_EQ(box->GetSprite(i).mStyle->GetFont(), Object<KOVAFont>("font")) << i;
	}
}

// A span in a shared default style that is then removed from the set must not leave the
// box drawing a freed style (the box holds the styles its spans use).
TEST_F(TextBox, SpansKeepSharedStylesAlive) {
	KOVATextBox* box = Box("local s = KOVATextStyle.new() s:setFont(font) s:setSize(10)\n"
	                       "KOVATextBox.setDefaultStyle(s) s = nil\n"
	                       "box = KOVATextBox.new() box:setRect(0, 0, 100, 100) box:setString('AB')");
	ASSERT_EQ(box->GetSpriteCount(), 2u);
	Exec("KOVATextBox.setDefaultStyle(nil) collectgarbage() collectgarbage()");
	EXPECT_EQ(box->GetSprite(1).mStyle->GetSize(), 10.0f);
}

// A box remembered its styles' fonts by address: a font freed and another made at its
// address (as the allocator likes to) and set on the style went unnoticed, and the box read
// the freed font's glyphs (bounds of the old layout; a heap overflow under the sanitizer). A
// shared default style's font was not looked at at all. Whichever way the box reached its
// style, it lays out, at once and after a frame, as the same box built fresh.
TEST_F(TextBox, AFontReplacedOnAStyleIsLaidOutAsABoxBuiltFresh) {
	struct Case {
		const char* mName;
		const char* mMake;  ///< defines make(), a function returning a box showing "AAB"
	} cases[] = {
		{"the box's own style", "function make() return makeBox(200, 100, 'AAB') end"},
		{"the shared default style",
		 "KOVATextBox.setDefaultStyle(style)\n"
		 "function make() local b = KOVATextBox.new() b:setRect(0, 0, 200, 100) b:setString('AAB') return b end"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		Exec(std::string(FixedFontScript()) + "KOVATextBox.resetDefaultStyleSet()\n" + c.mMake + "\n" +
		     "function wideFont()\n"
		     "  local f = KOVAFont.new()\n"
		     "  f:loadFromBMFont('wide.fnt', FNT:gsub('xadvance=10', 'xadvance=20'):gsub('width=8', 'width=18'), {page})\n"
		     "  return f\n"
		     "end\n"
		     "box = make() narrow = {box:getStringBounds(1, 3)}");
		const KOVAFont* old = Global<KOVAFont>("font");
		Exec("style:setFont(nil) font = nil collectgarbage() collectgarbage() style:setFont(wideFont())");
		SCOPED_TRACE(Object<KOVAFont>("style:getFont()") == old ? "the new font took the old one's address"
		                                                          : "the new font is elsewhere");
		Exec("fresh = make()");
		const std::string expected = Results("fresh:getStringBounds(1, 3)");
		EXPECT_NE(expected, Results("unpack(narrow)")) << "the wide font lays out otherwise";
		EXPECT_EQ(Results("box:getStringBounds(1, 3)"), expected);
		EXPECT_EQ(Positions(*Box("", "box")), Positions(*Box("", "fresh")));
		Frame();
		EXPECT_EQ(Results("box:getStringBounds(1, 3)"), expected);
		EXPECT_EQ(Positions(*Box("", "box")), Positions(*Box("", "fresh")));
	}
}

// The shared set held styles of one Lua state in a process-wide map: a second context found
// the first one's dead styles. It now belongs to its context and goes with it.
TEST(TextStyleSet, BelongsToItsContext) {
	{
		TestContext first(TestSubsystems::ENGINE);
		TestLua::Exec("s = KOVATextStyle.new() KOVATextBox.setDefaultStyle(s) KOVATextBox.setDefaultStyle('x', s)");
		ASSERT_NE(KOVAGlobals::GetGlobal<KOVATextStyleSet>(), nullptr);
		EXPECT_EQ(KOVAGlobals::GetGlobal<KOVATextStyleSet>()->Count(), 2u);
		EXPECT_EQ(TestLua::Results("KOVATextBox.getDefaultStyle('x') == s, KOVATextBox.getDefaultStyle('y') == s"),
		          "true true");
	}
	TestContext second(TestSubsystems::ENGINE);
	EXPECT_EQ(TestLua::Results("KOVATextBox.getDefaultStyle()"), "");
	TestLua::Exec("KOVATextBox.setDefaultStyle(KOVATextStyle.new()) KOVATextBox.resetDefaultStyleSet()");
	EXPECT_EQ(KOVAGlobals::GetGlobal<KOVATextStyleSet>()->Count(), 0u);
}
