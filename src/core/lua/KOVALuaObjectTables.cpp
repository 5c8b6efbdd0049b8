// KOVALuaObjectTables.cpp: an object's own field and private tables, made the first time
// anything needs them, the class's shared object metatable its userdata wears until then, and
// the stand-in environments that keep its held objects meanwhile (see KOVALuaObject.h).
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVALuaClass.h>
#include <core/lua/KOVALuaRuntime.h>

namespace {

/// Stores every entry of the table at from into the table at to (absolute indices).
void CopyEntries(lua_State* L, int from, int to) {
	for (lua_pushnil(L); lua_next(L, from);) {
		lua_pushvalue(L, -2);
		lua_insert(L, -2);
		lua_rawset(L, to);
	}
}

} // namespace

//----------------------------------------------------------------//
// The shared object metatable

void KOVALuaObject::InstallFieldTableMetamethods(KOVALuaState& state, int idx) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	lua_pushvalue(L, idx);
	lua_setfield(L, idx, "__index");
	// The class's shared metatable holds one closure of each for all its objects.
	KOVALuaClassBase* classObject = GetClassObject();
	int top = lua_gettop(L);
	bool shared = classObject && classObject->PushObjectMetatable(state);
	int sharedTable = lua_gettop(L);
	for (const Metamethod& metamethod : sFieldTableMetamethods) {
		if (shared) {
			lua_getfield(L, sharedTable, metamethod.mName);
		} else {
			lua_pushcfunction(L, metamethod.mFunction);
		}
		lua_setfield(L, idx, metamethod.mName);
	}
	lua_settop(L, top);  // also when no class object pushed anything
}

void KOVALuaObject::PushNewClassMetatable(KOVALuaState& state, int interfaceIdx) {
	lua_State* L = state;
	interfaceIdx = state.AbsoluteIndex(interfaceIdx);
	// S holds the field table's metamethods; its "__index" R answers their names as a field
	// table does and passes the rest on to the interface table through its own metatable.
	lua_newtable(L);
	int shared = lua_gettop(L);
	lua_newtable(L);
	int answers = lua_gettop(L);
	for (const Metamethod& metamethod : sFieldTableMetamethods) {
		lua_pushcfunction(L, metamethod.mFunction);
		lua_pushvalue(L, -1);
		lua_setfield(L, answers, metamethod.mName);
		lua_setfield(L, shared, metamethod.mName);
	}
	lua_newtable(L);
	lua_pushvalue(L, interfaceIdx);
	lua_setfield(L, -2, "__index");
	lua_setmetatable(L, answers);
	lua_setfield(L, shared, "__index");
	lua_pushlightuserdata(L, &sSharedTableKey);
	lua_pushboolean(L, 1);
	lua_rawset(L, shared);
}

bool KOVALuaObject::WearsSharedTable(lua_State* L, int idx) {
	if (!lua_getmetatable(L, idx)) return false;
	lua_pushlightuserdata(L, &sSharedTableKey);
	lua_rawget(L, -2);
	bool shared = lua_toboolean(L, -1);
	lua_pop(L, 2);
	return shared;
}

//----------------------------------------------------------------//
// Own tables

void KOVALuaObject::PushNewOwnTables(KOVALuaState& state) {
	lua_State* L = state;
	// Field table F: the userdata's metatable, where script fields land.
	lua_createtable(L, 0, 4);
	int fieldTable = lua_gettop(L);
	InstallFieldTableMetamethods(state, fieldTable);
	// Private table P: F's metatable; its own metatable and "__index" are the interface
	// table. It holds the object's locals: hidden from getmetatable.
	lua_createtable(L, 0, 2);
	int privateTable = lua_gettop(L);
	lua_pushboolean(L, 0);
	lua_setfield(L, privateTable, "__metatable");
	KOVALuaClassBase* classObject = GetClassObject();
	if (classObject && classObject->PushInterfaceTable(state)) {
		lua_pushvalue(L, -1);
		lua_setmetatable(L, privateTable);
		lua_setfield(L, privateTable, "__index");
	}
	lua_settop(L, privateTable);  // also when no class object pushed anything
	lua_setmetatable(L, fieldTable);
}

