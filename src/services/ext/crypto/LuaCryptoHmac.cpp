// LuaCryptoHmac.cpp: HMAC objects over one OpenSSL MAC context each.
#include <services/ext/crypto/LuaCryptoHmac.h>
#include <services/ext/crypto/LuaCryptoObject.h>
#include <lua.hpp>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <memory>

namespace {

struct ContextDeleter {
	void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};
using ContextPtr = std::unique_ptr<EVP_MAC_CTX, ContextDeleter>;

struct MacDeleter {
	void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};

/// The userdata: the context (owned; null once collected) and whether it has given its
/// result; a finished context takes nothing more until it is reset.
struct HmacObject {
	using Context = EVP_MAC_CTX;
	static constexpr const char* NAME = "crypto.hmac";
	static constexpr const char* KIND = "HMAC";
	static void Free(EVP_MAC_CTX* ctx) { EVP_MAC_CTX_free(ctx); }

	EVP_MAC_CTX* mContext;
	bool mFinished;
};
using Objects = LuaCryptoObject<HmacObject>;

HmacObject* CheckObject(lua_State* L) {
	return Objects::Check(L);
}

HmacObject* CheckOpenObject(lua_State* L) {
	HmacObject* object = CheckObject(L);
	if (object->mFinished) luaL_error(L, "HMAC object already finished; reset it before further use");
	return object;
}

/// A context keyed for the digest named at the index; "invalid digest type" on that index
/// when OpenSSL does not know the digest or cannot start an HMAC with it.
ContextPtr StartContext(lua_State* L, int digestIndex, int keyIndex) {
	const EVP_MD* md = LuaCrypto::CheckDigest(L, digestIndex);
	size_t keySize;
	const char* key = luaL_checklstring(L, keyIndex, &keySize);
	std::unique_ptr<EVP_MAC, MacDeleter> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
	if (!mac) luaL_error(L, "HMAC is not available");
	ContextPtr ctx(EVP_MAC_CTX_new(mac.get()));
	if (!ctx) luaL_error(L, "out of memory");
	OSSL_PARAM params[] = {
		OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, (char*)EVP_MD_get0_name(md), 0),
		OSSL_PARAM_construct_end(),
	};
	if (EVP_MAC_init(ctx.get(), (const unsigned char*)key, keySize, params) != 1) {
		LuaCrypto::InvalidDigest(L, digestIndex);
	}
	return ctx;
}

void Update(EVP_MAC_CTX* ctx, const char* s, size_t size) {
	EVP_MAC_update(ctx, (const unsigned char*)s, size);
}

void Finish(lua_State* L, EVP_MAC_CTX* ctx, bool raw) {
	unsigned char out[EVP_MAX_MD_SIZE];
	size_t size = 0;
	if (EVP_MAC_final(ctx, out, &size, sizeof(out)) != 1) luaL_error(L, "HMAC failed");
	LuaCrypto::PushDigest(L, out, size, raw);
}

void PushObject(lua_State* L, ContextPtr ctx, bool finished) {
	Objects::Push(L, ctx.release())->mFinished = finished;
}

/// Lua module: crypto.hmac
/// Area: Extension modules
/// Keyed message authentication codes (HMAC) of strings under a digest type, at once or piece by
/// piece. A type OpenSSL does not know, or cannot make an HMAC with, raises "invalid digest type".

/// Lua type: crypto.hmac.context
/// Area: Extension modules
/// An HMAC being computed under one key. Reading its result finishes it until reset.
/// Made by: crypto.hmac.new(type, key), such as crypto.hmac.new("sha256", "key"); ctx:clone()

/// Lua: ctx:tostring() -> text: string
/// "crypto.hmac" and the context's address (also what tostring(ctx) gives).
/// Return: text: the name "crypto.hmac" and the address of the OpenSSL context

/// Lua module: crypto.hmac

