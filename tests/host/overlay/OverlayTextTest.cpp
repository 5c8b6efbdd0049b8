// OverlayTextTest.cpp: overlay text of any length: wrapping and cutting with an ellipsis, the
// text field's line around its caret, a walk bounded by the room rather than the text, and
// a running game with an 8 MB alert or an 8 MB paste in the field, laid out once per change.
#include <host/overlay/KovaTextLayout.h>
#include <host/app/KovaAppDelegate.h>
#include <host/overlay/KovaOverlay.h>
#include <host/services/KovaOverlayDialogs.h>
#include <host/services/KovaSDLKeyboard.h>
#include <platform/ui/KOVAKeyboardIOS.h>
#include <aku/AKU.h>
#include <support/OutputCapture.h>
#include <support/TestContext.h>
#include <support/TestTempDir.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>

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

// A running game with an alert whose title, message and first button are one 8 MB word,
// then 8 MB pasted into the text field: the frames go on, each change is laid out once, and
// the line textures are made once, each no wider than the frame.
TEST(OverlayTextTest, EightMegabytesInAnAlertAndInTheFieldAreLaidOutOncePerChange) {
	TestTempDir game;
	WriteFile(game / "main.lua", "KOVAGfxDevice.getFrameBuffer():setClearColor(0, 0, 0, 1)\n");
	KovaOverlayDialogs dialogs;
	KovaSDLKeyboard field;
	KOVADialogBackend::Install(&dialogs);
	KOVAKeyboardBackend::Install(&field);
	KovaLaunchOptions options;
	options.mGameFolder = game.Path().substr(0, game.Path().size() - 1);
	options.mWantWindow = false;
	options.mCheckNetwork = false;
	{
		KovaAppDelegate app;
		OutputCapture log(STDERR_FILENO);
		ASSERT_EQ(app.DidFinishLaunching(options), KovaAppDelegate::LAUNCHED);
		ASSERT_TRUE(app.GetGfx()->IsCreated()) << log.Take();
		app.GetView()->AddOverlayLayer(&field);
		app.GetView()->AddOverlayLayer(&dialogs);
		app.DidBecomeActive();
		KovaOverlay& overlay = app.GetView()->GetOverlay();
		float width = (float)app.GetGfx()->GetPointWidth(), height = (float)app.GetGfx()->GetPointHeight();

		std::string word(8 << 20, 'W');
		KOVADialogBackend::Dialog alert;
		alert.mTitle = word;
		alert.mMessage = word;
		alert.mButtons = {word, "Cancel"};
		alert.mCancelIndex = 1;
		int answer = -2;
		dialogs.Show(alert, [&answer](int button) { answer = button; });
		app.GetView()->OnUpdateAnim();
		uint64_t textures = overlay.GetTexturesMade();
		EXPECT_GT(textures, 2u);
		EXPECT_LT(textures, 64u) << "the lines that fit, not the text";
		for (int i = 0; i < 3; ++i) app.GetView()->OnUpdateAnim();
		EXPECT_EQ(dialogs.GetLayoutCount(), 1u);
		EXPECT_EQ(overlay.GetTexturesMade(), textures) << "each line rasterised once";
		const KovaOverlayDialogs::Layout* layout = dialogs.GetLayout();
		ASSERT_NE(layout, nullptr);
		ASSERT_FALSE(layout->mLines.empty());
		const std::string& last = layout->mLines.back().mText;
		EXPECT_EQ(last.substr(last.size() - 3), KovaTextLayout::ELLIPSIS);
		EXPECT_LE(layout->mBox.mY + layout->mBox.mHeight, height);
		ASSERT_EQ(layout->mButtons.size(), 2u);
		// The Cancel button is inside the window and a click there answers.
		const KovaOverlayDialogs::Rect& cancel = layout->mButtons[1];
		EXPECT_LE(cancel.mX + cancel.mWidth, width);
		SDL_Event click;
		memset(&click, 0, sizeof(click));
		click.button.button = SDL_BUTTON_LEFT;
		click.button.x = (int)(cancel.mX + cancel.mWidth / 2);
		click.button.y = (int)(cancel.mY + cancel.mHeight / 2);
		for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
			click.type = type;
			dialogs.HandleEvent(click);
		}
		EXPECT_EQ(answer, 1);

		// The paste, the frames after it and a move of the caret.
		KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
		keyboard->ShowKeyboard("", 0, 0, false, 0, 0);
		app.GetView()->OnUpdateAnim();
		uint64_t layouts = field.GetLayoutCount();
		ASSERT_TRUE(keyboard->InsertText(word.c_str()));
		for (int i = 0; i < 3; ++i) app.GetView()->OnUpdateAnim();
		EXPECT_EQ(field.GetLayoutCount(), layouts + 1);
		const KovaTextLayout::FieldLine& line = field.GetLine();
		ASSERT_EQ(line.mText.size(), 2u) << "an ellipsis, then the text before the caret";
		EXPECT_EQ(line.mText[0].mText, KovaTextLayout::ELLIPSIS);
		EXPECT_LE(line.mCaretX, width - 2.0f * (KovaSDLKeyboard::FIELD_MARGIN + KovaSDLKeyboard::TEXT_INSET));
		textures = overlay.GetTexturesMade();
		keyboard->MoveCaret(-1);
		for (int i = 0; i < 3; ++i) app.GetView()->OnUpdateAnim();
		EXPECT_EQ(field.GetLayoutCount(), layouts + 2);
		EXPECT_LE(overlay.GetTexturesMade(), textures + 3);
		app.WillTerminate();
	}
	KOVADialogBackend::Install(nullptr);
	KOVAKeyboardBackend::Install(nullptr);
}
