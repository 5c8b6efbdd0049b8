// KovaStoreSettings.h: the store channel's settings: the store application's id and key, the
// store's session service, the game server's user-validation endpoint, the gateway handed to
// the scripts, the channel and the request time-out. The game's description fills them from its
// "store" member (host/app/KovaGameDescription.h); the application key may come from
// KOVA_STORE_APP_KEY instead, so it need not sit in the game folder. The key is a secret:
// nothing here ever prints it.
#pragma once
#include <string>

struct KovaStoreSettings {
	static constexpr const char* APP_KEY_VARIABLE = "KOVA_STORE_APP_KEY";
	static constexpr const char* LOGIN_TOKEN_VARIABLE = "KOVA_STORE_LOGIN_TOKEN";

	int mAppId = 0;
	std::string mAppKey;              ///< 32 lower-case hexadecimal digits
	std::string mSessionService;      ///< POST target of the store's session check
	std::string mValidationEndpoint;  ///< the game server's URL, ending in "?channel"
	std::string mGatewayUrl;
	std::string mGatewayPath;
	std::string mChannel;
	long mTimeoutSeconds = 10;        ///< for each of the two requests
	std::string mLoginToken;          ///< desktop stand-in only: the token its login page reports

	/// The two environment variables, where set, replace the key and the login token.
	void ApplyEnvironment();

	/// True when the settings can run a login check: a key of the right form and both URLs.
	bool CanCheckLogins(std::string& why) const;
};
