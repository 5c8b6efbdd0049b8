// OverlayDialogsTest.cpp: alerts drawn by the host: answered by keys and clicks with a
// button's index, one at a time in order, laid out inside any window, and, in a running game,
// drawn over the frame while the frames go on, the script getting a DIALOG_RESULT_* value;
// 8 MB of text in an alert and in the text field, laid out once per change.
#include <host/services/KovaOverlayDialogs.h>
#include <host/app/KovaAppDelegate.h>
#include <host/overlay/KovaOverlay.h>
#include <host/overlay/KovaTextLayout.h>
#include <host/services/KovaTextFieldView.h>
#include <platform/ui/KOVAKeyboardIOS.h>
#include <aku/AKU.h>
#include <scene/fonts/KOVASCFontReader.h>
#include <support/FakeTimeSource.h>
#include <support/OutputCapture.h>
#include <support/TestContext.h>
#include <support/TestTempDir.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The overlay finds the system font through fontconfig; tests that use it without an engine
// release fontconfig's caches at the end, as the engine's shutdown does.
class FontLookupEnvironment : public ::testing::Environment {
public:
	void TearDown() override { KOVASCFontReader::ShutdownFontLookup(); }
};
const ::testing::Environment* const kFontLookup = ::testing::AddGlobalTestEnvironment(new FontLookupEnvironment);

SDL_Event Key(SDL_Keycode key) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_KEYDOWN;
	event.key.keysym.sym = key;
	return event;
}

SDL_Event Button(bool down, float x, float y) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	event.button.button = SDL_BUTTON_LEFT;
	event.button.x = (int)x;
	event.button.y = (int)y;
	return event;
}

// The game in game, run headless without the network check.
KovaLaunchOptions Headless(const TestTempDir& game) {
	KovaLaunchOptions options;
	options.mGameFolder = game.Path().substr(0, game.Path().size() - 1);
	options.mWantWindow = false;
	options.mCheckNetwork = false;
	return options;
}

KOVADialogBackend::Dialog ThreeButtons() {
	KOVADialogBackend::Dialog dialog;
	dialog.mTitle = "Save";
	dialog.mMessage = "Keep the changes made to this level before leaving it?";
	dialog.mButtons = {"Cancel", "Yes", "No"};
	dialog.mCancelIndex = 0;
	return dialog;
}

} // namespace

TEST(OverlayDialogsTest, KeysMoveTheFocusAndAnswer) {
	const struct {
		std::vector<SDL_Keycode> mKeys;
		int mAnswer;
	} cases[] = {
		{{SDLK_RETURN}, 1},  // the first button that is not the cancel button
		{{SDLK_ESCAPE}, 0},
		{{SDLK_RIGHT, SDLK_RETURN}, 2},
		{{SDLK_LEFT, SDLK_LEFT, SDLK_KP_ENTER}, 2},
		{{SDLK_TAB, SDLK_TAB, SDLK_TAB, SDLK_SPACE}, 1},
		{{SDLK_a, SDLK_RETURN}, 1},
	};
	for (const auto& c : cases) {
		KovaOverlayDialogs dialogs;
		int answer = -2;
		dialogs.Show(ThreeButtons(), [&answer](int button) { answer = button; });
		for (SDL_Keycode key : c.mKeys) EXPECT_TRUE(dialogs.HandleEvent(Key(key)));
		EXPECT_EQ(answer, c.mAnswer) << c.mKeys.size() << " keys";
		EXPECT_FALSE(dialogs.IsVisible());
		EXPECT_FALSE(dialogs.HandleEvent(Key(SDLK_RETURN))) << "no alert: the game gets the keys";
	}
	// Escape leaves an alert without a cancel button up; one without any button goes, with -1.
	KovaOverlayDialogs dialogs;
	int answer = -2;
	KOVADialogBackend::Dialog ok;
	ok.mButtons = {"OK"};
	dialogs.Show(ok, [&answer](int button) { answer = button; });
	dialogs.HandleEvent(Key(SDLK_ESCAPE));
	EXPECT_EQ(answer, -2);
	dialogs.HandleEvent(Key(SDLK_RETURN));
	EXPECT_EQ(answer, 0);
	dialogs.Show(KOVADialogBackend::Dialog(), [&answer](int button) { answer = button; });
	dialogs.HandleEvent(Key(SDLK_ESCAPE));
	EXPECT_EQ(answer, -1);
}

