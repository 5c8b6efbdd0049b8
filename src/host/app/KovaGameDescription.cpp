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

// The description's root object (a new reference), or null: no file (error left empty), or a
// file that is not a JSON object (error says why).
json_t* LoadRoot(const std::string& path, std::string& error) {
	error.clear();
	struct stat info;
	if (stat(path.c_str(), &info) != 0) return nullptr;
	json_error_t parseError;
	json_t* root = json_load_file(path.c_str(), 0, &parseError);
	if (!root) {
		char line[512];
		snprintf(line, sizeof(line), "%s: line %d: %s", path.c_str(), parseError.line, parseError.text);
		error = line;
		return nullptr;
	}
	if (!json_is_object(root)) {
		json_decref(root);
		error = path + ": the description is not a JSON object";
		return nullptr;
	}
	return root;
}

void AddError(std::string& error, const std::string& message) {
	if (!error.empty()) error += "; ";
	error += message;
}

} // namespace

bool KovaGameDescription::Read(const std::string& path, KOVAAppInfo& app, std::string& error) {
	json_t* root = LoadRoot(path, error);
	if (!root) return error.empty();
	for (const Member& member : kMembers) {
		const json_t* value = json_object_get(root, member.mKey);
		if (!value) continue;
		if (!json_is_string(value)) {
			AddError(error, path + ": \"" + member.mKey + "\" is not a string");
			continue;
		}
		app.*member.mField = std::string(json_string_value(value), json_string_length(value));
	}
	json_decref(root);
	return error.empty();
}

bool KovaGameDescription::ReadWindow(const std::string& path, KovaWindowSettings& window, std::string& error) {
	json_t* root = LoadRoot(path, error);
	if (!root) return error.empty();
	const json_t* settings = json_object_get(root, "window");
	if (settings && !json_is_object(settings)) {
		AddError(error, path + ": \"window\" is not an object");
	} else if (settings) {
		const json_t* vsync = json_object_get(settings, "vsync");
		if (vsync && !json_is_boolean(vsync)) {
			AddError(error, path + ": \"window.vsync\" is not true or false");
		} else if (vsync) {
			window.mVsync = json_is_true(vsync);
		}
	}
	json_decref(root);
	return error.empty();
}
