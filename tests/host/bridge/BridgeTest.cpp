// BridgeTest.cpp: the store channel's bridge (commands, store pages, log lines, malformed
// text) and the host's messages to Lua, which stay well-formed whatever their values hold.
#include <host/bridge/KovaBridgeMessages.h>
#include <host/bridge/KovaStorePages.h>
#include <host/bridge/MyKOVALuaHostBridgetarvoJQ.h>
#include <aku/AKUPlatform.h>
#include <platform/app/KOVAAppInfo.h>
#include <support/OutputCapture.h>
#include <support/TestContext.h>

namespace {

// Stands in for the store's pages and appends a word for each page shown, so a page opened twice
// would read "login login " and fail the comparison.
struct FakePages : KovaStorePages {
	std::string mShown;
	void ShowLoginPage() override { mShown += "login "; }
	void ShowUserCenter() override { mShown += "centre "; }
};

} // namespace

TEST(BridgeTest, CommandsOpenTheStorePagesAndLogWhatTheyDo) {
	FakePages pages;
	// The bridge is given a pointer to the pages, which are declared first and so outlive it.
	MyKOVALuaHostBridgetarvoJQ bridge(&pages);
	const struct {
		const char* mText;
		// Compared as a C string, so "no answer" must be an empty string; a null pointer would
		// fail.
		const char* mReply;
		const char* mPages;
		const char* mLog;
	} cases[] = {
		{"{\"cmd\":\"/c/OpenLogin\"}", "", "login ", "cmdstr:::::::::::::/c/OpenLogin\n－－－－直接登录－－－\n"},
		{"{\"cmd\":\"/c/authQuit\"}", "", "centre ",
		 "cmdstr:::::::::::::/c/authQuit\n－－－－点击LUA界面切换账号(JQ用户中心)－－－\n"},
		{"{\"cmd\":\"setVersion\"}", "", "",
		 "cmdstr:::::::::::::setVersion\nChannelinfo:::::::::::::/c/channelInfoResult\n"
		 "resultChar:::::::::::::{\"cmd\": \"/c/channelInfoResult\",\"data\":{\"isUserCenter\":true}}\n"},
		{"{\"cmd\":\"/c/Exist\",\"data\":\"/c/OpenPlatform\"}", "1", "", "cmdstr:::::::::::::/c/Exist\n"},
		{"{\"cmd\":\"/c/OpenPlatform\"}", "", "", "cmdstr:::::::::::::/c/OpenPlatform\n"},
		{"{\"data\":1}", "", "", "cmdstr:::::::::::::\n"},
		{"{\n\"cmd\": oops}", "", "", "error: on line 2: invalid token near 'oops'\n"},
		{"", "", "", "error: on line 1: '[' or '{' expected near end of file\n"},
	};
	for (const auto& c : cases) {
		pages.mShown.clear();
		// A new capture for each row, so that the log compared holds only the lines of that row's
		// call.
		OutputCapture log(STDERR_FILENO);
		EXPECT_STREQ(bridge.CallFromLua(c.mText), c.mReply) << c.mText;
		EXPECT_EQ(log.Take(), c.mLog) << c.mText;
		EXPECT_EQ(pages.mShown, c.mPages) << c.mText;
	}
	// Without store pages the page commands open nothing and still answer.
	MyKOVALuaHostBridgetarvoJQ bare;
	// Keeps the log lines of the next calls off the test's output; their text is not checked.
	OutputCapture quiet(STDERR_FILENO);
	EXPECT_STREQ(bare.CallFromLua("{\"cmd\":\"/c/OpenLogin\"}"), "");
	EXPECT_STREQ(bare.CallFromLua(nullptr), "");
	quiet.Take();
	// A missing object reads as an empty string, so callers can use the result without a null
	// check.
	EXPECT_STREQ(MyKOVALuaHostBridge::GetJsonString(nullptr, "cmd"), "");
}

// The login and channel texts have one blank after "cmd": (they had none); log-out has none.
TEST(BridgeTest, HostMessagesAreEscapedJson) {
	EXPECT_EQ(KovaBridgeMessages::LoginLogout(), "{\"cmd\":\"/c/loginLogout\"}");
	EXPECT_EQ(KovaBridgeMessages::ChannelInfo(true), "{\"cmd\": \"/c/channelInfoResult\",\"data\":{\"isUserCenter\":true}}");
	// Pasted in raw, this uid would end its own string and the data object, then begin a second
	// "cmd" beside the first. Escaped, it stays one value.
	std::string uid = "12\"},\"cmd\":\"/c/evil";
	// A backslash, a newline and a control character: JSON allows none of them bare inside a
	// string, so each has to be escaped and come back unchanged.
	std::string token = "back\\slash\nline\x01";
	std::string message = KovaBridgeMessages::LoginSuccess("http://gw.example/", "sdk/auth", uid, token, "999001");
	json_error_t error;
	// The message is checked by parsing it, so any valid way of escaping passes.
	json_t* root = json_loads(message.c_str(), 0, &error);
	ASSERT_NE(root, nullptr) << message;
	EXPECT_STREQ(json_string_value(json_object_get(root, "cmd")), "/c/loginSuccess");
	// A borrowed reference: it and the strings read from it last until root is released, and it
	// needs no release of its own.
	json_t* data = json_object_get(root, "data");
	EXPECT_EQ(MyKOVALuaHostBridge::GetJsonString(data, "uid"), uid);
	EXPECT_EQ(MyKOVALuaHostBridge::GetJsonString(data, "token"), token);
	EXPECT_STREQ(MyKOVALuaHostBridge::GetJsonString(data, "gatewayurl"), "http://gw.example/");
	EXPECT_STREQ(MyKOVALuaHostBridge::GetJsonString(data, "gatewaypath"), "sdk/auth");
	EXPECT_STREQ(MyKOVALuaHostBridge::GetJsonString(data, "channel"), "999001");
	// Just "cmd" and "data" at the top level: nothing in the uid or token became a member.
	EXPECT_EQ(json_object_size(root), 2u);
	json_decref(root);
	// Members keep their order, and text that is not UTF-8 goes as an empty string.
	EXPECT_EQ(KovaBridgeMessages::LoginSuccess("u", "p", "\xff", "t", "c"),
	          "{\"cmd\": \"/c/loginSuccess\",\"data\":{\"gatewayurl\":\"u\",\"gatewaypath\":\"p\",\"uid\":\"\","
	          "\"token\":\"t\",\"channel\":\"c\"}}");
}

TEST(BridgeTest, AScriptDecodesTheLoginMessageItGets) {
	TestContext context;
	KOVAAppInfo app;
	AKUIosInit(app);
	// The listener decodes the text in Lua and returns a string, which the host's call hands back.
	// The test can thus see what the script understood.
	context.Exec("KOVAAppIOS.setListener(KOVAAppIOS.RPCCALL_FROM_HOST, function(text)\n"
	             "  local message = KOVAJsonParser.decode(text)\n"
	             "  return message.cmd .. ' ' .. message.data.uid end)");
	std::string uid = "say \"hi\"";
	// The quotes in the uid are escaped by the message and restored by the decoder, so the script
	// returns the uid exactly as the host had it.
	EXPECT_EQ(AKUIosCallLuaFromHost(KovaBridgeMessages::LoginSuccess("g", "p", uid, "t", "c").c_str()),
	          "/c/loginSuccess " + uid);
	// message.data is nil here, so indexing it raises a Lua error; the host's call survives that
	// and returns an empty string.
	EXPECT_EQ(AKUIosCallLuaFromHost(KovaBridgeMessages::LoginLogout().c_str()), "");  // no data: the listener fails
}