TEST(OverlayDialogsTest, AClickOnAButtonAnswers) {
	KovaOverlayDialogs dialogs;
	KovaOverlay overlay;  // never begun: lays out and measures, draws nothing
	std::vector<int> answers;
	dialogs.Show(ThreeButtons(), [&answers](int button) { answers.push_back(button); });
	dialogs.Draw(overlay, 320, 480);
	ASSERT_NE(dialogs.GetLayout(), nullptr);
	KovaOverlayDialogs::Layout layout = *dialogs.GetLayout();
	ASSERT_EQ(layout.mButtons.size(), 3u);
	EXPECT_GT(layout.mLines.size(), 1u) << "the message wraps inside the box";
	auto centre = [&](int i, bool down) {
		const auto& r = layout.mButtons[i];
		return Button(down, r.mX + r.mWidth / 2, r.mY + r.mHeight / 2);
	};
	// Down on one button and up on another is no click; outside any button nothing happens.
	EXPECT_TRUE(dialogs.HandleEvent(centre(2, true)));
	EXPECT_TRUE(dialogs.HandleEvent(centre(1, false)));
	EXPECT_TRUE(dialogs.HandleEvent(Button(true, 2, 2)));
	EXPECT_TRUE(dialogs.HandleEvent(Button(false, 2, 2)));
	EXPECT_TRUE(answers.empty());
	EXPECT_TRUE(dialogs.HandleEvent(centre(2, true)));
	EXPECT_EQ(dialogs.GetFocus(), 2);
	EXPECT_TRUE(dialogs.HandleEvent(centre(2, false)));
	EXPECT_EQ(answers, std::vector<int>({2}));
}

// Whatever the window and the text, the box stays in the window, the buttons in the box,
// each label in its button and the text above the buttons; cut text ends in an ellipsis.
TEST(OverlayDialogsTest, TheBoxButtonsAndLabelsStayInsideASmallWindow) {
	auto advance = [](uint32_t code, float size) { return size * (code == 'W' ? 1.0f : 0.6f); };
	std::string word(64 << 10, 'W'), words;
	while (words.size() < (64u << 10)) words += "many words ";
	KOVADialogBackend::Dialog longWord, manyWords, longLabels;
	longWord.mTitle = longWord.mMessage = word;
	longWord.mButtons = {word, "OK"};
	manyWords.mTitle = words;
	manyWords.mMessage = words;
	manyWords.mButtons = {"Yes", "No", word, "Cancel"};
	longLabels.mMessage = "Short.";
	longLabels.mButtons = {"Keep every change made to this level", "Discard"};
	const KOVADialogBackend::Dialog* dialogs[] = {&longWord, &manyWords, &longLabels};
	const float windows[][2] = {{320, 480}, {800, 600}, {240, 160}, {160, 120}, {90, 60}, {40, 30}};
	const float slack = 0.01f;
	for (const KOVADialogBackend::Dialog* dialog : dialogs) {
		for (const auto& window : windows) {
			float width = window[0], height = window[1];
			KovaOverlayDialogs::Layout layout = KovaOverlayDialogs::LayOut(*dialog, width, height, advance);
			const KovaOverlayDialogs::Rect& box = layout.mBox;
			std::string where = std::to_string((int)width) + "x" + std::to_string((int)height) + " " +
			                    dialog->mButtons[0].substr(0, 12);
			EXPECT_GE(box.mX, 0.0f) << where;
			EXPECT_GE(box.mY, 0.0f) << where;
			EXPECT_LE(box.mX + box.mWidth, width + slack) << where;
			EXPECT_LE(box.mY + box.mHeight, height + slack) << where;
			ASSERT_EQ(layout.mButtons.size(), dialog->mButtons.size()) << where;
			ASSERT_EQ(layout.mLabels.size(), dialog->mButtons.size()) << where;
			float buttonsTop = box.mY + box.mHeight;
			for (size_t i = 0; i < layout.mButtons.size(); ++i) {
				const KovaOverlayDialogs::Rect& button = layout.mButtons[i];
				const KovaOverlayDialogs::Label& label = layout.mLabels[i];
				buttonsTop = std::min(buttonsTop, button.mY);
				EXPECT_GT(button.mHeight, 0.0f) << where;
				EXPECT_GE(button.mX, box.mX - slack) << where;
				EXPECT_GE(button.mY, box.mY - slack) << where;
				EXPECT_LE(button.mX + button.mWidth, box.mX + box.mWidth + slack) << where;
				EXPECT_LE(button.mY + button.mHeight, box.mY + box.mHeight + slack) << where;
				EXPECT_GE(label.mX, button.mX - slack) << where << " label " << i;
				EXPECT_LE(label.mX + label.mWidth, button.mX + button.mWidth + slack) << where << " label " << i;
				EXPECT_GE(label.mY, button.mY - slack) << where << " label " << i;
				EXPECT_LE(label.mY + KovaOverlay::LineHeight(label.mSize), button.mY + button.mHeight + slack)
					<< where << " label " << i;
			}
			std::vector<KovaOverlayDialogs::Label> texts = layout.mTitle;
			texts.insert(texts.end(), layout.mLines.begin(), layout.mLines.end());
			for (const KovaOverlayDialogs::Label& text : texts) {
				EXPECT_GE(text.mX, box.mX - slack) << where;
				EXPECT_LE(text.mX + text.mWidth, box.mX + box.mWidth + slack) << where;
				EXPECT_GE(text.mY, box.mY - slack) << where;
				EXPECT_LE(text.mY + KovaOverlay::LineHeight(text.mSize), buttonsTop + slack) << where;
			}
			if (dialog != &longLabels && !layout.mLines.empty()) {
				const std::string& last = layout.mLines.back().mText;
				EXPECT_EQ(last.substr(last.size() - 3), "\xE2\x80\xA6") << where;
			}
		}
	}
	// A low window keeps a line of the title above four buttons.
	KovaOverlayDialogs::Layout low = KovaOverlayDialogs::LayOut(manyWords, 240, 160, advance);
	EXPECT_EQ(low.mTitle.size(), 1u);
	EXPECT_GE(low.mButtons[0].mHeight, 24.0f);
	// In a roomy window the labels that fit are whole, the others end in an ellipsis.
	KovaOverlayDialogs::Layout layout = KovaOverlayDialogs::LayOut(longLabels, 320, 480, advance);
	EXPECT_EQ(layout.mLines.size(), 1u);
	EXPECT_EQ(layout.mLabels[0].mText.substr(layout.mLabels[0].mText.size() - 3), "\xE2\x80\xA6");
	EXPECT_EQ(layout.mLabels[1].mText, "Discard");
}

