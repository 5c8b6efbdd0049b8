// KovaStoreAccount.h: the store's account service as the store channel uses it: set-up,
// the login page, the user centre and the account-security query, with the service's
// events reported to a delegate on the main thread.
#pragma once
#include <string>

class KovaStoreAccountDelegate {
public:
	/// A user logged in; token identifies the session.
	virtual void LoginTokenReceived(const std::string& token) = 0;
	virtual void LoggedOff() = 0;
	/// One of the service's pages closed: 1 login, 2 registration, 3 any other.
	virtual void PageClosed(int kind) = 0;
	/// The service's update check passed.
	virtual void UpdateCheckPassed() = 0;

protected:
	~KovaStoreAccountDelegate() = default;
};

class KovaStoreAccount {
public:
	enum : unsigned {
		ORIENTATION_LANDSCAPE_LEFT = 1,
		ORIENTATION_LANDSCAPE_RIGHT = 2,
		ORIENTATION_PORTRAIT = 4,
		ORIENTATION_PORTRAIT_UPSIDE_DOWN = 8,
		ORIENTATION_ALL = 15,
	};

	struct Setup {
		int mAppId = 0;
		std::string mAppKey;
		KovaStoreAccountDelegate* mDelegate = nullptr;  ///< not owned
		bool mLogging = false;
		bool mLongPolling = true;
		bool mLoginAfterLogOff = true;  ///< show the login page again after a log-off
		unsigned mOrientations = ORIENTATION_ALL;
	};

	virtual ~KovaStoreAccount() = default;
	virtual void SetUp(const Setup& setup) = 0;
	virtual void ShowLoginPage() = 0;
	virtual void ShowUserCenter() = 0;
	virtual void QueryAccountSecurity() = 0;
	/// Per frame, on the main thread: reports what happened since the last call.
	virtual void Update() {}
};
