// KOVALuaRefStore.cpp: a registry-held table plus a stack of free ids. Ids are handed out
// 1, 2, 3, ...; the stack grows by 1024 ids whenever every id made so far is in use.
#include <core/lua/KOVALuaRefStore.h>
#include <core/lua/KOVALuaState.h>

void KOVALuaRefStore::Open(KOVALuaState& state, bool weak) {
	lua_State* L = state;
	mFreeIDs.Clear();
	mFreeCount = 0;
	lua_newtable(L);
	if (weak) {
		lua_newtable(L);
		lua_pushstring(L, "kv");
		lua_setfield(L, -2, "__mode");
		lua_setmetatable(L, -2);
	}
	mTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

void KOVALuaRefStore::Close(KOVALuaState* state) {
	if (mTableRef != -2 && state && state->Get()) luaL_unref(*state, LUA_REGISTRYINDEX, mTableRef);
	mTableRef = -2;
	mFreeIDs.Clear();
	mFreeCount = 0;
}

int KOVALuaRefStore::NextFreeID() {
	if (mFreeCount == 0) {
		// Every id made so far is in use: make 1024 more, lowest on top.
		uint32_t n = mFreeIDs.Size();
		mFreeIDs.Init(n + 1024);
		for (uint32_t j = 0; j < 1024; ++j) mFreeIDs[j] = n + 1024 - j;
		mFreeCount = 1024;
	}
	return (int)mFreeIDs[--mFreeCount];
}

void KOVALuaRefStore::ReturnID(int id) {
	if (id > 0 && mFreeCount < mFreeIDs.Size()) mFreeIDs[mFreeCount++] = (uint32_t)id;
}

int KOVALuaRefStore::Store(KOVALuaState& state, int idx) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	int id = NextFreeID();
	// A raw set: the store tables have no assignment metamethods, and the id is an integer,
	// so it lands where an ordinary assignment of the id as a number would.
	lua_rawgeti(L, LUA_REGISTRYINDEX, mTableRef);
	if (lua_type(L, -1) == LUA_TTABLE) {
		lua_pushvalue(L, idx);
		lua_rawseti(L, -2, id);
	}
	lua_pop(L, 1);
	return id;
}

void KOVALuaRefStore::Remove(KOVALuaState& state, int id) {
	lua_State* L = state;
	lua_rawgeti(L, LUA_REGISTRYINDEX, mTableRef);
	if (lua_istable(L, -1)) {
		lua_pushnil(L);
		lua_rawseti(L, -2, id);
	}
	lua_pop(L, 1);
	ReturnID(id);
}
