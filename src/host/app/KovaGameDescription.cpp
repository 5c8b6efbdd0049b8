// KovaGameDescription.cpp: reads the description with jansson; members of the wrong type are
// reported and skipped, the others still apply.
#include <host/app/KovaGameDescription.h>
#include <jansson.h>
#include <sys/stat.h>
#include <cstdio>

namespace {

struct Member {
	const char* mKey;
	std::string KOVAAppInfo::*mField;
};

const Member kMembers[] = {
	{"CFBundleDisplayName", &KOVAAppInfo::mDisplayName},
	{"CFBundleIdentifier", &KOVAAppInfo::mIdentifier},
	{"CFBundleShortVersionString", &KOVAAppInfo::mVersion},
	{"deviceIdKey", &KOVAAppInfo::mDeviceIdKey},
};

} // namespace

bool KovaGameDescription::Read(const std::string& path, KOVAAppInfo& app, std::string& error) {
	error.clear();
	struct stat info;
	if (stat(path.c_str(), &info) != 0) return true;
	json_error_t parseError;
	json_t* root = json_load_file(path.c_str(), 0, &parseError);
	if (!root) {
		char line[512];
		snprintf(line, sizeof(line), "%s: line %d: %s", path.c_str(), parseError.line, parseError.text);
		error = line;
		return false;
	}
	if (!json_is_object(root)) {
		json_decref(root);
		error = path + ": the description is not a JSON object";
		return false;
	}
	for (const Member& member : kMembers) {
		const json_t* value = json_object_get(root, member.mKey);
		if (!value) continue;
		if (!json_is_string(value)) {
			if (!error.empty()) error += "; ";
			error += path + ": \"" + member.mKey + "\" is not a string";
			continue;
		}
		app.*member.mField = std::string(json_string_value(value), json_string_length(value));
	}
	json_decref(root);
	return error.empty();
}
