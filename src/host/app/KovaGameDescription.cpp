// KovaGameDescription.cpp: the one reader of "game.json" (with jansson): a table of members,
// each with its object, key, kind and field.
#include <host/app/KovaGameDescription.h>
#include <host/view/KovaGfxContext.h>
#include <platform/app/KOVAAppDirectories.h>
#include <jansson.h>
#include <sys/stat.h>
#include <climits>
#include <cstdio>

namespace {

using Description = KovaGameDescription;

/// A text member; mIntegerToo also takes a whole number and keeps its decimal digits.
/// mNamesFolders: the text names the application's folders (where the saves go), so a fault
/// in it stops the start instead of letting the saves move elsewhere.
struct TextMember {
	const char* mObject;  ///< null: the top level
	const char* mKey;
	std::string& (*mField)(Description&);
	bool mIntegerToo;
	bool mNamesFolders = false;
};

const TextMember kTextMembers[] = {
	{nullptr, "CFBundleDisplayName", [](Description& d) -> std::string& { return d.mApp.mDisplayName; }, false},
	{nullptr, "CFBundleIdentifier", [](Description& d) -> std::string& { return d.mApp.mIdentifier; }, false, true},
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
	{"window", "width", 1, KovaGfxContext::MAX_SIZE, [](Description& d, long long v) { d.mWindow.mWidth = (uint32_t)v; }},
	{"window", "height", 1, KovaGfxContext::MAX_SIZE, [](Description& d, long long v) { d.mWindow.mHeight = (uint32_t)v; }},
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
	bool mStop = false;  ///< a fault that must stop the start (the error holds only those)

	void Fault(const char* object, const char* key, const std::string& what, bool stop = false) {
		if (stop && !mStop) mError.clear();  // the reason to stop comes alone
		if (mStop && !stop) return;
		mStop = mStop || stop;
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

/// Why jansson could not parse the file, without a fragment of the file: jansson ends its
/// messages with the text near the fault, and the file holds the store channel's secrets.
/// Its fixed phrases are kept; the rest are told by the error's code.
std::string ParseFault(const json_error_t& parseError) {
	static const char* const kFixed[] = {
		"premature end of input", "unexpected newline", "invalid escape", "too big negative integer",
		"too big integer", "real number overflow", "maximum parsing depth reached", "string or '}' expected",
		"'}' expected", "':' expected", "']' expected", "'[' or '{' expected", "invalid token", "unexpected token",
		"end of file expected", "duplicate object key",
	};
	std::string text = parseError.text;
	size_t near = text.find(" near ");
	if (near != std::string::npos) text.resize(near);
	for (const char* fixed : kFixed) {
		if (text == fixed) return text;
	}
	switch (json_error_code(&parseError)) {
		case json_error_invalid_utf8: return "invalid UTF-8";
		case json_error_null_character:
		case json_error_null_byte_in_key: return "a NUL character";
		case json_error_numeric_overflow: return "a number out of range";
		case json_error_out_of_memory: return "out of memory";
		default: return "not valid JSON";
	}
}

/// The file's bytes; false when it cannot be opened or read (a folder, no permission).
bool ReadWholeFile(const std::string& path, std::string& text) {
	FILE* file = fopen(path.c_str(), "rb");
	if (!file) return false;
	char block[4096];
	size_t n;
	while ((n = fread(block, 1, sizeof(block), file)) > 0) text.append(block, n);
	bool failed = ferror(file) != 0;
	fclose(file);
	return !failed;
}

/// Editors on some systems begin UTF-8 files with a byte order mark, which jansson refuses;
/// it says nothing about the text, so it is skipped (lines and columns count from after it).
json_t* ParseSkippingByteOrderMark(const std::string& text, json_error_t& parseError) {
	size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
	return json_loadb(text.data() + start, text.size() - start, 0, &parseError);
}

} // namespace

KovaGameDescription::Outcome KovaGameDescription::Read(const std::string& path, KovaGameDescription& description, std::string& error) {
	error.clear();
	bool stop = false;
	struct stat info;
	if (stat(path.c_str(), &info) == 0) {
		json_error_t parseError;
		std::string text;
		json_t* root = nullptr;
		if (!ReadWholeFile(path, text)) {
			error = path + ": cannot be read";
			stop = true;
		} else if (!(root = ParseSkippingByteOrderMark(text, parseError))) {
			error = path + ": line " + std::to_string(parseError.line) + ", column " +
			        std::to_string(parseError.column) + ": " + ParseFault(parseError);
			stop = true;
		} else if (!json_is_object(root)) {
			error = path + ": the description is not a JSON object";
			stop = true;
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
					std::string text(json_string_value(value), json_string_length(value));
					if (member.mNamesFolders && !KOVAAppDirectories::IsFolderName(text)) {
						reader.Fault(member.mObject, member.mKey,
						             "cannot name the game's save folder: use letters, digits, '.', '_' and '-' (not "
						             "only dots), at most " +
						                 std::to_string(KOVAAppDirectories::MAX_NAME_LENGTH) + " characters",
						             true);
					} else {
						member.mField(description) = text;
					}
				} else if (member.mIntegerToo && json_is_integer(value)) {
					member.mField(description) = std::to_string(json_integer_value(value));
				} else {
					reader.Fault(member.mObject, member.mKey, "is not a string", member.mNamesFolders);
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
			stop = reader.mStop;
		}
		if (root) json_decref(root);
	}
	description.mStore.ApplyEnvironment();
	return stop ? STOP : error.empty() ? READ : SKIPPED;
}
