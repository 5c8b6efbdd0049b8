// KOVALuaRefStore.h: one of the runtime's two reference stores: a Lua table kept in the
// registry (weak keys and values for the weak store) and a stack of free ids. Used only
// by KOVALuaRuntime and KOVALuaRef.
#pragma once
#include <core/containers/USLeanArray.h>
#include <lua.hpp>
#include <cstdint>

class KOVALuaState;

class KOVALuaRefStore {
	int mTableRef = -2;
	USLeanArray<uint32_t> mFreeIDs;
	uint32_t mFreeCount = 0;

	void Open(KOVALuaState& state, bool weak);

public:
	KOVALuaRefStore() = default;
	KOVALuaRefStore(const KOVALuaRefStore&) = delete;
	KOVALuaRefStore& operator=(const KOVALuaRefStore&) = delete;

	void OpenStrong(KOVALuaState& state) { Open(state, false); }
	void OpenWeak(KOVALuaState& state) { Open(state, true); }
	/// Releases the registry entry (when a state is given) and the free ids.
	void Close(KOVALuaState* state);
	bool IsOpen() const { return mTableRef != -2; }

	/// Stores the value at idx under the next free id; returns the id.
	int Store(KOVALuaState& state, int idx);
	/// Pushes table[id]; true unless that is nil (nil also when the table is gone).
	bool PushValue(lua_State* L, int id) {
		lua_rawgeti(L, LUA_REGISTRYINDEX, mTableRef);
		if (lua_type(L, -1) != LUA_TTABLE) {
			lua_pop(L, 1);
			lua_pushnil(L);
			return false;
		}
		lua_rawgeti(L, -1, id);
		lua_replace(L, -2);
		return lua_type(L, -1) != LUA_TNIL;
	}
	/// True when table[id] is the value at idx (an absolute index) and not nil; leaves the
	/// stack as it was. gone tells whether table[id] is nil (also when the table is gone).
	bool Holds(lua_State* L, int id, int idx, bool& gone) {
		gone = !PushValue(L, id);
		bool same = !gone && lua_rawequal(L, idx, -1);
		lua_pop(L, 1);
		return same;
	}
	/// table[id] = nil and the id goes back on the free stack.
	void Remove(KOVALuaState& state, int id);
	/// 1, 2, 3, ... from a fresh store; returned ids come back last in, first out.
	int NextFreeID();
	/// Gives an id back without touching the table (its entry is already nil).
	void ReturnID(int id);
};
