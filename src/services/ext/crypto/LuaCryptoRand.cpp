// LuaCryptoRand.cpp: the random-generator functions of the crypto module.
#include <services/ext/crypto/LuaCryptoRand.h>
#include <services/ext/crypto/LuaCrypto.h>
#include <lua.hpp>
#include <openssl/rand.h>
#include <climits>
#include <cmath>
#include <memory>

namespace {

constexpr int kStackBufferSize = 256;
constexpr long kMaxLoadBytes = 1024;

/// The byte count at argument 1: a whole number from 0 to INT_MAX.
int CheckCount(lua_State* L) {
	lua_Number n = luaL_checknumber(L, 1);
	luaL_argcheck(L, n >= 0 && n <= INT_MAX && std::floor(n) == n, 1, "byte count must be a whole number from 0 up");
	return (int)n;
}

/// Fills count bytes with the generator and pushes them, or nil and OpenSSL's error text.
int PushRandomBytes(lua_State* L, int count) {
	unsigned char small[kStackBufferSize];
	std::unique_ptr<unsigned char[]> large;
	unsigned char* buffer = small;
	if (count > kStackBufferSize) {
		large.reset(new (std::nothrow) unsigned char[count]);
		if (!large) luaL_error(L, "out of memory");
		buffer = large.get();
	}
	if (RAND_bytes(buffer, count) == 0) return LuaCrypto::PushOpenSSLError(L);
	lua_pushlstring(L, (const char*)buffer, (size_t)count);
	return 1;
}

/// Lua module: crypto.rand
/// Area: Extension modules
/// Random bytes from OpenSSL's generator, seeded by the system.

/// Lua: crypto.rand.bytes(n: integer) -> bytes: string|nil, message: string?
/// n cryptographically strong random bytes; nil and OpenSSL's error text when the generator
/// fails. An n that is not a whole number from 0 to 2,147,483,647 (OpenSSL counts in an int)
/// raises the argument error "byte count must be a whole number from 0 up" rather than giving
/// nil and a text: it is the script's mistake, not the generator's, and the error shows where.
/// Param: n: how many bytes to make, a whole number from 0 to 2,147,483,647
/// Return: bytes: a string of n random bytes; nil when the generator fails
/// Return: message: the error text of OpenSSL when bytes is nil
int _bytes(lua_State* L) {
	return PushRandomBytes(L, CheckCount(L));
}

/// Lua: crypto.rand.pseudo_bytes(n: integer) -> bytes: string|nil, message: string?
/// The same as crypto.rand.bytes (one generator serves both).
/// Like it, an n that is not a whole number from 0 to 2,147,483,647 raises the argument error
/// "byte count must be a whole number from 0 up".
/// Param: n: how many bytes to make, a whole number from 0 to 2,147,483,647
/// Return: bytes: a string of n random bytes; nil when the generator fails
/// Return: message: the error text of OpenSSL when bytes is nil
int _pseudo_bytes(lua_State* L) {
	// OpenSSL 3 draws pseudo-random bytes from the same generator as strong ones.
	return PushRandomBytes(L, CheckCount(L));
}

/// Lua: crypto.rand.seed(s: string, [entropy: number = #s]) -> nil
/// The same as crypto.rand.add.
/// Param: s: the bytes to mix into the generator
/// Param: entropy: the randomness they hold, in bytes; absent means the length of s

/// Lua: crypto.rand.add(s: string, [entropy: number = #s]) -> nil
/// Mixes the string into the generator's state, counting entropy bytes of randomness.
/// An s that is not a string, or an entropy that is not a number, raises an argument error.
/// Param: s: the bytes to mix into the generator
/// Param: entropy: the randomness they hold, in bytes; absent means the length of s
int _add(lua_State* L) {
	size_t size;
	const char* s = luaL_checklstring(L, 1, &size);
	lua_Number entropy = luaL_optnumber(L, 2, (lua_Number)size);
	RAND_add(s, (int)(size > INT_MAX ? INT_MAX : size), entropy);
	return 0;
}

/// Lua: crypto.rand.status() -> seeded: boolean
/// True when the generator has enough randomness.
/// Return: seeded: true when the generator holds enough randomness
int _status(lua_State* L) {
	lua_pushboolean(L, RAND_status() == 1);
	return 1;
}

/// The file argument, or OpenSSL's default random file; null (after pushing nil and the
/// error text) when neither exists.
const char* FileArgument(lua_State* L, char* buffer, size_t size) {
	const char* file = luaL_optstring(L, 1, nullptr);
	if (file) return file;
	return RAND_file_name(buffer, size);
}

/// Lua: crypto.rand.load([file: string]) -> bytes: integer|nil, message: string?
/// Mixes up to 1,024 bytes of the file (OpenSSL's default random file when none is given) into
/// the generator; returns how many were read. A file that cannot be read gives -1; nil and the
/// error text come when nothing was read or no default file is known.
/// Param: file: the path of the file to read; absent means OpenSSL's default random file
/// Return: bytes: how many bytes were mixed in, at most 1,024; -1 when the file cannot be read; nil when nothing was read or no default file is known
/// Return: message: the error text of OpenSSL when bytes is nil
int _load(lua_State* L) {
	char name[1024];
	const char* file = FileArgument(L, name, sizeof(name));
	if (!file) return LuaCrypto::PushOpenSSLError(L);
	int read = RAND_load_file(file, kMaxLoadBytes);
	if (read == 0) return LuaCrypto::PushOpenSSLError(L);
	lua_pushnumber(L, read);
	return 1;
}

/// Lua: crypto.rand.write([file: string]) -> bytes: integer|nil, message: string?
/// Writes random bytes to the file (OpenSSL's default random file when none is given) for a
/// later load; returns how many. A file that cannot be written gives -1; nil and the error
/// text come when nothing was written or no default file is known.
/// Param: file: the path of the file to write; absent means OpenSSL's default random file
/// Return: bytes: how many random bytes were written; -1 when the file cannot be written; nil when nothing was written or no default file is known
/// Return: message: the error text of OpenSSL when bytes is nil
int _write(lua_State* L) {
	char name[1024];
	const char* file = FileArgument(L, name, sizeof(name));
	if (!file) return LuaCrypto::PushOpenSSLError(L);
	int written = RAND_write_file(file);
	if (written == 0) return LuaCrypto::PushOpenSSLError(L);
	lua_pushnumber(L, written);
	return 1;
}

/// Lua: crypto.rand.cleanup() -> nil
/// Does nothing: OpenSSL frees its generator when the process ends.
int _cleanup(lua_State* L) {
	// OpenSSL 3 owns its generator's state and releases it when the process ends.
	return 0;
}

const luaL_Reg kFunctions[] = {
	{ "bytes", _bytes },
	{ "pseudo_bytes", _pseudo_bytes },
	{ "add", _add },
	{ "seed", _add },
	{ "status", _status },
	{ "load", _load },
	{ "write", _write },
	{ "cleanup", _cleanup },
	{ nullptr, nullptr },
};

} // namespace

void LuaCryptoRand::Register(lua_State* L) {
	luaL_register(L, "crypto.rand", kFunctions);
	lua_pop(L, 1);
}
