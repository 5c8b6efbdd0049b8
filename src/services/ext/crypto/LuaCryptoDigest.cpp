// LuaCryptoDigest.cpp: digest objects over one OpenSSL digest context each.
#include <services/ext/crypto/LuaCryptoDigest.h>
#include <services/ext/crypto/LuaCryptoObject.h>
#include <lua.hpp>
#include <openssl/evp.h>
#include <memory>

namespace {

struct ContextDeleter {
	void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

/// The userdata: the context (owned; null once collected) and its digest type, kept for reset.
struct DigestObject {
	using Context = EVP_MD_CTX;
	static constexpr const char* NAME = "crypto.evp";
	static constexpr const char* KIND = "digest";
	static void Free(EVP_MD_CTX* ctx) { EVP_MD_CTX_free(ctx); }

	EVP_MD_CTX* mContext;
	const EVP_MD* mDigest;
};
using Objects = LuaCryptoObject<DigestObject>;

/// A fresh context for the digest; raises "invalid digest type" on the index when OpenSSL
/// cannot start it (a name it knows whose implementation is not available).
ContextPtr StartContext(lua_State* L, const EVP_MD* md, int index) {
	ContextPtr ctx(EVP_MD_CTX_new());
	if (!ctx) luaL_error(L, "out of memory");
	if (EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) LuaCrypto::InvalidDigest(L, index);
	return ctx;
}

/// Pushes a new object owning the context.
void PushObject(lua_State* L, ContextPtr ctx, const EVP_MD* md) {
	Objects::Push(L, ctx.release())->mDigest = md;
}

void Finish(lua_State* L, EVP_MD_CTX* ctx, bool raw) {
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int size = 0;
	if (EVP_DigestFinal_ex(ctx, digest, &size) != 1) luaL_error(L, "digest failed");
	LuaCrypto::PushDigest(L, digest, size, raw);
}

/// Lua module: crypto.evp
/// Area: Extension modules
/// Message digests (hashes) of strings, at once or piece by piece. A type OpenSSL does not know
/// raises the "invalid digest type" argument error.

/// Lua type: crypto.evp.context
/// Area: Extension modules
/// A digest being computed: add strings with update, read the digest of all added so far at
/// any time. Using one after it was collected raises an error.
/// Made by: crypto.evp.new(type), such as crypto.evp.new("sha256"); ctx:clone()

/// Lua: ctx:tostring() -> text: string
/// "crypto.evp" and the context's address (also what tostring(ctx) gives).
/// Return: text: the name "crypto.evp" and the address of the OpenSSL context

/// Lua module: crypto.evp

/// Lua: crypto.evp.digest(type: string, s: string, [raw: boolean = false]) -> digest: string
/// The digest of s as lower-case hex, or as raw bytes when raw is true. A type OpenSSL does not know raises "bad argument #1 (invalid digest type)"; a failure inside OpenSSL raises "digest failed".
/// Param: type: the digest type by OpenSSL's name, such as "md5", "sha1" or "sha256"
/// Param: s: the bytes to digest
/// Param: raw: true returns raw bytes; absent or false returns lower-case hex
/// Return: digest: the digest as lower-case hex, two characters a byte, or as raw bytes
int _digest(lua_State* L) {
	const EVP_MD* md = LuaCrypto::CheckDigest(L, 1);
	size_t size;
	const char* s = luaL_checklstring(L, 2, &size);
	bool raw = lua_toboolean(L, 3) != 0;
	ContextPtr ctx = StartContext(L, md, 1);
	EVP_DigestUpdate(ctx.get(), s, size);
	Finish(L, ctx.get(), raw);
	return 1;
}

/// Lua: crypto.evp.new(type: string) -> ctx: crypto.evp.context
/// A new digest of that type with nothing added. A type OpenSSL does not know raises "bad argument #1 (invalid digest type)".
/// Param: type: the digest type by OpenSSL's name, such as "md5", "sha1" or "sha256"
/// Return: ctx: a new context of that type with nothing added
int _new(lua_State* L) {
	const EVP_MD* md = LuaCrypto::CheckDigest(L, 1);
	PushObject(L, StartContext(L, md, 1), md);
	return 1;
}

/// Lua type: crypto.evp.context

/// Lua: ctx:update(s: string) -> ctx: crypto.evp.context
/// Adds the string's bytes; returns the context, so calls chain.
/// A value that is not a string raises an argument error.
/// Param: s: the bytes to add
/// Return: ctx: this same context, so calls chain
int _update(lua_State* L) {
	DigestObject* object = Objects::Check(L);
	size_t size;
	const char* s = luaL_checklstring(L, 2, &size);
	EVP_DigestUpdate(object->mContext, s, size);
	lua_settop(L, 1);
	return 1;
}

/// Lua: ctx:digest([s: string, raw: boolean = false]) -> digest: string
/// Adds s when given, then returns the digest of everything added so far as hex (or raw bytes);
/// the context goes on and can take more. A failure inside OpenSSL raises "digest failed".
/// Param: s: bytes to add first; absent, nil or a value that is not a string adds nothing
/// Param: raw: true returns raw bytes; absent or false returns lower-case hex
/// Return: digest: the digest of all bytes added so far, as lower-case hex or raw bytes
int _objectDigest(lua_State* L) {
	DigestObject* object = Objects::Check(L);
	if (lua_type(L, 2) == LUA_TSTRING) {
		size_t size;
		const char* s = lua_tolstring(L, 2, &size);
		EVP_DigestUpdate(object->mContext, s, size);
	}
	bool raw = lua_toboolean(L, 3) != 0;
	// Finished on a copy, so the object keeps its state.
	ContextPtr copy(EVP_MD_CTX_new());
	if (!copy || EVP_MD_CTX_copy_ex(copy.get(), object->mContext) != 1) luaL_error(L, "digest failed");
	Finish(L, copy.get(), raw);
	return 1;
}

/// Lua: ctx:reset() -> nil
/// Starts over with the same digest type. A failure inside OpenSSL raises "digest reset failed".
int _reset(lua_State* L) {
	DigestObject* object = Objects::Check(L);
	EVP_MD_CTX_reset(object->mContext);
	if (EVP_DigestInit_ex(object->mContext, object->mDigest, nullptr) != 1) luaL_error(L, "digest reset failed");
	return 0;
}

/// Lua: ctx:clone() -> copy: crypto.evp.context
/// An independent copy of the context with what it has added so far. A failure inside OpenSSL raises "digest copy failed".
/// Return: copy: a new context of the same type holding what this one has added
int _clone(lua_State* L) {
	DigestObject* object = Objects::Check(L);
	ContextPtr copy(EVP_MD_CTX_new());
	if (!copy || EVP_MD_CTX_copy_ex(copy.get(), object->mContext) != 1) luaL_error(L, "digest copy failed");
	PushObject(L, std::move(copy), object->mDigest);
	return 1;
}

} // namespace

void LuaCryptoDigest::Register(lua_State* L) {
	Objects::Register(L, {_clone, _objectDigest, _reset, _update, _digest, _new});
}
