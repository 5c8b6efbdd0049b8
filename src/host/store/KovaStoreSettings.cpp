// KovaStoreSettings.cpp: the settings from the description file and the environment.
#include <host/store/KovaStoreSettings.h>
#include <jansson.h>
#include <sys/stat.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

struct TextMember {
	const char* mKey;
	std::string KovaStoreSettings::*mField;
};

const TextMember kTextMembers[] = {
	{"appKey", &KovaStoreSettings::mAppKey},
	{"sessionService", &KovaStoreSettings::mSessionService},
	{"validationEndpoint", &KovaStoreSettings::mValidationEndpoint},
	{"gatewayUrl", &KovaStoreSettings::mGatewayUrl},
	{"gatewayPath", &KovaStoreSettings::mGatewayPath},
	{"channel", &KovaStoreSettings::mChannel},
	{"loginToken", &KovaStoreSettings::mLoginToken},
};

void AddError(std::string& error, const std::string& text) {
	if (!error.empty()) error += "; ";
	error += text;
}

bool IsLowerHex(const std::string& text) {
	for (char c : text) {
		if (!isdigit((unsigned char)c) && !(c >= 'a' && c <= 'f')) return false;
	}
	return true;
}

} // namespace

bool KovaStoreSettings::Read(const std::string& path, KovaStoreSettings& settings, std::string& error) {
	error.clear();
	struct stat info;
	if (stat(path.c_str(), &info) == 0) {
		json_error_t parseError;
		json_t* root = json_load_file(path.c_str(), 0, &parseError);
		if (!root) {
			char line[512];
			snprintf(line, sizeof(line), "%s: line %d: %s", path.c_str(), parseError.line, parseError.text);
			error = line;
		} else {
			const json_t* store = json_object_get(root, "store");
			if (store && !json_is_object(store)) {
				AddError(error, path + ": \"store\" is not an object");
			} else if (store) {
				for (const TextMember& member : kTextMembers) {
					const json_t* value = json_object_get(store, member.mKey);
					if (!value) continue;
					if (json_is_string(value)) {
						settings.*member.mField = std::string(json_string_value(value), json_string_length(value));
					} else if (json_is_integer(value) && std::string(member.mKey) == "channel") {
						settings.mChannel = std::to_string(json_integer_value(value));
					} else {
						AddError(error, path + ": store \"" + member.mKey + "\" is not a string");
					}
				}
				const json_t* appId = json_object_get(store, "appId");
				if (json_is_integer(appId)) {
					settings.mAppId = (int)json_integer_value(appId);
				} else if (appId) {
					AddError(error, path + ": store \"appId\" is not an integer");
				}
				const json_t* timeout = json_object_get(store, "timeoutSeconds");
				if (json_is_integer(timeout) && json_integer_value(timeout) > 0 && json_integer_value(timeout) <= 300) {
					settings.mTimeoutSeconds = (long)json_integer_value(timeout);
				} else if (timeout) {
					AddError(error, path + ": store \"timeoutSeconds\" is not a whole number of seconds from 1 to 300");
				}
			}
			json_decref(root);
		}
	}
	if (const char* key = getenv(APP_KEY_VARIABLE)) settings.mAppKey = key;
	if (const char* token = getenv(LOGIN_TOKEN_VARIABLE)) settings.mLoginToken = token;
	return error.empty();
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
