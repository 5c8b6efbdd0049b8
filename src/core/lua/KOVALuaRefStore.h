// KOVALuaRefStore.h: one of the runtime's two reference stores: a Lua table kept in the
// registry (weak keys and values for the weak store) and a stack of free ids. Used only
// by KOVALuaRuntime and KOVALuaRef.
#pragma once
#include <core/containers/USLeanArray.h>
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
	void PushValue(KOVALuaState& state, int id);
	/// table[id] = nil and the id goes back on the free stack.
	void Remove(KOVALuaState& state, int id);
	/// 1, 2, 3, ... from a fresh store; returned ids come back last in, first out.
	int NextFreeID();
	/// Gives an id back without touching the table (its entry is already nil).
	void ReturnID(int id);
};