void KOVALuaObject::InstallOwnTables(KOVALuaState& state, int userdata, int spare) {
	// Nothing here makes a Lua object (the calls that can step the collector), so no
	// finalizer runs in between: the userdata leaves the shared metatable and the flag
	// clears in one go.
	lua_State* L = state;
	int fieldTable = lua_gettop(L);
	if (mFieldTable.IsEmpty() || mFieldTable.IsWeak()) mFieldTable.AssignWeak(state, fieldTable);
	lua_getmetatable(L, fieldTable);
	int privateTable = lua_gettop(L);
	// Held objects move from the stand-in environment into P; the first one comes back.
	if (HoldsInStandIn()) {
		lua_getfenv(L, userdata);
		int held = lua_gettop(L);
		if (mTables == Tables::HELD_SHARED && spare) {
			// The other holders keep theirs as it is: its entries go into the spare table.
			CopyEntries(L, held, spare);
			lua_pushvalue(L, spare);
			lua_replace(L, held);
		}
		lua_pushvalue(L, held);
		mHeldObjects.mRef = luaL_ref(L, privateTable);
		lua_pushlightuserdata(L, &sEnvironmentKey);
		lua_rawget(L, held);
		if (lua_istable(L, -1)) lua_setfenv(L, userdata);
		lua_settop(L, held);
		lua_pushlightuserdata(L, &sEnvironmentKey);
		lua_pushnil(L);
		lua_rawset(L, held);
	}
	lua_pushvalue(L, fieldTable);
	lua_setmetatable(L, userdata);
	mTables = Tables::OWN;
	lua_settop(L, fieldTable - 1);
}

void KOVALuaObject::MakeOwnTables(KOVALuaState& state, int idx) {
	lua_State* L = state;
	int userdata = state.AbsoluteIndex(idx);
	int top = lua_gettop(L);
	if (mTables == Tables::OWN) return;
	// Only for the userdata the reference holds, which is reachable (it is at idx), so no
	// collection finalizes it inside the allocations below. Another block naming this object
	// is one the collector let go of: a finalizer kept it, its own finalizer is pending, and
	// would delete this object inside them.
	if (!HoldsUserdata(state, userdata)) return;
	// Allocating first: finalizers that run inside may make the tables themselves (they keep
	// them), take the userdata off the shared metatable or raise an error; each leaves the
	// object and its userdata agreeing, and what is decided below is decided afterwards. A
	// shared stand-in environment is copied, never taken over: the copy is allocated here too.
	int spare = 0;
	if (mTables == Tables::HELD_SHARED) {
		lua_createtable(L, 0, 2);
		spare = lua_gettop(L);
	}
	PushNewOwnTables(state);
	int fieldTable = lua_gettop(L);
	if (mTables == Tables::OWN) {
		lua_settop(L, top);
		return;
	}
	if (mTables == Tables::HELD_SHARED && !spare) {
		// A finalizer made the object hold an object meanwhile: again, with a spare table.
		lua_settop(L, top);
		MakeOwnTables(state, userdata);
		return;
	}
	// The userdata is still the object's own (the reference holds it: nothing but the state's
	// closing lets go of a reachable one), and still wears the shared metatable unless a
	// script took it off (every other path that replaces it makes the tables first).
	KOVALuaClassBase* classObject = GetClassObject();
	bool wearing = lua_getmetatable(L, userdata) && classObject && classObject->PushObjectMetatable(state) &&
	               lua_rawequal(L, -1, -2);
	lua_settop(L, fieldTable);
	if (wearing) {
		InstallOwnTables(state, userdata, spare);
	} else {
		// Taken off through the debug library's originals: as a replaced field table.
		mTables = Tables::OWN;
	}
	lua_settop(L, top);
}

bool KOVALuaObject::HoldsUserdata(KOVALuaState& state, int idx) {
	lua_State* L = state;
	int value = state.AbsoluteIndex(idx);
	int top = lua_gettop(L);
	bool holds = mUserdata.Push(state) && lua_rawequal(L, -1, value);
	lua_settop(L, top);
	return holds;
}

void KOVALuaObject::AffirmOwnTables(KOVALuaState& state) {
	if (mTables == Tables::OWN) return;
	if (mUserdata.Push(state)) MakeOwnTables(state, -1);
	lua_pop(state, 1);
}

//----------------------------------------------------------------//
// Stand-in environments

bool KOVALuaObject::PushHeldObjects(KOVALuaState& state, bool create) {
	lua_State* L = state;
	if (mTables != Tables::OWN) {
		// Only an own stand-in: a shared one changes through HoldInEnvironment alone.
		if (mTables != Tables::HELD_IN_ENVIRONMENT) {
			lua_pushnil(L);
			return false;
		}
		if (!mUserdata.Push(state)) return false;  // nil pushed
		lua_getfenv(L, -1);
		lua_replace(L, -2);
		return lua_istable(L, -1);
	}
	if (mHeldObjects.IsEmpty()) {
		if (!create || mFieldTable.IsEmpty()) {
			lua_pushnil(L);
			return false;
		}
		lua_newtable(L);
		SetLocalValue(state, -1, mHeldObjects);
		lua_pop(L, 1);
	}
	return PushLocalValue(state, mHeldObjects) && lua_istable(L, -1);
}

