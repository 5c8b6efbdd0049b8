// KovaVCtarvoJQ.cpp: set-up, the login check's outcome, and the account service's events.
#include <host/store/KovaVCtarvoJQ.h>
#include <host/app/KovaSystemLog.h>
#include <host/bridge/KovaBridgeMessages.h>
#include <aku/AKUPlatform.h>
#include <platform/services/KOVADialogBackend.h>
#include <ctime>

// Registers itself as the account service's delegate and turns the service's events into messages
// for the scripts. A received token goes through KovaLoginCheck, after which either the login
// message goes to Lua or an alert is shown. A passed update check opens the login page, which can
// lead to the next token. The service holds a plain pointer to this object, so it must not report
// events after this object is gone.
KovaVCtarvoJQ::KovaVCtarvoJQ(const KovaStoreSettings& settings, KovaStoreAccount& account)
	: mSettings(settings), mAccount(account), mClock([] { return (long long)time(nullptr); }) {
	KovaStoreAccount::Setup setup;
	setup.mAppId = mSettings.mAppId;
	setup.mAppKey = mSettings.mAppKey;
	setup.mDelegate = this;
	mAccount.SetUp(setup);
}

void KovaVCtarvoJQ::LoginTokenReceived(const std::string& token) {
	KovaSystemLog("kova: store login received; checking it");
	mAccount.QueryAccountSecurity();
	KovaLoginCheck check(mSettings);
	// Runs on the calling thread, so the game waits here: up to about 20 seconds with the default
	// limit of 10 for each request.
	KovaLoginCheck::Outcome outcome = check.Run(token, mClock());
	if (outcome.mSuccess) {
		AKUIosCallLuaFromHost(KovaBridgeMessages::LoginSuccess(mSettings.mGatewayUrl, mSettings.mGatewayPath,
		                                                       outcome.mAccountId, token, mSettings.mChannel)
		                          .c_str());
	} else {
		ShowMessage(LOGIN_FAILED);
	}
	KovaSystemLog("kova: login check finished: %s", outcome.mSuccess ? "logged in" : "failed");
	KovaSystemLog("kova: login check done");
}

void KovaVCtarvoJQ::LoggedOff() {
	KovaSystemLog("注销回调");
	AKUIosCallLuaFromHost(KovaBridgeMessages::LoginLogout().c_str());
}

void KovaVCtarvoJQ::PageClosed(int kind) {
	// A kind outside 1 to 3 is logged with an empty description.
	const char* what = kind == 1 ? "关闭登录页面回调" : kind == 2 ? "关闭注册页面回调" : kind == 3 ? "关闭其他页面回调" : "";
	KovaSystemLog("关闭SDK客户端页面:%s", what);
}

void KovaVCtarvoJQ::UpdateCheckPassed() {
	KovaSystemLog("验证更新成功回调");
	KovaSystemLog("请稍后，请调用显示登录界面");
	mAccount.ShowLoginPage();
}

void KovaVCtarvoJQ::ShowMessage(const std::string& text) {
	KOVADialogBackend::Dialog dialog;
	dialog.mMessage = text;
	dialog.mButtons.push_back(MESSAGE_BUTTON);
	KOVADialogBackend::Get().Show(dialog, nullptr);
}
