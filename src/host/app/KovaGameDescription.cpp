// KovaGameDescription.cpp: the one reader of "game.json" (with jansson): a table of members,
// each with its object, key, kind and field.
#include <host/app/KovaGameDescription.h>
#include <jansson.h>
#include <sys/stat.h>
#include <climits>
#include <cstdio>

namespace {

using Description = KovaGameDescription;

/// A text member; mIntegerToo also takes a whole number and keeps its decimal digits.
struct TextMember {
	const char* mObject;  ///< null: the top level
	const char* mKey;
	std::string& (*mField)(Description&);
	bool mIntegerToo;
};

const TextMember kTextMembers[] = {
	{nullptr, "CFBundleDisplayName", [](Description& d) -> std::string& { return d.mApp.mDisplayName; }, false},
	{nullptr, "CFBundleIdentifier", [](Description& d) -> std::string& { return d.mApp.mIdentifier; }, false},
	{nullptr, "CFBundleShortVersionString", [](Description& d) -> std::string& { return d.mApp.mVersion; }, false},
	{nullptr, "deviceIdKey", [](Description& d) -> std::string& { return d.mApp.mDeviceIdKey; }, false},
	{"store", "appKey", [](Description& d) -> std::string& { return d.mStore.mAppKey; }, false},
	{"store", "sessionService", [](Description& d) -> std::string& { return d.mStore.mSessionService; }, false},
	{"store", "validationEndpoint", [](Description& d) -> std::string& { return d.mStore.mValidationEndpoint; }, false},
	{"store", "gatewayUrl", [](Description& d) -> std::string& { return d.mStore.mGatewayUrl; }, false},
	{"store", "gatewayPath", [](Description& d) -> std::string& { return d.mStore.mGatewayPath; }, false},
	{"store", "channel", [](Description& d) -> std::string& { return d.mStore.mChannel; }, true},
	{"store", "loginToken", [](Description& d) -> std::string& { return d.mStore.mLoginToken; }, false},
};

/// A whole-number member and its range.
struct NumberMember {
	const char* mObject;
	const char* mKey;
	long long mMin;
	long long mMax;
	void (*mSet)(Description&, long long);
};

const NumberMember kNumberMembers[] = {
	{"store", "appId", INT_MIN, INT_MAX, [](Description& d, long long v) { d.mStore.mAppId = (int)v; }},
	{"store", "timeoutSeconds", 1, 300, [](Description& d, long long v) { d.mStore.mTimeoutSeconds = (long)v; }},
	{"window", "width", 1, KovaWindowSettings::MAX_SIZE, [](Description& d, long long v) { d.mWindow.mWidth = (uint32_t)v; }},
	{"window", "height", 1, KovaWindowSettings::MAX_SIZE, [](Description& d, long long v) { d.mWindow.mHeight = (uint32_t)v; }},
	{"window", "headlessDpi", 1, KovaWindowSettings::MAX_DPI, [](Description& d, long long v) { d.mWindow.mHeadlessDpi = (int)v; }},
};

/// A true-or-false member.
struct BoolMember {
	const char* mObject;
	const char* mKey;
	bool& (*mField)(Description&);
};

const BoolMember kBoolMembers[] = {
	{"window", "vsync", [](Description& d) -> bool& { return d.mWindow.mVsync; }},
};

const char* const kObjects[] = {"store", "window"};

struct Reader {
	const std::string& mPath;
	json_t* mRoot;
	std::string& mError;

	void Fault(const char* object, const char* key, const std::string& what) {
		if (!mError.empty()) mError += "; ";
		mError += mPath + ": ";
		if (object) mError += std::string(object) + " ";
		mError += "\"" + std::string(key) + "\" " + what;
	}

	/// The value of object.key, or null when absent (or when its object is not one).
	const json_t* Get(const char* object, const char* key) {
		const json_t* parent = object ? json_object_get(mRoot, object) : mRoot;
		return json_is_object(parent) ? json_object_get(parent, key) : nullptr;
	}
};

} // namespace

bool KovaGameDescription::Read(const std::string& path, KovaGameDescription& description, std::string& error) {
	error.clear();
	struct stat info;
	if (stat(path.c_str(), &info) == 0) {
		json_error_t parseError;
		json_t* root = json_load_file(path.c_str(), 0, &parseError);
		if (!root) {
			char line[512];
			snprintf(line, sizeof(line), "%s: line %d: %s", path.c_str(), parseError.line, parseError.text);
			error = line;
		} else if (!json_is_object(root)) {
			error = path + ": the description is not a JSON object";
		} else {
			Reader reader{path, root, error};
			for (const char* object : kObjects) {
				const json_t* value = json_object_get(root, object);
				if (value && !json_is_object(value)) {
					if (!error.empty()) error += "; ";
					error += path + ": \"" + object + "\" is not an object";
				}
			}
			for (const TextMember& member : kTextMembers) {
				const json_t* value = reader.Get(member.mObject, member.mKey);
				if (!value) continue;
				if (json_is_string(value)) {
					member.mField(description) = std::string(json_string_value(value), json_string_length(value));
				} else if (member.mIntegerToo && json_is_integer(value)) {
					member.mField(description) = std::to_string(json_integer_value(value));
				} else {
					reader.Fault(member.mObject, member.mKey, "is not a string");
				}
			}
			for (const BoolMember& member : kBoolMembers) {
				const json_t* value = reader.Get(member.mObject, member.mKey);
				if (!value) continue;
				if (json_is_boolean(value)) {
					member.mField(description) = json_is_true(value);
				} else {
					reader.Fault(member.mObject, member.mKey, "is not true or false");
				}
			}
			for (const NumberMember& member : kNumberMembers) {
				const json_t* value = reader.Get(member.mObject, member.mKey);
				if (!value) continue;
				long long number = json_is_integer(value) ? (long long)json_integer_value(value) : 0;
				if (json_is_integer(value) && number >= member.mMin && number <= member.mMax) {
					member.mSet(description, number);
				} else if (member.mMin == INT_MIN && member.mMax == INT_MAX) {
					reader.Fault(member.mObject, member.mKey, "is not an integer");
				} else {
					reader.Fault(member.mObject, member.mKey,
					             "is not a whole number from " + std::to_string(member.mMin) + " to " +
					                 std::to_string(member.mMax));
				}
			}
		}
		if (root) json_decref(root);
	}
	description.mStore.ApplyEnvironment();
	return error.empty();
}
