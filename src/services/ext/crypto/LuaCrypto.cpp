// LuaCrypto.cpp: opens the crypto module and holds the helpers its three tables share.
#include <services/ext/crypto/LuaCrypto.h>
#include <services/ext/crypto/LuaCryptoDigest.h>
#include <services/ext/crypto/LuaCryptoHmac.h>
#include <services/ext/crypto/LuaCryptoRand.h>
#include <lua.hpp>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <string>

namespace {
const char* const kHiddenMetatable = "LuaCrypto: you're not allowed to get this metatable";
} // namespace

const EVP_MD* LuaCrypto::CheckDigest(lua_State* L, int index) {
	const char* name = luaL_checkstring(L, index);
	const EVP_MD* md = EVP_get_digestbyname(name);
	if (!md) InvalidDigest(L, index);
	return md;
}

int LuaCrypto::InvalidDigest(lua_State* L, int index) {
	return luaL_argerror(L, index, "invalid digest type");
}

void LuaCrypto::PushDigest(lua_State* L, const unsigned char* bytes, size_t size, bool raw) {
	if (raw) {
		lua_pushlstring(L, (const char*)bytes, size);
		return;
	}
	static const char kHex[] = "0123456789abcdef";
	std::string text(size * 2, '0');
	for (size_t i = 0; i < size; ++i) {
		text[2 * i] = kHex[bytes[i] >> 4];
		text[2 * i + 1] = kHex[bytes[i] & 0xF];
	}
	lua_pushlstring(L, text.data(), text.size());
}

int LuaCrypto::PushOpenSSLError(lua_State* L) {
	char text[256];
	ERR_error_string_n(ERR_get_error(), text, sizeof(text));
	lua_pushnil(L);
	lua_pushstring(L, text);
	return 2;
}

void LuaCrypto::RegisterMetatable(lua_State* L, const char* name, const luaL_Reg* methods) {
	luaL_newmetatable(L, name);
	luaL_register(L, nullptr, methods);
	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	lua_pushstring(L, kHiddenMetatable);
	lua_setfield(L, -2, "__metatable");
	lua_pop(L, 1);
}

/// Lua module: crypto
/// Area: Extension modules
/// Message digests, HMACs and random bytes from the system's OpenSSL, in the tables crypto.evp,
/// crypto.hmac and crypto.rand. Loaded as the global crypto and by require("crypto"). Digest
/// types are OpenSSL's names: "md5", "sha1", "sha256", "sha512", ...
/// Field: _VERSION: string: the module's version
/// Field: _COPYRIGHT: string: the module's copyright line
/// Field: _DESCRIPTION: string: what the module is
/// Example:
///     print(crypto.evp.digest("sha256", "hello"))
///     print(crypto.hmac.digest("sha1", "message", "key"))
///     local salt = crypto.rand.bytes(16)

int luaopen_crypto(lua_State* L) {
	// OpenSSL 3 finds every digest by name without the old explicit registration.
	LuaCryptoDigest::Register(L);
	LuaCryptoHmac::Register(L);
	LuaCryptoRand::Register(L);

	static const luaL_Reg kNone[] = { { nullptr, nullptr } };
	luaL_register(L, "crypto", kNone);
	lua_pushliteral(L, "Copyright (C) the kova engine developers");
	lua_setfield(L, -2, "_COPYRIGHT");
	lua_pushliteral(L, "LuaCrypto is a Lua wrapper for OpenSSL");
	lua_setfield(L, -2, "_DESCRIPTION");
	lua_pushliteral(L, "LuaCrypto 0.2.0");
	lua_setfield(L, -2, "_VERSION");
	return 1;
}
