// MyKOVALuaHostBridge.h: the game's side of the JSON bridge: parses the text Lua sends,
// hands the parsed root to the channel's command handler and answers with its reply.
#pragma once
#include <platform/bridge/KOVALuaHostBridge.h>
#include <jansson.h>
#include <string>

class MyKOVALuaHostBridge : public KOVALuaHostBridge {
public:
	MyKOVALuaHostBridge() = default;
	virtual ~MyKOVALuaHostBridge() = default;
	MyKOVALuaHostBridge(const MyKOVALuaHostBridge&) = delete;
	MyKOVALuaHostBridge& operator=(const MyKOVALuaHostBridge&) = delete;

	/// Parses text as JSON; malformed text is logged ("error: on line %d: %s") and answered
	/// with "" without running anything. Otherwise the reply of HandleCommand.
	const char* CallFromLua(const char* text) override;
	/// Runs the command in root; the reply must outlive the call (a constant or a member).
	virtual const char* HandleCommand(json_t* root) = 0;
	/// The member's string value, or "" when the member is absent or not a string.
	static const char* GetJsonString(const json_t* object, const char* key);
};
