// LuaCryptoRand.h: `crypto.rand`: random bytes from OpenSSL's generator, seeding, its
// status and its seed file.
#pragma once

struct lua_State;

class LuaCryptoRand {
public:
	/// Registers the table `crypto.rand`.
	static void Register(lua_State* L);
};
