// KovaBridgeMessages.cpp: members in a fixed order (JSON_PRESERVE_ORDER), compact output, and
// the one blank after "cmd": that the login and channel texts have always had.
#include <host/bridge/KovaBridgeMessages.h>
#include <jansson.h>
#include <cstdlib>

namespace {

// Owns a JSON value for the length of a scope.
struct JsonValue {
	json_t* mValue;
	explicit JsonValue(json_t* value) : mValue(value) {}
	~JsonValue() { json_decref(mValue); }
	JsonValue(const JsonValue&) = delete;
	JsonValue& operator=(const JsonValue&) = delete;
};

json_t* Text(const std::string& text) {
	json_t* value = json_stringn(text.data(), text.size());
	return value ? value : json_string("");
}

enum class CmdBlank { NONE, ONE };

/// The root's text; "cmd" is its first member, followed by one blank when asked.
std::string Encode(json_t* root, CmdBlank blank) {
	JsonValue owner(root);
	char* text = json_dumps(root, JSON_COMPACT | JSON_PRESERVE_ORDER);
	if (!text) return std::string();
	std::string result(text);
	free(text);
	static const char kCmd[] = "{\"cmd\":";
	if (blank == CmdBlank::ONE && result.compare(0, sizeof(kCmd) - 1, kCmd) == 0) result.insert(sizeof(kCmd) - 1, " ");
	return result;
}

json_t* Command(const char* command) {
	json_t* root = json_object();
	json_object_set_new(root, "cmd", json_string(command));
	return root;
}

} // namespace

namespace KovaBridgeMessages {

std::string LoginSuccess(const std::string& gatewayUrl, const std::string& gatewayPath, const std::string& uid,
                         const std::string& token, const std::string& channel) {
	json_t* root = Command("/c/loginSuccess");
	json_t* data = json_object();
	json_object_set_new(data, "gatewayurl", Text(gatewayUrl));
	json_object_set_new(data, "gatewaypath", Text(gatewayPath));
	json_object_set_new(data, "uid", Text(uid));
	json_object_set_new(data, "token", Text(token));
	json_object_set_new(data, "channel", Text(channel));
	json_object_set_new(root, "data", data);
	return Encode(root, CmdBlank::ONE);
}

std::string LoginLogout() {
	return Encode(Command("/c/loginLogout"), CmdBlank::NONE);
}

std::string ChannelInfo(bool isUserCenter) {
	json_t* root = Command("/c/channelInfoResult");
	json_t* data = json_object();
	json_object_set_new(data, "isUserCenter", json_boolean(isUserCenter));
	json_object_set_new(root, "data", data);
	return Encode(root, CmdBlank::ONE);
}

} // namespace KovaBridgeMessages
