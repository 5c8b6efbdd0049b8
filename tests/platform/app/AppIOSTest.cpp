// AppIOSTest.cpp: the application singleton: the bridge in both directions, listeners,
// folders, pictures into the application's documents and mail URLs.
#include "EnvVar.h"
#include "FakeOpener.h"
#include <aku/AKU.h>
#include <aku/AKUPlatform.h>
#include <platform/app/KOVAAppIOS.h>
#include <platform/bridge/KOVALuaHostBridge.h>
#include <platform/services/KOVAPicturePicker.h>
#include <platform/services/KOVAUrlOpener.h>
#include <support/OutputCapture.h>
#include <support/TestContext.h>
#include <support/TestTempDir.h>
#include <vector>

namespace {

// Keeps each text Lua sends and answers with mReply. The pointer returned points into mReply, so
// it holds only until a test assigns mReply again.
struct FakeBridge : KOVALuaHostBridge {
	std::vector<std::string> mTexts;
	std::string mReply = "pong";
	const char* CallFromLua(const char* text) override {
		mTexts.push_back(text);
		return mReply.c_str();
	}
};

// Notes each request as source@x,y and delivers no picture; the test hands one over itself through
// NotifyPicture.
struct FakePicker : KOVAPicturePicker {
	std::vector<std::string> mAsked;
	void PickPicture(uint32_t source, int x, int y) override {
		mAsked.push_back(std::to_string(source) + "@" + std::to_string(x) + "," + std::to_string(y));
	}
};

// Runs each test on its own data and cache folders under mTemp. The EnvVar members are there for
// their destructors: they save the caller's values before SetUp overwrites both variables, and put
// them back when the test ends.
struct AppIOSTest : ContextTest {
	TestTempDir mTemp;
	EnvVar mData{"XDG_DATA_HOME", nullptr};
	EnvVar mCache{"XDG_CACHE_HOME", nullptr};

	void SetUp() override {
		ContextTest::SetUp();
		// Both variables must be set before AKUIosInit, which already makes the documents and
		// cache folders; set later, those folders would land outside mTemp.
		setenv("XDG_DATA_HOME", (mTemp / "data").c_str(), 1);
		setenv("XDG_CACHE_HOME", (mTemp / "cache").c_str(), 1);
		KOVAAppInfo app;
		app.mIdentifier = "game";
		AKUIosInit(app);
	}
	KOVAAppIOS& App() { return *KOVAGlobals::GetGlobal<KOVAAppIOS>(); }
};

} // namespace

TEST_F(AppIOSTest, LuaReachesTheHostThroughTheBridgeOnlyWhileOneIsSet) {
	EXPECT_EQ(String("KOVAAppIOS.luaRpcCall('{}')"), "");
	FakeBridge bridge;
	AKUIosSetHostBridge(&bridge);
	EXPECT_EQ(String("KOVAAppIOS.luaRpcCall('{\"cmd\":\"ping\"}')"), "pong");
	// A number is not passed on as text: the bridge is still called, but with "", just as for the
	// call without an argument below.
	EXPECT_EQ(String("KOVAAppIOS.luaRpcCall(42)"), "pong");
	// The explicit length 3 keeps the zero inside the string; without it the constructor itself
	// would stop after "a" and the check below would show nothing about the bridge.
	bridge.mReply = std::string("a\0b", 3);
	EXPECT_EQ(Number("#KOVAAppIOS.luaRpcCall()"), 1.0);  // the reply is a C text: it ends at its zero
	EXPECT_EQ(bridge.mTexts, (std::vector<std::string>{"{\"cmd\":\"ping\"}", "", ""}));
	// The host clears the bridge when it terminates; later calls answer "".
	AKUIosSetHostBridge(nullptr);
	EXPECT_EQ(String("KOVAAppIOS.luaRpcCall('{}')"), "");
	// Still the three texts from before, so the cleared bridge was not called again.
	EXPECT_EQ(bridge.mTexts.size(), 3u);
}