/// Lua: crypto.hmac.digest(type: string, s: string, key: string, [raw: boolean = false]) -> hmac: string
/// The HMAC of s under key as lower-case hex, or as raw bytes when raw is true. A type OpenSSL does not know (or cannot key an HMAC with) raises "bad argument #1 (invalid digest type)"; "HMAC is not available" and "HMAC failed" are raised when OpenSSL fails.
/// Param: type: the digest type by OpenSSL's name, such as "sha1" or "sha256"
/// Param: s: the bytes to authenticate
/// Param: key: the secret key, any bytes
/// Param: raw: true returns raw bytes; absent or false returns lower-case hex
/// Return: hmac: the HMAC as lower-case hex, two characters a byte, or as raw bytes
int _digest(lua_State* L) {
	size_t size;
	luaL_checkstring(L, 1);
	const char* s = luaL_checklstring(L, 2, &size);
	ContextPtr ctx = StartContext(L, 1, 3);
	Update(ctx.get(), s, size);
	Finish(L, ctx.get(), lua_toboolean(L, 4) != 0);
	return 1;
}

/// Lua: crypto.hmac.new(type: string, key: string) -> ctx: crypto.hmac.context
/// A new HMAC of that digest type under key, with nothing added. A type OpenSSL does not know (or cannot key an HMAC with) raises "bad argument #1 (invalid digest type)"; "HMAC is not available" when OpenSSL has no HMAC.
/// Param: type: the digest type by OpenSSL's name, such as "sha1" or "sha256"
/// Param: key: the secret key, any bytes
/// Return: ctx: a new context under that key with nothing added
int _new(lua_State* L) {
	PushObject(L, StartContext(L, 1, 2), false);
	return 1;
}

/// Lua type: crypto.hmac.context

/// Lua: ctx:update(s: string) -> ctx: crypto.hmac.context
/// Adds the string's bytes; returns the context, so calls chain. On a finished context it raises
/// "HMAC object already finished; reset it before further use", and for a value that is not a
/// string an argument error.
/// Param: s: the bytes to add
/// Return: ctx: this same context, so calls chain
int _update(lua_State* L) {
	HmacObject* object = CheckOpenObject(L);
	size_t size;
	const char* s = luaL_checklstring(L, 2, &size);
	Update(object->mContext, s, size);
	lua_settop(L, 1);
	return 1;
}

/// Lua: ctx:digest([s: string, raw: boolean = false]) -> hmac: string
/// Adds s when given and returns the HMAC as hex (or raw bytes). This finishes the context:
/// update and digest raise "HMAC object already finished; reset it before further use" until
/// reset. When OpenSSL fails it raises "HMAC failed".
/// Param: s: bytes to add first; absent, nil or a value that is not a string adds nothing
/// Param: raw: true returns raw bytes; absent or false returns lower-case hex
/// Return: hmac: the HMAC of all bytes added, as lower-case hex or raw bytes
int _objectDigest(lua_State* L) {
	HmacObject* object = CheckOpenObject(L);
	if (lua_type(L, 2) == LUA_TSTRING) {
		size_t size;
		const char* s = lua_tolstring(L, 2, &size);
		Update(object->mContext, s, size);
	}
	object->mFinished = true;
	Finish(L, object->mContext, lua_toboolean(L, 3) != 0);
	return 1;
}

/// Lua: ctx:reset() -> nil
/// Starts over with the same key and digest type. A failure inside OpenSSL raises "HMAC reset failed".
int _reset(lua_State* L) {
	HmacObject* object = CheckObject(L);
	// No key: OpenSSL starts over with the one it was given.
	if (EVP_MAC_init(object->mContext, nullptr, 0, nullptr) != 1) luaL_error(L, "HMAC reset failed");
	object->mFinished = false;
	return 0;
}

/// Lua: ctx:clone() -> copy: crypto.hmac.context
/// An independent copy of the context, finished or not as it is. A failure inside OpenSSL raises "HMAC copy failed".
/// Return: copy: a new context with the same key and bytes added, finished when this one is
int _clone(lua_State* L) {
	HmacObject* object = CheckObject(L);
	ContextPtr copy(EVP_MAC_CTX_dup(object->mContext));
	if (!copy) luaL_error(L, "HMAC copy failed");
	PushObject(L, std::move(copy), object->mFinished);
	return 1;
}

} // namespace

void LuaCryptoHmac::Register(lua_State* L) {
	Objects::Register(L, {_clone, _objectDigest, _reset, _update, _digest, _new});
}
