// ServiceFakesTest.cpp: the services whose desktop backends are null, driven through fakes:
// leaderboards and achievements, the tweet sheet, remote notifications and the store account
// bindings' messages.
#include <aku/AKUPlatform.h>
#include <platform/app/KOVAAppInfo.h>
#include <platform/services/KOVALeaderboards.h>
#include <platform/services/KOVAStoreMessageReceiver.h>
#include <platform/services/KOVATweetComposer.h>
#include <support/TestContext.h>

namespace {

// Stores the sign-in and score callbacks instead of answering, so the test chooses when each reply
// arrives. Reports are answered at once, inside the call.
struct FakeLeaderboards : KOVALeaderboards {
	SignedIn mSignIn;
	ScoresLoaded mScores;
	std::vector<std::string> mSent;
	void Authenticate(SignedIn done) override { mSignIn = done; }
	void ReportScore(const std::string& category, int64_t value, Reported done) override {
		mSent.push_back("score " + category + " " + std::to_string(value));
		// Zero means success, so a score report prints nothing.
		done(0);
	}
	void ReportAchievement(const std::string& identifier, double percent, Reported done) override {
		mSent.push_back("achievement " + identifier + " " + std::to_string((int)percent));
		// A non-zero code is a failure; each achievement that gets this far should print one error
		// line with the 3.
		done(3);
	}
	void LoadScores(const ScoreRequest& request, ScoresLoaded done) override {
		mSent.push_back("load " + request.mCategory + " " + std::to_string(request.mTimeScope));
		mScores = done;
	}
	void ShowLeaderboard() override {}
	void ShowAchievements() override {}
};

struct FakeComposer : KOVATweetComposer {
	Done mDone;
	bool CanTweet() override { return true; }
	void Compose(const std::string&, const std::string&, Done done) override { mDone = done; }
};

// Flattens each message to one line, class name first and then the arguments in order, so whole
// calls can be compared as text.
struct FakeReceiver : KOVAStoreMessageReceiver {
	std::vector<std::string> mReceived;
	bool Receive(const char* className, const char* message, const std::vector<Arg>& args) override {
		std::string line = std::string(className) + " " + message;
		for (const Arg& arg : args) {
			line += " ";
			// Arg is a tagged value: mType says which member holds the data, and whatever is
			// neither INTEGER nor TEXT is read as a flag.
			line += arg.mType == Arg::INTEGER ? std::to_string(arg.mInteger)
			      : arg.mType == Arg::TEXT    ? arg.mText
			                                  : (arg.mFlag ? "true" : "false");
		}
		mReceived.push_back(line);
		return false;
	}
};

class ServiceFakesTest : public ContextTest {
protected:
	void SetUp() override {
		// The base set-up comes first because AKUIosInit needs the context it creates.
		ContextTest::SetUp();
		AKUIosInit(KOVAAppInfo());
	}
};

} // namespace

TEST_F(ServiceFakesTest, LeaderboardsOnceSignedIn) {
	FakeLeaderboards service;
	KOVALeaderboards::Install(&service);
	// Before the sign-in nothing is sent.
	Exec("G = KOVAGameCenterIOS\nG.reportScore(5, 'b')\nG.getScores()\nG.authenticatePlayer()");
	EXPECT_TRUE(service.mSent.empty());
	// Stops the test here if authenticatePlayer did not pass a callback, since the next line calls
	// it.
	ASSERT_TRUE(service.mSignIn);
	// Signs in with 60 percent already reached for "known". The reports below are measured against
	// that figure.
	service.mSignIn(0, true, "Ada", {{"known", 60.0}});
	EXPECT_EQ(Eval("G.isSupported()"), "true");
	EXPECT_EQ(Eval("G.getPlayerAlias()"), "Ada");
	// The score 12.9 is cut to the integer 12. For "known", 50 is below the 60 already reached and
	// is not sent, but 70 is. For "fresh", the first 10 is sent and the second is no progress, so
	// it is not. Two achievements sent mean two error lines.
	std::string printed = RunCapture("G.reportScore(12.9, 'board')\n"
	                                 "G.reportAchievementProgress('known', 50)\n"
	                                 "G.reportAchievementProgress('known', 70)\n"
	                                 "G.reportAchievementProgress('fresh', 10)\n"
	                                 "G.reportAchievementProgress('fresh', 10)\n"
	                                 "G.setGetScoresCallback(function(list) got = list end)\n"
	                                 "G.getScores('board', G.PLAYERSCOPE_FRIENDS, G.TIMESCOPE_WEEK)");
	EXPECT_EQ(service.mSent, (std::vector<std::string>{"score board 12", "achievement known 70", "achievement fresh 10",
	                                                   "load board 1"}));
	EXPECT_EQ(printed, "Error in achievement reporting: 3\nError in achievement reporting: 3\n");
	KOVALeaderboards::Score score;
	score.mFormattedValue = "1,000";
	score.mPlayerId = "p1";
	score.mCategory = "board";
	score.mRank = 3;
	score.mDate = 1367662830;
	// Answers the request kept by LoadScores. The same score is passed twice to show that the list
	// keeps both entries, and 1367662830 seconds since 1970 must come out as an ISO 8601 time in
	// UTC.
	service.mScores(0, {score, score});
	EXPECT_EQ(Eval("#got .. ' ' .. got[2].formattedValue .. ' ' .. got[1].rank .. ' ' .. got[1].date"),
	          "2 1,000 3 2013-05-04T10:20:30Z");
	// Not recognised: not ready any more.
	service.mSignIn(KOVALeaderboards::ERROR_GAME_UNRECOGNIZED, false, "", {});
	EXPECT_EQ(Eval("G.isSupported()"), "false");
	// Removes the pointer to the local fake before it goes out of scope.
	KOVALeaderboards::Install(nullptr);
}

