// KovaVCtarvoJQ.h: the host's side of the store channel: sets the store's account service
// up, opens its pages for the bridge's commands, and answers its events: a login is checked
// with the store and the game server and its outcome sent to the scripts as a JSON message;
// a log-off is sent too. Main thread only; the current context is the game's.
#pragma once
#include <host/bridge/KovaStorePages.h>
#include <host/store/KovaLoginCheck.h>
#include <host/store/KovaStoreAccount.h>
#include <host/store/KovaStoreSettings.h>
#include <functional>

class KovaVCtarvoJQ : public KovaStorePages, public KovaStoreAccountDelegate {
	KovaStoreSettings mSettings;
	KovaStoreAccount& mAccount;  ///< not owned
	std::function<long long()> mClock;

public:
	static constexpr const char* LOGIN_FAILED = "登录失败！";
	static constexpr const char* MESSAGE_BUTTON = "好的";

	/// Sets the account service up with the settings' application id and key.
	KovaVCtarvoJQ(const KovaStoreSettings& settings, KovaStoreAccount& account);

	/// The request ids' clock (seconds since 1970; the system's by default).
	void SetClock(std::function<long long()> clock) { mClock = std::move(clock); }

	void ShowLoginPage() override { mAccount.ShowLoginPage(); }
	void ShowUserCenter() override { mAccount.ShowUserCenter(); }

	void LoginTokenReceived(const std::string& token) override;
	void LoggedOff() override;
	void PageClosed(int kind) override;
	void UpdateCheckPassed() override;

	/// An alert with an empty title, the text and the one button "好的"; nothing answers it.
	static void ShowMessage(const std::string& text);
};
