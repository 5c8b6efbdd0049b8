// LoginCheckTest.cpp: the store channel's login check against a loopback store and game
// server: the signed session request, the escaped validation query, the message Lua gets,
// the failures that end in the alert, and the secrets that never reach the log.
#include <host/store/KovaLocalStoreAccount.h>
#include <host/store/KovaLoginCheck.h>
#include <host/store/KovaVCtarvoJQ.h>
#include <aku/AKUPlatform.h>
#include <platform/app/KOVAAppInfo.h>
#include <platform/services/KOVADialogBackend.h>
#include <support/LoopbackHttpServer.h>
#include <support/OutputCapture.h>
#include <support/TestContext.h>
#include <jansson.h>
#include <cstdlib>

namespace {

const char* const kAppKey = "0123456789abcdef0123456789abcdef";
const char* const kToken = "tok123";

struct FakeDialogs : KOVADialogBackend {
	std::vector<Dialog> mShown;
	void Show(const Dialog& dialog, Done done) override {
		mShown.push_back(dialog);
		if (done) done(0);
	}
};

struct FakeAccount : KovaStoreAccount {
	Setup mSetup;
	int mSecurityQueries = 0;
	int mLoginPages = 0;
	void SetUp(const Setup& setup) override { mSetup = setup; }
	void ShowLoginPage() override { ++mLoginPages; }
	void ShowUserCenter() override {}
	void QueryAccountSecurity() override { ++mSecurityQueries; }
};

// A store and a game server on one loopback port: POST /index is the store, GET /kelv/ the
// game server, answering with the replies the test sets.
struct Servers {
	std::string mStoreReply = "{\"id\":1,\"state\":{\"code\":1,\"msg\":\"ok\"},\"data\":{\"accountId\":\"ab\\\"c\",\"creator\":\"JY\"}}";
	std::string mGameReply = "{\"result\":\"1\"}";
	bool mSilent = false;
	LoopbackHttpServer mServer{[this](const LoopbackRequest& request) {
		LoopbackResponse response;
		response.mSilent = mSilent;
		bool store = request.mMethod == "POST";
		response.mBytes = LoopbackHttpServer::Response(200, "OK", "", store ? mStoreReply : mGameReply);
		return response;
	}};

	KovaStoreSettings Settings() const {
		KovaStoreSettings settings;
		settings.mAppId = 4825;
		settings.mAppKey = kAppKey;
		settings.mSessionService = mServer.Url("/index?tunnel-command=2852126756");
		settings.mValidationEndpoint = mServer.Url("/kelv/UserValidation.ashx?channel");
		settings.mGatewayUrl = "http://gateway.example/";
		settings.mGatewayPath = "sdk/morfan/sdk_auth";
		settings.mChannel = "999001";
		settings.mTimeoutSeconds = 1;
		return settings;
	}
};

class LoginCheckTest : public ::testing::Test {
protected:
	TestContext mContext;
	FakeDialogs mDialogs;
	FakeAccount mAccount;

	void SetUp() override {
		AKUIosInit(KOVAAppInfo());
		KOVADialogBackend::Install(&mDialogs);
		TestLua::Exec("received = nil\n"
		     "KOVAAppIOS.setListener(KOVAAppIOS.RPCCALL_FROM_HOST, function(text) received = text end)");
	}
	void TearDown() override { KOVADialogBackend::Install(nullptr); }

	// Runs a check; returns the system log it wrote.
	std::string Check(const KovaStoreSettings& settings, const std::string& token = kToken) {
		KovaVCtarvoJQ channel(settings, mAccount);
		channel.SetClock([] { return 1700000000LL; });
		OutputCapture log(STDERR_FILENO);
		channel.LoginTokenReceived(token);
		return log.Take();
	}
};

} // namespace

TEST_F(LoginCheckTest, SignedRequestsAndTheLoginMessage) {
	Servers servers;
	std::string log = Check(servers.Settings());

	std::vector<LoopbackRequest> requests = servers.mServer.Requests();
	ASSERT_EQ(requests.size(), 2u) << log;
	// The store: the signature is the MD5 of token and key; the key itself is never sent.
	const LoopbackRequest& store = requests[0];
	EXPECT_EQ(store.mMethod, "POST");
	EXPECT_EQ(store.mTarget, "/index?tunnel-command=2852126756");
	EXPECT_EQ(store.mBody,
	          "{\"id\":1700000000,\"service\":\"account.verifySession\",\"data\":{\"sid\":\"tok123\"},"
	          "\"game\":{\"gameId\":4825},\"encrypt\":\"md5\",\"sign\": \"bc03a8015261d55c3781c55d166f3943\"}");
	EXPECT_EQ(KovaLoginCheck::Md5Hex(std::string(kToken) + kAppKey), "bc03a8015261d55c3781c55d166f3943");
	EXPECT_EQ(store.mBody.find(kAppKey), std::string::npos);
	// The game server: every value escaped, the account id repeated as para3.
	EXPECT_EQ(requests[1].mMethod, "GET");
	EXPECT_EQ(requests[1].mTarget, "/kelv/UserValidation.ashx?channel=999001&para1=ab%22c&para2=tok123&para3=ab%22c");

	// Lua gets the message, well-formed although the user id holds a quote.
	EXPECT_EQ(TestLua::Eval("received"),
	          "{\"cmd\": \"/c/loginSuccess\",\"data\":{\"gatewayurl\":\"http://gateway.example/\","
	          "\"gatewaypath\":\"sdk/morfan/sdk_auth\",\"uid\":\"ab\\\"c\",\"token\":\"tok123\",\"channel\":\"999001\"}}");
	EXPECT_EQ(TestLua::Eval("KOVAJsonParser.decode(received).data.uid"), "ab\"c");
	EXPECT_TRUE(mDialogs.mShown.empty());
	EXPECT_EQ(mAccount.mSecurityQueries, 1);

	// Neither the token, its signature, the key nor the URLs carrying them are logged; the
	// store's answer is.
	EXPECT_EQ(log.find(kToken), std::string::npos) << log;
	EXPECT_EQ(log.find(kAppKey), std::string::npos) << log;
	EXPECT_EQ(log.find("bc03a801"), std::string::npos) << log;
	EXPECT_EQ(log.find("para"), std::string::npos) << log;
	EXPECT_NE(log.find("code 1 msg ok accountId ab\"c creator JY"), std::string::npos) << log;
}