TEST_F(ServiceFakesTest, TweetSheetNotificationsAndStoreMessages) {
	FakeComposer composer;
	KOVATweetComposer::Install(&composer);
	// 5 is not a known event, so that listener must be dropped without an error. No listener is
	// set for cancelling, which is why "cancelled" stays 0.
	Exec("sent, cancelled = 0, 0\n"
	     "KOVATwitterIOS.setListener(KOVATwitterIOS.TWEET_SUCCESSFUL, function() sent = sent + 1 end)\n"
	     "KOVATwitterIOS.setListener(5, function() error('ignored') end)\n"
	     "KOVATwitterIOS.composeTweet()");
	EXPECT_EQ(Eval("KOVATwitterIOS.canTweet()"), "true");
	ASSERT_TRUE(composer.mDone);
	// The sheet's callback is called twice with different results; just the first has a listener
	// to run.
	composer.mDone(KOVATweetComposer::RESULT_DONE);
	composer.mDone(KOVATweetComposer::RESULT_CANCELLED);  // no listener: nothing runs
	EXPECT_EQ(Eval("sent .. ' ' .. cancelled"), "1 0");
	KOVATweetComposer::Install(nullptr);

	Exec("N = KOVANotificationsIOS\nlast = nil\n"
	     "N.setListener(N.REMOTE_NOTIFICATION_REGISTRATION_COMPLETE, function(r, t) last = r .. ' ' .. tostring(t) end)\n"
	     "N.setListener(N.REMOTE_NOTIFICATION_MESSAGE_RECEIVED, function(p) last = p.aps.alert .. ' ' .. p.n end)");
	// The first byte is below 0x10, so this shows that each byte becomes two lowercase digits:
	// "0aff", not "aff".
	const unsigned char token[] = {0x0A, 0xFF};
	AKUIosNotifyRemoteRegistration(token, sizeof(token));
	EXPECT_EQ(Eval("last"), "0 0aff");
	// No token stands for a failed registration: the listener gets status 2 and nil.
	AKUIosNotifyRemoteRegistration(nullptr, 0);
	EXPECT_EQ(Eval("last"), "2 nil");
	AKUIosNotifyRemoteNotification("{\"aps\":{\"alert\":\"hi\"},\"n\":3}");
	EXPECT_EQ(Eval("last"), "hi 3");
	// Text that cannot be parsed must not reach the listener, so "last" keeps the value from the
	// previous message.
	AKUIosNotifyRemoteNotification("not json");
	EXPECT_EQ(Eval("last"), "hi 3");

	FakeReceiver receiver;
	KOVAStoreMessageReceiver::Install(&receiver);
	// Calls without arguments still send complete messages, with missing flags as false.
	// KOVAJQIOS.init passes on its first two arguments and leaves out the two flags.
	// KOVAHalmoIOS.init and the setListener calls send nothing, so seven calls before the
	// listeners give six messages.
	Exec("KOVABq58IOS.init()\nKOVABq58IOS.openBBSDialog()\nKOVAJQIOS.init(5, 'k', true, true)\n"
	     "KOVAVyIOS.init(1, 2, 3, true)\nKOVAVyIOS.openMemberCenterDialog()\nKOVAHalmoIOS.init()\n"
	     "KOVAHalmoIOS.openSwitchAccountDialog()\n"
	     "KOVAJQIOS.setListener(6, function() end)\nKOVABq58IOS.setListener(6, function() end)");
	KOVAStoreMessageReceiver::Install(nullptr);
	EXPECT_EQ(receiver.mReceived,
	          (std::vector<std::string>{"KOVABq58IOS init:key:landscape:debug: 10010  false false",
	                                    "KOVABq58IOS enterAppBBS", "KOVAJQIOS setAppIdAndKey:key: 5 k",
	                                    "KOVAVyIOS init:gameIdInt:serverIdInt:debugModeBool: 1 2 3 true",
	                                    "KOVAVyIOS onUserCenter", "KOVAHalmoIOS switchAccount"}));
}