TEST(OverlayDialogsTest, AlertsShowOneAtATimeInOrder) {
	KovaOverlayDialogs dialogs;
	std::vector<std::string> answers;
	KOVADialogBackend::Dialog first, second;
	first.mTitle = "first";
	first.mButtons = {"OK"};
	second.mTitle = "second";
	second.mButtons = {"OK"};
	dialogs.Show(first, [&](int) {
		answers.push_back("first, then " + (dialogs.GetFront() ? dialogs.GetFront()->mTitle : std::string("none")));
	});
	dialogs.Show(second, [&](int) { answers.push_back("second"); });
	ASSERT_EQ(dialogs.GetFront()->mTitle, "first");
	dialogs.HandleEvent(Key(SDLK_RETURN));
	dialogs.HandleEvent(Key(SDLK_RETURN));
	EXPECT_EQ(answers, std::vector<std::string>({"first, then second", "second"}));
}

// Holding Return for 1.5 s answered every alert in the queue, ones the player never saw
// among them: the press answers the front alert, its repeats (and those of space and escape)
// answer nothing; an arrow's repeats still move the focus.
TEST(OverlayDialogsTest, AHeldKeysRepeatsMoveTheFocusButNeverAnswer) {
	auto repeat = [](SDL_Keycode key) {
		SDL_Event event = Key(key);
		event.key.repeat = 1;
		return event;
	};
	for (SDL_Keycode key : {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE, SDLK_ESCAPE}) {
		KovaOverlayDialogs dialogs;
		std::vector<int> answers;
		for (int i = 0; i < 3; ++i) dialogs.Show(ThreeButtons(), [&answers](int button) { answers.push_back(button); });
		EXPECT_TRUE(dialogs.HandleEvent(Key(key)));
		for (int i = 0; i < 45; ++i) EXPECT_TRUE(dialogs.HandleEvent(repeat(key)));  // 1.5 s at 30 a second
		EXPECT_EQ(answers.size(), 1u) << SDL_GetKeyName(key);
		EXPECT_TRUE(dialogs.IsVisible()) << SDL_GetKeyName(key);
		dialogs.HandleEvent(Key(key));
		EXPECT_EQ(answers.size(), 2u) << SDL_GetKeyName(key) << ": the next press answers";
	}
	KovaOverlayDialogs dialogs;
	int answer = -2;
	dialogs.Show(ThreeButtons(), [&answer](int button) { answer = button; });
	ASSERT_EQ(dialogs.GetFocus(), 1);
	dialogs.HandleEvent(Key(SDLK_RIGHT));
	dialogs.HandleEvent(repeat(SDLK_RIGHT));
	EXPECT_EQ(dialogs.GetFocus(), 0) << "a repeat moves the focus on, round to the first";
	dialogs.HandleEvent(Key(SDLK_RETURN));
	EXPECT_EQ(answer, 0);
}