TEST_F(LoginCheckTest, FailuresShowTheAlertAndSendNothing) {
	const struct {
		const char* mName;
		const char* mGameReply;
		bool mSilent;
		bool mSuccess;
	} cases[] = {
		{"number result", "{\"result\":1}", false, true},
		{"other result", "{\"result\":2}", false, false},
		{"text result", "{\"result\":\"0\"}", false, false},
		{"no result", "{\"ok\":1}", false, false},
		{"not JSON", "<html>1</html>", false, false},
		{"no answer in time", "{\"result\":1}", true, false},
	};
	for (const auto& c : cases) {
		Servers servers;
		servers.mGameReply = c.mGameReply;
		servers.mSilent = c.mSilent;
		mDialogs.mShown.clear();
		TestLua::Exec("received = nil");
		Check(servers.Settings());
		EXPECT_EQ(TestLua::Bool("received ~= nil"), c.mSuccess) << c.mName;
		ASSERT_EQ(mDialogs.mShown.size(), c.mSuccess ? 0u : 1u) << c.mName;
		if (c.mSuccess) continue;
		EXPECT_EQ(mDialogs.mShown[0].mTitle, "");
		EXPECT_EQ(mDialogs.mShown[0].mMessage, "登录失败！");
		EXPECT_EQ(mDialogs.mShown[0].mButtons, std::vector<std::string>{"好的"});
	}
	// Nothing listens: the check fails at the store.
	KovaStoreSettings settings = Servers().Settings();
	settings.mSessionService = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/index";
	mDialogs.mShown.clear();
	Check(settings);
	EXPECT_EQ(mDialogs.mShown.size(), 1u);
	// Without a proper key no request goes out at all.
	Servers servers;
	settings = servers.Settings();
	settings.mAppKey = "not a key";
	std::string log = Check(settings);
	EXPECT_EQ(servers.mServer.RequestCount(), 0u);
	EXPECT_EQ(log.find("not a key"), std::string::npos) << log;
}

TEST_F(LoginCheckTest, RequestPartsAreEscaped) {
	std::string body = KovaLoginCheck::SessionBody(7, "a\"b\\c", 4825, "ff");
	json_t* root = json_loads(body.c_str(), 0, nullptr);
	ASSERT_NE(root, nullptr) << body;
	EXPECT_STREQ(json_string_value(json_object_get(json_object_get(root, "data"), "sid")), "a\"b\\c");
	EXPECT_EQ(json_integer_value(json_object_get(json_object_get(root, "game"), "gameId")), 4825);
	json_decref(root);
	EXPECT_EQ(KovaLoginCheck::ValidationUrl("http://s/v?channel", "9 9", "a&b=c", "t/+?#"),
	          "http://s/v?channel=9%209&para1=a%26b%3Dc&para2=t%2F%2B%3F%23&para3=a%26b%3Dc");
	EXPECT_EQ(KovaLoginCheck::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(KovaLoginCheck::AccountIdOf("{\"data\":{\"accountId\":12345678901}}"), "12345678901");
	EXPECT_EQ(KovaLoginCheck::AccountIdOf("{\"data\":{}}"), "");
}

TEST_F(LoginCheckTest, LogOffAndTheDesktopStandIn) {
	KovaLocalStoreAccount account("devtoken");
	KovaVCtarvoJQ channel(KovaStoreSettings(), account);
	// The stand-in answers on the next update, never inside the call.
	OutputCapture log(STDERR_FILENO);
	channel.ShowUserCenter();
	EXPECT_EQ(TestLua::Eval("received"), "nil");
	account.Update();
	std::string lines = log.Take();
	EXPECT_EQ(TestLua::Eval("received"), "{\"cmd\":\"/c/loginLogout\"}");
	EXPECT_NE(lines.find("注销回调"), std::string::npos);
	// After the log-off the login page came back and reported the token: with no settings
	// the check cannot run and the user is told.
	EXPECT_NE(lines.find("login check not possible"), std::string::npos) << lines;
	EXPECT_EQ(mDialogs.mShown.size(), 1u);
	// No token set: the login page is reported closed.
	KovaLocalStoreAccount bare("");
	KovaVCtarvoJQ bareChannel(KovaStoreSettings(), bare);
	OutputCapture log2(STDERR_FILENO);
	bareChannel.ShowLoginPage();
	bare.Update();
	EXPECT_NE(log2.Take().find("关闭SDK客户端页面:关闭登录页面回调"), std::string::npos);
	// Set-up hands the account service the application's id and key and itself.
	KovaStoreSettings settings;
	settings.mAppId = 4825;
	settings.mAppKey = kAppKey;
	KovaVCtarvoJQ configured(settings, mAccount);
	EXPECT_EQ(mAccount.mSetup.mAppId, 4825);
	EXPECT_EQ(mAccount.mSetup.mAppKey, kAppKey);
	EXPECT_EQ(mAccount.mSetup.mDelegate, &configured);
	EXPECT_TRUE(mAccount.mSetup.mLoginAfterLogOff);
	configured.UpdateCheckPassed();
	EXPECT_EQ(mAccount.mLoginPages, 1);
}