bool KOVALuaObject::HoldInEnvironment(KOVALuaState& state, int held) {
	lua_State* L = state;
	int top = lua_gettop(L);
	// Every pass decides afresh from the object's flags and its userdata, and allocates (the
	// spare table) only to go round once more: what finalizers inside it did is seen then.
	int spare = 0;
	for (;;) {
		lua_settop(L, spare ? spare : top);
		if (mTables == Tables::OWN) {
			lua_settop(L, top);
			return false;
		}
		if (!mUserdata.Push(state)) break;  // unbound meanwhile: nothing to hold it from
		int userdata = lua_gettop(L);
		lua_getfenv(L, userdata);
		int env = userdata + 1;
		if (mTables == Tables::HELD_IN_ENVIRONMENT) {
			lua_pushvalue(L, held);
			lua_pushvalue(L, held);
			lua_rawset(L, env);
			break;
		}
		if (mTables == Tables::HELD_SHARED) {
			// Holding that one already changes nothing; another one copies the shared table.
			lua_pushvalue(L, held);
			lua_rawget(L, env);
			if (!lua_isnil(L, -1)) break;
			if (!spare) {
				lua_settop(L, top);
				lua_createtable(L, 0, 3);
				spare = top + 1;
				continue;
			}
			CopyEntries(L, env, spare);
			lua_pushvalue(L, held);
			lua_pushvalue(L, held);
			lua_rawset(L, spare);
			lua_pushvalue(L, spare);
			lua_setfenv(L, userdata);
			mTables = Tables::HELD_IN_ENVIRONMENT;
			break;
		}
		// The first one held: env is the first environment. Another object that holds just
		// this one from the same first environment has made the table already.
		lua_pushlightuserdata(L, &sSharedHeldKey);
		lua_rawget(L, LUA_REGISTRYINDEX);
		int cache = lua_gettop(L);
		bool cached = lua_istable(L, cache);
		if (cached && PushCachedStandIn(L, cache, held, env)) {
			lua_setfenv(L, userdata);
			mTables = Tables::HELD_SHARED;
			break;
		}
		if (!spare) {
			lua_settop(L, top);
			lua_createtable(L, 0, 2);
			spare = top + 1;
			continue;
		}
		lua_pushlightuserdata(L, &sEnvironmentKey);
		lua_pushvalue(L, env);
		lua_rawset(L, spare);
		lua_pushvalue(L, held);
		lua_pushvalue(L, held);
		lua_rawset(L, spare);
		if (cached) {
			lua_pushvalue(L, held);
			lua_pushvalue(L, spare);
			lua_rawset(L, cache);
		}
		lua_pushvalue(L, spare);
		lua_setfenv(L, userdata);
		mTables = cached ? Tables::HELD_SHARED : Tables::HELD_IN_ENVIRONMENT;
		break;
	}
	lua_settop(L, top);
	return true;
}

void KOVALuaObject::ShareStandIn(KOVALuaState& state, int standIn) {
	lua_State* L = state;
	int top = lua_gettop(L);
	lua_pushnil(L);
	int held = top + 1;
	int count = 0;
	for (lua_pushnil(L); lua_next(L, standIn);) {
		lua_pop(L, 1);
		if (lua_islightuserdata(L, -1) && lua_touserdata(L, -1) == &sEnvironmentKey) continue;
		if (++count > 1) break;
		lua_pushvalue(L, -1);
		lua_replace(L, held);
	}
	lua_settop(L, held);
	if (count != 1) {
		lua_settop(L, top);
		return;
	}
	lua_pushlightuserdata(L, &sSharedHeldKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
	int cache = lua_gettop(L);
	lua_pushlightuserdata(L, &sEnvironmentKey);
	lua_rawget(L, standIn);
	int env = lua_gettop(L);
	if (lua_istable(L, cache) && PushCachedStandIn(L, cache, held, env) && mUserdata.Push(state)) {
		lua_pushvalue(L, -2);
		lua_setfenv(L, -2);
		mTables = Tables::HELD_SHARED;
	}
	lua_settop(L, top);
}

bool KOVALuaObject::PushCachedStandIn(lua_State* L, int cache, int held, int env) {
	int top = lua_gettop(L);
	lua_pushvalue(L, held);
	lua_rawget(L, cache);
	int shared = top + 1;
	if (lua_istable(L, shared)) {
		lua_pushlightuserdata(L, &sEnvironmentKey);
		lua_rawget(L, shared);
		lua_pushvalue(L, held);
		lua_rawget(L, shared);
		if (lua_rawequal(L, -2, env) && lua_rawequal(L, -1, held)) {
			lua_settop(L, shared);
			return true;
		}
	}
	lua_settop(L, top);
	return false;
}

void KOVALuaObject::LeaveSharedStandIn(KOVALuaState& state, KOVALuaObject* object) {
	lua_State* L = state;
	int top = lua_gettop(L);
	if (mTables == Tables::HELD_SHARED && mUserdata.Push(state) && object->mUserdata.Push(state)) {
		lua_getfenv(L, -2);
		lua_pushvalue(L, -2);
		lua_rawget(L, -2);
		if (lua_rawequal(L, -1, -3)) {
			lua_pushlightuserdata(L, &sEnvironmentKey);
			lua_rawget(L, -3);
			if (lua_istable(L, -1)) {
				lua_setfenv(L, -5);
				mTables = Tables::WAITING;
			}
		}
	}
	lua_settop(L, top);
}
