// KovaStoreSettings.cpp: the settings the environment gives, and whether they can check logins.
#include <host/store/KovaStoreSettings.h>
#include <cctype>
#include <cstdlib>

namespace {

// Takes the application key and login token from the environment and decides whether a login check
// can run. ApplyEnvironment has to come before CanCheckLogins for a key given that way to count.
bool IsLowerHex(const std::string& text) {
	for (char c : text) {
		if (!isdigit((unsigned char)c) && !(c >= 'a' && c <= 'f')) return false;
	}
	return true;
}

} // namespace

void KovaStoreSettings::ApplyEnvironment() {
	// A variable set to an empty string still replaces the value; only an unset one keeps it.
	if (const char* key = getenv(APP_KEY_VARIABLE)) mAppKey = key;
	if (const char* token = getenv(LOGIN_TOKEN_VARIABLE)) mLoginToken = token;
}

bool KovaStoreSettings::CanCheckLogins(std::string& why) const {
	why.clear();
	if (mAppKey.size() != 32 || !IsLowerHex(mAppKey)) {
		why = "the store application key is not set or not 32 lower-case hexadecimal digits";
	} else if (mSessionService.empty()) {
		why = "no store session service is set";
	} else if (mValidationEndpoint.empty()) {
		why = "no user-validation endpoint is set";
	}
	return why.empty();
}
