// KOVAListenerSlot.cpp: the slot's calls on the main Lua state.
#include <platform/values/KOVAListenerSlot.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaState.h>
#include <core/registry/KOVAGlobals.h>

// Keeps one Lua function behind a reference and calls it through a single path. Call passes no
// reader to CallForResult, so both give up at the same points: an empty slot, no open runtime, a
// reference that cannot be pushed, or a failed call.
void KOVAListenerSlot::Set(KOVALuaState& state, int idx) {
	if (lua_type(state, idx) == LUA_TFUNCTION) {
		mRef.AssignStrong(state, idx);
	} else {
		mRef.Reset();
	}
}

bool KOVAListenerSlot::Call(const PushArgs& pushArgs) {
	return CallForResult(pushArgs, nullptr);
}

bool KOVAListenerSlot::CallForResult(const PushArgs& pushArgs,
                                     const std::function<void(KOVALuaState& state)>& readResult) {
	if (mRef.IsEmpty()) return false;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return false;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (!state.PushRefValue(mRef)) return false;
	int nargs = pushArgs ? pushArgs(state) : 0;
	// Without a reader the call asks for zero results, so no unread value is left behind.
	int nresults = readResult ? 1 : 0;
	if (state.ProtectedCall(nargs, nresults) != 0) return false;
	if (readResult) readResult(state);
	return true;
}
