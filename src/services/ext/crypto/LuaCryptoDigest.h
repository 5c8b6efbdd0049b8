// LuaCryptoDigest.h: `crypto.evp`: one-shot digests and digest objects (metatable
// "crypto.evp") that take data in parts and can give their digest more than once.
#pragma once

struct lua_State;

class LuaCryptoDigest {
public:
	/// Registers the metatable and the table `crypto.evp` (digest, new).
	static void Register(lua_State* L);
};
