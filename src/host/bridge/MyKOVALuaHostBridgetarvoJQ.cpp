// MyKOVALuaHostBridgetarvoJQ.cpp: the channel's command table.
#include <host/bridge/MyKOVALuaHostBridgetarvoJQ.h>
#include <host/app/KovaSystemLog.h>
#include <host/bridge/KovaBridgeMessages.h>
#include <host/bridge/KovaStorePages.h>
#include <cstring>

// Compares the root's "cmd" with each known command in turn and answers with string constants,
// which stay valid after CallFromLua releases root.
const char* MyKOVALuaHostBridgetarvoJQ::HandleCommand(json_t* root) {
	const json_t* command = json_object_get(root, "cmd");
	const json_t* data = json_object_get(root, "data");
	// A root that is an array gives null members, which json_is_string rejects, so cmd is null
	// here and the strcmp calls below are not reached.
	const char* cmd = json_is_string(command) ? json_string_value(command) : nullptr;
	KovaSystemLog("cmdstr:::::::::::::%s", cmd ? cmd : "");
	if (!cmd) return "";

	if (strcmp(cmd, "setVersion") == 0) {
		KovaSystemLog("Channelinfo:::::::::::::%s", "/c/channelInfoResult");
		std::string info = KovaBridgeMessages::ChannelInfo(true);
		KovaSystemLog("resultChar:::::::::::::%s", info.c_str());
		return "";
	}
	if (strcmp(cmd, "/c/OpenLogin") == 0) {
		KovaSystemLog("－－－－直接登录－－－");
		if (mPages) mPages->ShowLoginPage();
		return "";
	}
	if (strcmp(cmd, "/c/Exist") == 0) {
		// The type test comes first because strcmp needs a real string: data "/c/OpenPlatform"
		// gives "1", while 5 or a missing data gives "".
		return json_is_string(data) && strcmp(json_string_value(data), "/c/OpenPlatform") == 0 ? "1" : "";
	}
	if (strcmp(cmd, "/c/OpenPlatform") == 0) return "";
	if (strcmp(cmd, "/c/authQuit") == 0) {
		KovaSystemLog("－－－－点击LUA界面切换账号(JQ用户中心)－－－");
		if (mPages) mPages->ShowUserCenter();
		return "";
	}
	return "";
}
