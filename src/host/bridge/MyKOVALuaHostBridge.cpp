// MyKOVALuaHostBridge.cpp: parsing with jansson; the root is released after the command.
#include <host/bridge/MyKOVALuaHostBridge.h>
#include <host/app/KovaSystemLog.h>

// Turns one JSON text from Lua into one HandleCommand call; null text parses as empty, which
// jansson rejects, so it takes the error path.
const char* MyKOVALuaHostBridge::CallFromLua(const char* text) {
	json_error_t error;
	json_t* root = json_loads(text ? text : "", 0, &error);
	if (!root) {
		KovaSystemLog("error: on line %d: %s", error.line, error.text);
		return "";
	}
	const char* reply = HandleCommand(root);
	// Frees root's strings too, so a reply taken from GetJsonString would dangle here.
	json_decref(root);
	return reply ? reply : "";
}

const char* MyKOVALuaHostBridge::GetJsonString(const json_t* object, const char* key) {
	const json_t* member = json_object_get(object, key);
	return json_is_string(member) ? json_string_value(member) : "";
}