TEST_F(AppIOSTest, HostMessagesReachTheListenerAndBringBackItsText) {
	EXPECT_EQ(AKUIosCallLuaFromHost("{\"cmd\":\"/c/loginLogout\"}"), "");  // no listener: dropped
	// Only a first result that is a string goes back to the host: 7 is not turned into "7", and a
	// string in second place after nil is not looked at.
	const struct {
		const char* mListener;
		const char* mReply;
	} cases[] = {
		{"function(m) got = m return 'seen ' .. m end", "seen {\"cmd\":\"x\"}"},
		{"function(m) got = m return 7 end", ""},
		{"function(m) got = m end", ""},
		{"function(m) got = m return nil, 'second' end", ""},
	};
	for (const auto& c : cases) {
		// Resets got first, so a message left by the previous case cannot satisfy the check on it.
		Exec(std::string("got = nil KOVAAppIOS.setListener(KOVAAppIOS.RPCCALL_FROM_HOST, ") + c.mListener + ")");
		EXPECT_EQ(AKUIosCallLuaFromHost("{\"cmd\":\"x\"}"), c.mReply) << c.mListener;
		EXPECT_EQ(String("got"), "{\"cmd\":\"x\"}");
	}
	// A failing listener is reported; the host gets "".
	Exec("KOVAAppIOS.setListener(KOVAAppIOS.RPCCALL_FROM_HOST, function() error('listener fails') end)");
	// Read just before the failing call, so that the difference of one belongs to that call alone.
	uint32_t errors = ErrorCount();
	OutputCapture capture;
	EXPECT_EQ(AKUIosCallLuaFromHost("{}"), "");
	EXPECT_NE(capture.Take().find("listener fails"), std::string::npos);
	EXPECT_EQ(ErrorCount(), errors + 1);
	// Other ids change nothing; nil clears.
	Exec("KOVAAppIOS.setListener(4, function() return 'four' end)");
	Exec("KOVAAppIOS.setListener(KOVAAppIOS.RPCCALL_FROM_HOST, function() return 'three' end)");
	// Were all ids to share one slot, this later call would replace 'three' with 'four'.
	Exec("KOVAAppIOS.setListener(4, function() return 'four' end)");
	EXPECT_EQ(AKUIosCallLuaFromHost("{}"), "three");
	Exec("KOVAAppIOS.setListener(KOVAAppIOS.RPCCALL_FROM_HOST, nil)");
	EXPECT_EQ(AKUIosCallLuaFromHost("{}"), "");
	// None of the calls above, the failing listener included, may leave a value on the Lua stack.
	EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(AppIOSTest, DirectoriesAreMadeWhenAskedFor) {
	// Documents and caches exist from the start; the others when asked for.
	EXPECT_TRUE(IsDirectory(mTemp / "data/kova/game/Documents"));
	EXPECT_TRUE(IsDirectory(mTemp / "cache/kova/game"));
	EXPECT_FALSE(Exists(mTemp / "data/kova/game/Application Support"));
	EXPECT_EQ(App().GetDirectoryInDomain(0), "");
	// Here 13 answers the cache folder, and 14 further down the Application Support one.
	std::string caches = App().GetDirectoryInDomain(13);
	EXPECT_EQ(caches, mTemp / "cache/kova/game");
	EXPECT_TRUE(IsDirectory(caches));
	// A file where a folder should go: "" and a line saying why.
	WriteFile(mTemp / "data/kova/game/Application Support", "in the way");
	OutputCapture capture(STDERR_FILENO);
	EXPECT_EQ(App().GetDirectoryInDomain(14), "");
	std::string said = capture.Take();
	// The message goes on with a reason after the colon, which is not compared.
	EXPECT_NE(said.find("Error creating directory " + (mTemp / "data/kova/game/Application Support") + ": "),
	          std::string::npos)
		<< said;
}

TEST_F(AppIOSTest, PicturesGoToTheApplicationsDocumentsAndReachTheCallback) {
	FakePicker picker;
	KOVAPicturePicker::Install(&picker);
	Exec("paths = {} KOVAAppIOS.takeCamera(function(path) paths[#paths + 1] = path end, 1, 10.5, 20, 3, 4)");
	Exec("KOVAAppIOS.takeCamera('not a function', 2)");  // keeps the earlier callback
	KOVAPicturePicker::Install(nullptr);
	// 10.5 arrives as 10, the arguments 3 and 4 do not reach the picker, and left out coordinates
	// count as 0.
	EXPECT_EQ(picker.mAsked, (std::vector<std::string>{"1@10,20", "2@0,0"}));

	const std::string png = "\x89PNG\r\n\x1a\n picture bytes";
	App().NotifyPicture(png.data(), png.size());
	std::string path = String("paths[1]");
	std::string documents = mTemp / "data/kova/game/Documents/";
	ASSERT_EQ(path.compare(0, documents.size(), documents), 0) << path;
	std::string name = path.substr(documents.size());
	EXPECT_EQ(name.size(), 36u + 4u);
	EXPECT_EQ(name.substr(36), ".PNG");
	EXPECT_EQ(ReadFile(path), png);
	EXPECT_FALSE(Exists(path + ".part"));

	// A picture that cannot be written still reaches the callback; it finds no file there,
	// and the game's log file says why.
	rename((mTemp / "data/kova/game/Documents").c_str(), (mTemp / "data/kova/game/Documents.old").c_str());
	// A plain file takes the folder's name, so making the folder anew fails as well as writing
	// into it.
	WriteFile(mTemp / "data/kova/game/Documents", "a file now");
	Exec("KOVALogMgr.openFile('" + (mTemp / "game.log") + "')");
	OutputCapture quiet(STDERR_FILENO);
	App().NotifyPicture(png.data(), png.size());
	quiet.Take();
	// Closed before it is read below, so that everything logged is in the file by then.
	Exec("KOVALogMgr.closeFile()");
	EXPECT_EQ(Number("#paths"), 2.0);
	EXPECT_FALSE(Exists(String("paths[2]")));
	EXPECT_NE(ReadFile(mTemp / "game.log").find("cannot write the picture to " + String("paths[2]")), std::string::npos);
}

TEST_F(AppIOSTest, MailOpensAMailtoURLWithEveryPartEscaped) {
	// In the address '?' and '=' are escaped while '@' stays, so text after a '?' cannot become a
	// header field of its own. Each line break, whether \n, \r\n or a lone \r, becomes one %0D%0A:
	// "a\r\nb\rc" gives a%0D%0Ab%0D%0Ac. Other characters are escaped byte by byte, so one
	// three-byte UTF-8 character gives %E4%BD%A0.
	const struct {
		const char* mTo;
		const char* mSubject;
		const char* mBody;
		const char* mURL;
	} cases[] = {
		{"", "", "", "mailto:?subject=&body="},
		{"a@b.example", "Hi there", "Line 1\nLine 2", "mailto:a@b.example?subject=Hi%20there&body=Line%201%0D%0ALine%202"},
		{"x@y.example?cc=evil@z.example", "a&body=b", "100% #1 +x",
		 "mailto:x@y.example%3Fcc%3Devil@z.example?subject=a%26body%3Db&body=100%25%20%231%20%2Bx"},
		{"u@v.example", "\xe4\xbd\xa0", "a\r\nb\rc",
		 "mailto:u@v.example?subject=%E4%BD%A0&body=a%0D%0Ab%0D%0Ac"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(KOVAAppIOS::MakeMailtoURL(c.mTo, c.mSubject, c.mBody), c.mURL);
	}
	FakeOpener opener;
	KOVAUrlOpener::Install(&opener);
	Exec("KOVAAppIOS.sendMail('a@b.example', 'S', 'B')");
	// Missing arguments count as empty texts and the URL is still opened.
	Exec("KOVAAppIOS.sendMail()");
	// The opener is a local object, so it is taken out before it goes out of scope.
	KOVAUrlOpener::Install(nullptr);
	EXPECT_EQ(opener.mOpened, (std::vector<std::string>{"mailto:a@b.example?subject=S&body=B", "mailto:?subject=&body="}));
}

TEST_F(AppIOSTest, NetworkStateFollowsTheProbe) {
	// wifi and wwan share state 1, so a script can tell only whether there is a network, not which
	// kind.
	const struct {
		const char* mNetwork;
		double mState;
	} cases[] = {{"none", 0}, {"wifi", 1}, {"wwan", 1}};
	for (const auto& c : cases) {
		// Set anew for each case and put back at the end of the pass; a state remembered from the
		// first call would stay 0 and fail the second case.
		EnvVar network("KOVA_NETWORK", c.mNetwork);
		EXPECT_EQ(Number("KOVAAppIOS.getNetworkState()"), c.mState) << c.mNetwork;
	}
}
