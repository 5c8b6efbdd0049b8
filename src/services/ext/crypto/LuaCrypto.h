// LuaCrypto.h: the global table `crypto` with OpenSSL's message digests (`crypto.evp`),
// HMAC (`crypto.hmac`) and random bytes (`crypto.rand`).
#pragma once
#include <cstddef>

struct lua_State;
struct evp_md_st;

/// Registers `crypto` and its three tables; leaves `crypto` on the stack.
int luaopen_crypto(lua_State* L);

class LuaCrypto {
public:
	/// The digest named by the string at the stack index; raises the argument error
	/// "invalid digest type" when OpenSSL does not know it.
	static const evp_md_st* CheckDigest(lua_State* L, int index);
	/// Raises the argument error "invalid digest type" at the index.
	static int InvalidDigest(lua_State* L, int index);
	/// Pushes a digest result: lower-case hex text, or the bytes themselves when raw.
	static void PushDigest(lua_State* L, const unsigned char* bytes, size_t size, bool raw);
	/// Pushes nil and the text of OpenSSL's last error; returns 2.
	static int PushOpenSSLError(lua_State* L);
	/// Makes the metatable registered under the name: methods, `__index` itself and a
	/// `__metatable` that keeps scripts from reaching it; pops it.
	static void RegisterMetatable(lua_State* L, const char* name, const struct luaL_Reg* methods);
};