// A running game: the alert is drawn over its frames, the frames go on while it shows, and
// the script's callback gets the result constant of the button chosen.
TEST(OverlayDialogsTest, TheGameRunsWhileTheAlertIsDrawnOverIt) {
	TestTempDir game;
	WriteFile(game / "main.lua",
	          "KOVAGfxDevice.getFrameBuffer():setClearColor(0, 0, 0, 1)\n"
	          "frames = 0\n"
	          "KOVACoroutine.new():run(function() while true do frames = frames + 1 coroutine.yield() end end)\n"
	          "KOVADialogIOS.showDialog('Quit?', 'The level is not saved.', 'Quit', nil, 'Stay', true,\n"
	          "  function(r) result = r end)\n");
	KovaOverlayDialogs dialogs;
	KOVADialogBackend::Install(&dialogs);
	FakeTimeSource clock;
	{
		KovaAppDelegate app;
		OutputCapture log(STDERR_FILENO);
		ASSERT_EQ(app.DidFinishLaunching(Headless(game)), KovaAppDelegate::LAUNCHED);
		ASSERT_TRUE(app.GetGfx()->IsCreated()) << log.Take();
		app.GetView()->AddOverlayLayer(&dialogs);
		app.GetView()->SetCaptureFrames(true);
		app.DidBecomeActive();
		auto frame = [&] {
			clock.Advance(1.0 / 60.0);
			app.GetView()->OnUpdateAnim();
		};
		for (int i = 0; i < 5; ++i) frame();
		// The coroutine counts from the second update on.
		EXPECT_EQ(TestLua::String("tostring(frames)"), "4") << "the alert stops nothing";
		ASSERT_TRUE(dialogs.IsVisible());
		// The box's light grey beside the title, over the game's black.
		const std::vector<uint8_t>& pixels = app.GetView()->GetLastFrame();
		size_t inBox = ((size_t)150 * 320 + 30) * 4;
		ASSERT_GT(pixels.size(), inBox + 3);
		EXPECT_NEAR(pixels[inBox], 245, 2);
		// Buttons: Cancel, Quit, Stay. Right moves from Quit to Stay; return chooses it.
		EXPECT_TRUE(dialogs.HandleEvent(Key(SDLK_RIGHT)));
		EXPECT_TRUE(dialogs.HandleEvent(Key(SDLK_RETURN)));
		frame();
		EXPECT_EQ(TestLua::String("tostring(result)"), "2") << "DIALOG_RESULT_NEGATIVE";
		EXPECT_EQ(TestLua::String("tostring(frames)"), "5");
		frame();
		EXPECT_EQ(app.GetView()->GetLastFrame()[inBox], 0) << "the alert is gone from the frame";
		app.WillTerminate();
	}
	KOVADialogBackend::Install(nullptr);
}

// A running game with an alert whose title, message and first button are one 8 MB word,
// then 8 MB pasted into the text field: the frames go on, each change is laid out once, and
// the line textures are made once, each no wider than the frame.
TEST(OverlayDialogsTest, EightMegabytesInAnAlertAndInTheFieldAreLaidOutOncePerChange) {
	TestTempDir game;
	WriteFile(game / "main.lua", "KOVAGfxDevice.getFrameBuffer():setClearColor(0, 0, 0, 1)\n");
	KovaOverlayDialogs dialogs;
	KovaTextFieldView field;
	KOVADialogBackend::Install(&dialogs);
	KOVAKeyboardBackend::Install(&field);
	{
		KovaAppDelegate app;
		OutputCapture log(STDERR_FILENO);
		ASSERT_EQ(app.DidFinishLaunching(Headless(game)), KovaAppDelegate::LAUNCHED);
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
		EXPECT_EQ(textures, 3u) << "the title, the message and the labels, one texture each";
		// Regression: every frame measured each shown line's glyphs again and searched the
		// line textures one by one. Laid out, an alert only draws what it keeps.
		uint64_t measured = overlay.GetCodesMeasured();
		for (int i = 0; i < 3; ++i) app.GetView()->OnUpdateAnim();
		EXPECT_EQ(dialogs.GetLayoutCount(), 1u);
		EXPECT_EQ(overlay.GetTexturesMade(), textures) << "each block rasterised once";
		EXPECT_EQ(overlay.GetCodesMeasured(), measured) << "frames after the first measure nothing";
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
		EXPECT_LE(line.mCaretX, width - 2.0f * (KovaTextFieldView::FIELD_MARGIN + KovaTextFieldView::TEXT_INSET));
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
