// KOVAEventSource.cpp: fetching and storing listeners in whichever table the flavour keeps.
#include <sim/nodes/KOVAEventSource.h>

KOVAEventSource::KOVAEventSource() {
	RTTI_BEGIN(KOVAEventSource)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAEventSource::~KOVAEventSource() {}

bool KOVAEventSource::FetchListener(uint32_t eventID, KOVALuaState& state) {
	if (!state.IsValid() || !LoadListenerTable(state)) return false;
	lua_rawgeti(state, -1, (int)eventID);
	if (lua_isfunction(state, -1)) {
		// The function overwrites the table beneath it, so success leaves one extra value on the
		// stack, ready for the call.
		lua_replace(state, -2);
		return true;
	}
	lua_pop(state, 2);
	return false;
}

void KOVAEventSource::StoreListener(KOVALuaState& state, int idx) {
	if (!state.IsValid()) return;
	// A relative index such as -2 would point elsewhere once the listener table is pushed, so it
	// is made absolute first.
	idx = state.AbsoluteIndex(idx);
	EnsureListenerTable(state);
	if (!LoadListenerTable(state)) return;
	lua_pushvalue(state, idx);
	lua_pushvalue(state, idx + 1);
	lua_settable(state, -3);
	lua_pop(state, 1);
}
