// KOVALuaHostBridge.h: the engine's side of the host's JSON bridge: one operation, a text
// from Lua in, the host's reply text out. The application singleton holds one (not owned);
// the host that made it deletes it, after handing the singleton null.
#pragma once

class KOVALuaHostBridge {
public:
	/// Runs the command in text (JSON) and answers. The reply belongs to the bridge and stays
	/// valid until the next call; callers copy it before anything else runs.
	virtual const char* CallFromLua(const char* text) = 0;

protected:
	~KOVALuaHostBridge() = default;
};
