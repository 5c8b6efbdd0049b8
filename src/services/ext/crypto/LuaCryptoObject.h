// LuaCryptoObject.h: what the digest and HMAC objects share: a userdata holding one OpenSSL
// context under its metatable, checked on every use, shown by tostring, freed when collected.
#pragma once
#include <services/ext/crypto/LuaCrypto.h>
#include <lua.hpp>
#include <services/ext/LuaExtUserdata.h>

/// OBJECT is the userdata's layout. It gives `Context` (the OpenSSL context type), `NAME` (its
/// metatable's and its function table's name), `KIND` (its name in messages), a static
/// `Free(Context*)`, and a first field `Context* mContext`: owned, null once collected.
template <typename OBJECT>
class LuaCryptoObject {
	static int _tostring(lua_State* L) {
		auto* object = CheckExtUserdata<OBJECT>(L, 1, OBJECT::NAME);
		lua_pushfstring(L, "%s %p", OBJECT::NAME, (void*)object->mContext);
		return 1;
	}

	static int _gc(lua_State* L) {
		auto* object = CheckExtUserdata<OBJECT>(L, 1, OBJECT::NAME);
		OBJECT::Free(object->mContext);
		object->mContext = nullptr;
		return 0;
	}

public:
	/// Argument 1 as an object that still has its context.
	static OBJECT* Check(lua_State* L) {
		auto* object = CheckExtUserdata<OBJECT>(L, 1, OBJECT::NAME);
		if (!object->mContext) luaL_error(L, "attempt to use a released %s object", OBJECT::KIND);
		return object;
	}

	/// Pushes a new object that takes ownership of context; the caller fills its other fields.
	static OBJECT* Push(lua_State* L, typename OBJECT::Context* context) {
		auto* object = (OBJECT*)NewExtUserdata<OBJECT>(L);
		object->mContext = context;
		luaL_getmetatable(L, OBJECT::NAME);
		lua_setmetatable(L, -2);
		return object;
	}

	/// What each kind does its own way: the object methods "clone", "digest", "reset" and
	/// "update", and the table's functions "digest" (one call) and "new".
	struct Functions {
		lua_CFunction mClone;
		lua_CFunction mDigest;
		lua_CFunction mReset;
		lua_CFunction mUpdate;
		lua_CFunction mOneCallDigest;
		lua_CFunction mNew;
	};

	/// The metatable (the kind's methods, "tostring", "__tostring", "__gc") and the table of
	/// functions, both under NAME.
	static void Register(lua_State* L, const Functions& functions) {
		const luaL_Reg methods[] = {
			{"__tostring", _tostring},
			{"__gc", _gc},
			{"clone", functions.mClone},
			{"digest", functions.mDigest},
			{"reset", functions.mReset},
			{"tostring", _tostring},
			{"update", functions.mUpdate},
			{nullptr, nullptr},
		};
		LuaCrypto::RegisterMetatable(L, OBJECT::NAME, methods);
		const luaL_Reg table[] = {
			{"digest", functions.mOneCallDigest},
			{"new", functions.mNew},
			{nullptr, nullptr},
		};
		luaL_register(L, OBJECT::NAME, table);
		lua_pop(L, 1);
	}
};
