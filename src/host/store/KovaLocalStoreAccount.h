// KovaLocalStoreAccount.h: the desktop's stand-in for the store's account service. It has
// no pages: its login page logs in at once with the login token the settings give (a
// developer's test account), or reports the page closed when there is none; its user
// centre logs off (and, as set up, shows the login page again). Events reach the delegate
// on the next Update, never inside the call that caused them.
#pragma once
#include <host/store/KovaStoreAccount.h>
#include <deque>
#include <functional>

class KovaLocalStoreAccount : public KovaStoreAccount {
	Setup mSetup;
	std::string mLoginToken;
	std::deque<std::function<void(KovaStoreAccountDelegate&)>> mEvents;

public:
	explicit KovaLocalStoreAccount(const std::string& loginToken) : mLoginToken(loginToken) {}

	void SetUp(const Setup& setup) override { mSetup = setup; }
	void ShowLoginPage() override;
	void ShowUserCenter() override;
	void QueryAccountSecurity() override {}
	void Update() override;
};
