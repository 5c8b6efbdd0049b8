// KeyboardTest.cpp: the keyboard's text field: edits arrive as ranges in UTF-16 code units
// (characters beyond the basic plane count two), on the frame after they happen, and the
// return listener decides whether the field goes away.
#include <aku/AKUPlatform.h>
#include <platform/app/KOVAAppInfo.h>
#include <platform/services/KOVAKeyboardBackend.h>
#include <platform/ui/KOVAKeyboardIOS.h>
#include <support/TestContext.h>

namespace {

struct FakeKeyboard : KOVAKeyboardBackend {
	std::string mLog;
	void Show(const Options& options) override { mLog += "show " + std::to_string(options.mKeyboardType) + " "; }
	void Hide() override { mLog += "hide "; }
};

class KeyboardTest : public ContextTest {
protected:
	FakeKeyboard mKeyboard;
	void SetUp() override {
		ContextTest::SetUp();
		AKUIosInit(KOVAAppInfo());
		KOVAKeyboardBackend::Install(&mKeyboard);
		Exec("events = {}\n"
		     "KOVAKeyboardIOS.setListener(KOVAKeyboardIOS.EVENT_INPUT, function(start, length, text)\n"
		     "  events[#events + 1] = start .. ',' .. length .. ',' .. text end)");
	}
	void TearDown() override {
		KOVAKeyboardBackend::Install(nullptr);
		ContextTest::TearDown();
	}
	std::string Events() {
		std::string events = Eval("table.concat(events, ' | ')");
		Exec("events = {}");
		return events;
	}
};

} // namespace

TEST_F(KeyboardTest, EditRangesCountUtf16Units) {
	EXPECT_EQ(Eval("(KOVAKeyboardIOS.getText())"), "nil");
	EXPECT_FALSE(AKUIosKeyboardInsertText("x")) << "no field yet";
	Exec("KOVAKeyboardIOS.showKeyboard('', KOVAKeyboardIOS.KEYBOARD_EMAIL)");
	EXPECT_EQ(mKeyboard.mLog, "show 7 ");

	const struct {
		const char* mEdit;  // text to insert, or "<del>"
		const char* mEvent;
		const char* mText;
	} cases[] = {
		{"a", "0,0,a", "a"},
		{"<del>", "0,1,", ""},
		{"h\xC3\xA9", "0,0,h\xC3\xA9", "h\xC3\xA9"},                         // é: one unit
		{"\xF0\x9F\x98\x80", "2,0,\xF0\x9F\x98\x80", "h\xC3\xA9\xF0\x9F\x98\x80"},  // 😀: two units
		{"!", "4,0,!", "h\xC3\xA9\xF0\x9F\x98\x80!"},
		{"<del>", "4,1,", "h\xC3\xA9\xF0\x9F\x98\x80"},
		{"<del>", "2,2,", "h\xC3\xA9"},                                      // the pair goes whole
		{"\xE4\xBD\xA0\xE5\xA5\xBD", "2,0,\xE4\xBD\xA0\xE5\xA5\xBD", "h\xC3\xA9\xE4\xBD\xA0\xE5\xA5\xBD"},
		{"\xFF", "4,0,\xEF\xBF\xBD", "h\xC3\xA9\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBF\xBD"},  // a stray byte: U+FFFD
	};
	for (const auto& c : cases) {
		bool taken = std::string(c.mEdit) == "<del>" ? AKUIosKeyboardDeleteBackward() : AKUIosKeyboardInsertText(c.mEdit);
		EXPECT_TRUE(taken);
		EXPECT_EQ(Events(), "") << "delivered only on the next frame";
		AKUIosUpdate();
		EXPECT_EQ(Events(), c.mEvent) << c.mEdit;
		EXPECT_EQ(Eval("(KOVAKeyboardIOS.getText())"), c.mText) << c.mEdit;
	}
	// Two edits within one frame arrive as two events, in order.
	AKUIosKeyboardInsertText("x");
	AKUIosKeyboardInsertText("y");
	AKUIosUpdate();
	EXPECT_EQ(Events(), "5,0,x | 6,0,y");
}

TEST_F(KeyboardTest, ReturnListenerDecidesAndHidingKeepsTheField) {
	Exec("returns = 0\nkeep = false\n"
	     "KOVAKeyboardIOS:setListener(KOVAKeyboardIOS.EVENT_RETURN, function() returns = returns + 1; return keep end)\n"
	     "KOVAKeyboardIOS.showKeyboard('abc')");
	EXPECT_EQ(Eval("(KOVAKeyboardIOS.getText())"), "abc");
	// false keeps the keyboard up.
	EXPECT_TRUE(AKUIosKeyboardPressReturn());
	AKUIosUpdate();
	EXPECT_EQ(Eval("returns"), "1");
	EXPECT_EQ(Eval("(KOVAKeyboardIOS.getText())"), "abc");
	// Hiding the system keyboard hides the field (it stays) and raises return with no arguments.
	AKUIosHideKeyboardField();
	AKUIosRaiseKeyboardReturn();
	EXPECT_EQ(Eval("returns"), "2");
	EXPECT_EQ(Eval("(KOVAKeyboardIOS.getText())"), "abc");
	EXPECT_FALSE(AKUIosKeyboardInsertText("z")) << "a hidden field takes no typing";
	// Shown again; a listener that returns nothing removes the keyboard.
	Exec("KOVAKeyboardIOS.showKeyboard('abc')\nkeep = nil");
	AKUIosKeyboardPressReturn();
	AKUIosUpdate();
	EXPECT_EQ(Eval("returns"), "3");
	EXPECT_EQ(Eval("(KOVAKeyboardIOS.getText())"), "nil");
	EXPECT_EQ(mKeyboard.mLog, "show 0 hide show 0 hide ");
	// Without a return listener, return removes the keyboard too.
	Exec("KOVAKeyboardIOS.setListener(KOVAKeyboardIOS.EVENT_RETURN, nil)\nKOVAKeyboardIOS.showKeyboard('q')");
	AKUIosKeyboardPressReturn();
	AKUIosUpdate();
	EXPECT_EQ(Eval("(KOVAKeyboardIOS.getText())"), "nil");
}
