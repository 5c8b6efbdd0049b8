// DialogTest.cpp: alerts through a fake backend: the buttons shown, the result each choice
// gives, and callbacks that never run inside showDialog, only on a later frame.
#include <aku/AKUPlatform.h>
#include <platform/app/KOVAAppInfo.h>
#include <platform/services/KOVADialogBackend.h>
#include <platform/ui/KOVADialogIOS.h>
#include <support/TestContext.h>

namespace {

// Keeps the alerts it was asked to show; the test answers them.
struct FakeDialogs : KOVADialogBackend {
	std::vector<Dialog> mShown;
	std::vector<Done> mAnswers;
	void Show(const Dialog& dialog, Done done) override {
		mShown.push_back(dialog);
		mAnswers.push_back(done);
	}
};

class DialogTest : public ContextTest {
protected:
	FakeDialogs mDialogs;
	void SetUp() override {
		ContextTest::SetUp();
		AKUIosInit(KOVAAppInfo());
		KOVADialogBackend::Install(&mDialogs);
		Exec("results = {}");
	}
	void TearDown() override {
		KOVADialogBackend::Install(nullptr);
		ContextTest::TearDown();
	}
};

} // namespace

TEST_F(DialogTest, ButtonsAndResults) {
	const struct {
		const char* mCall;
		std::vector<std::string> mButtons;
		int mChoice;
		const char* mResult;
	} cases[] = {
		{"'T', 'M', 'Yes', nil, nil, false", {"Yes"}, 0, "0"},
		{"'T', 'M', 'Yes', 'Maybe', 'No', false", {"Yes", "Maybe", "No"}, 1, "1"},
		{"'T', 'M', 'Yes', nil, 'No', nil", {"Yes", "No"}, 1, "2"},
		{"'T', 'M', nil, nil, nil, true", {"Cancel"}, 0, "3"},
		{"'T', 'M', 'Yes', nil, nil, true", {"Cancel", "Yes"}, 1, "0"},
		{"'T', 'M', 'Yes', nil, nil, false", {"Yes"}, -1, "-1"},
	};
	for (const auto& c : cases) {
		mDialogs.mShown.clear();
		mDialogs.mAnswers.clear();
		Exec(std::string("result = nil\nKOVADialogIOS.showDialog(") + c.mCall + ", function(r) result = r end)");
		ASSERT_EQ(mDialogs.mShown.size(), 1u) << c.mCall;
		EXPECT_EQ(mDialogs.mShown[0].mTitle, "T");
		EXPECT_EQ(mDialogs.mShown[0].mMessage, "M");
		EXPECT_EQ(mDialogs.mShown[0].mButtons, c.mButtons) << c.mCall;
		mDialogs.mAnswers[0](c.mChoice);
		EXPECT_EQ(Eval("result"), "nil") << "answered, but no frame has passed";
		AKUIosUpdate();
		EXPECT_EQ(Eval("result"), c.mResult) << c.mCall;
	}
}

TEST_F(DialogTest, CallbacksRunOnALaterFrame) {
	// A backend that answers at once still gets the callback only on the next update.
	struct Immediate : KOVADialogBackend {
		void Show(const Dialog&, Done done) override { done(0); }
	} immediate;
	KOVADialogBackend::Install(&immediate);
	Exec("order = {}\n"
	     "KOVADialogIOS.showDialog('a', 'b', 'ok', nil, nil, false, function(r) order[#order + 1] = 'first ' .. r end)\n"
	     "KOVADialogIOS.showDialog('c', 'd', 'ok', nil, nil, false, function(r) order[#order + 1] = 'second ' .. r end)\n"
	     "order[#order + 1] = 'returned'");
	EXPECT_EQ(Eval("table.concat(order, ', ')"), "returned");
	AKUIosUpdate();
	EXPECT_EQ(Eval("table.concat(order, ', ')"), "returned, first 0, second 0");
	AKUIosUpdate();
	EXPECT_EQ(Eval("#order"), "3");
	// A dialog without a callback dismisses silently.
	Exec("KOVADialogIOS.showDialog('e', 'f', 'ok', nil, nil, false, 'not a function')");
	AKUIosUpdate();
	EXPECT_EQ(ErrorCount(), 0u);
}
