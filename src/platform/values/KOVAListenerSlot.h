// KOVAListenerSlot.h: one Lua function the platform singletons call back (a listener or a
// result callback), held strongly. Calls run on the runtime's main Lua state under the
// protected call, so an error in the function is reported and goes no further.
#pragma once
#include <core/lua/KOVALuaRef.h>
#include <functional>

class KOVALuaState;

class KOVAListenerSlot {
	KOVALuaRef mRef;

public:
	/// Pushes the call's arguments; returns how many.
	using PushArgs = std::function<int(KOVALuaState& state)>;

	/// Keeps the value at idx when it is a function; anything else clears the slot.
	void Set(KOVALuaState& state, int idx);
	void Clear() { mRef.Reset(); }
	bool IsSet() const { return !mRef.IsEmpty(); }

	/// Calls the function with the arguments pushArgs pushes (none without it), no results.
	/// False when the slot is empty, there is no Lua, or the call failed.
	bool Call(const PushArgs& pushArgs = nullptr);
	/// As Call, with one result, which readResult reads from the top of the stack (only
	/// when the call succeeded).
	bool CallForResult(const PushArgs& pushArgs, const std::function<void(KOVALuaState& state)>& readResult);
};
