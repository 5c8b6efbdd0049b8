// LuaCryptoDigest.cpp: digest objects over one OpenSSL digest context each.
#include <services/ext/crypto/LuaCryptoDigest.h>
#include <services/ext/crypto/LuaCrypto.h>
#include <lua.hpp>
#include <openssl/evp.h>
#include <memory>

namespace {

const char* const kMetatable = "crypto.evp";

struct ContextDeleter {
	void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

/// The userdata: the context (null once collected) and its digest type, kept for reset.
struct DigestObject {
	EVP_MD_CTX* mContext;
	const EVP_MD* mDigest;
};

DigestObject* CheckObject(lua_State* L) {
	auto* object = (DigestObject*)luaL_checkudata(L, 1, kMetatable);
	if (!object->mContext) luaL_error(L, "attempt to use a released digest object");
	return object;
}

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
	auto* object = (DigestObject*)lua_newuserdata(L, sizeof(DigestObject));
	object->mContext = ctx.release();
	object->mDigest = md;
	luaL_getmetatable(L, kMetatable);
	lua_setmetatable(L, -2);
}

void Finish(lua_State* L, EVP_MD_CTX* ctx, bool raw) {
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int size = 0;
	if (EVP_DigestFinal_ex(ctx, digest, &size) != 1) luaL_error(L, "digest failed");
	LuaCrypto::PushDigest(L, digest, size, raw);
}

/// Lua: crypto.evp.digest(type, s [, raw]) -> digest of s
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

/// Lua: crypto.evp.new(type) -> digest object
int _new(lua_State* L) {
	const EVP_MD* md = LuaCrypto::CheckDigest(L, 1);
	PushObject(L, StartContext(L, md, 1), md);
	return 1;
}

/// Lua: d:update(s) -> d
int _update(lua_State* L) {
	DigestObject* object = CheckObject(L);
	size_t size;
	const char* s = luaL_checklstring(L, 2, &size);
	EVP_DigestUpdate(object->mContext, s, size);
	lua_settop(L, 1);
	return 1;
}

/// Lua: d:digest([s [, raw]]) -> digest of everything added so far; d can go on
int _objectDigest(lua_State* L) {
	DigestObject* object = CheckObject(L);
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

/// Lua: d:reset() -> nothing; starts over with the same digest type
int _reset(lua_State* L) {
	DigestObject* object = CheckObject(L);
	EVP_MD_CTX_reset(object->mContext);
	if (EVP_DigestInit_ex(object->mContext, object->mDigest, nullptr) != 1) luaL_error(L, "digest reset failed");
	return 0;
}

/// Lua: d:clone() -> an independent copy of d
int _clone(lua_State* L) {
	DigestObject* object = CheckObject(L);
	ContextPtr copy(EVP_MD_CTX_new());
	if (!copy || EVP_MD_CTX_copy_ex(copy.get(), object->mContext) != 1) luaL_error(L, "digest copy failed");
	PushObject(L, std::move(copy), object->mDigest);
	return 1;
}

/// Lua: d:tostring() -> "crypto.evp 0x..."
int _tostring(lua_State* L) {
	auto* object = (DigestObject*)luaL_checkudata(L, 1, kMetatable);
	lua_pushfstring(L, "%s %p", kMetatable, (void*)object->mContext);
	return 1;
}

int _gc(lua_State* L) {
	auto* object = (DigestObject*)luaL_checkudata(L, 1, kMetatable);
	EVP_MD_CTX_free(object->mContext);
	object->mContext = nullptr;
	return 0;
}

const luaL_Reg kMethods[] = {
	{ "__tostring", _tostring },
	{ "__gc", _gc },
	{ "clone", _clone },
	{ "digest", _objectDigest },
	{ "reset", _reset },
	{ "tostring", _tostring },
	{ "update", _update },
	{ nullptr, nullptr },
};

const luaL_Reg kFunctions[] = {
	{ "digest", _digest },
	{ "new", _new },
	{ nullptr, nullptr },
};

} // namespace

void LuaCryptoDigest::Register(lua_State* L) {
	LuaCrypto::RegisterMetatable(L, kMetatable, kMethods);
	luaL_register(L, "crypto.evp", kFunctions);
	lua_pop(L, 1);
}
