// LuaCryptoHmac.h: `crypto.hmac`: one-shot HMACs and HMAC objects (metatable
// "crypto.hmac"), which finish once and must be reset before they take data again.
#pragma once

struct lua_State;

class LuaCryptoHmac {
public:
	/// Registers the metatable and the table `crypto.hmac` (digest, new).
	static void Register(lua_State* L);
};
