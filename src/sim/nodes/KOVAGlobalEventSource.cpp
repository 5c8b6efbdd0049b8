// KOVAGlobalEventSource.cpp: the listener table behind a strong reference.
#include <sim/nodes/KOVAGlobalEventSource.h>

KOVAGlobalEventSource::KOVAGlobalEventSource() {
	RTTI_BEGIN(KOVAGlobalEventSource)
		RTTI_EXTEND(KOVAEventSource)
	RTTI_END
}

KOVAGlobalEventSource::~KOVAGlobalEventSource() {
	mListenerTable.Reset();
}

void KOVAGlobalEventSource::EnsureListenerTable(KOVALuaState& state) {
	// A table already held is kept, so listeners stored earlier survive later StoreListener calls.
	if (!mListenerTable.IsEmpty()) return;
	lua_newtable(state);
	// The strong reference keeps the table from being collected once the pop below takes it off
	// the stack.
	mListenerTable.AssignStrong(state, -1);
	lua_pop(state, 1);
}

bool KOVAGlobalEventSource::LoadListenerTable(KOVALuaState& state) {
	if (mListenerTable.IsEmpty()) return false;
	if (state.PushRefValue(mListenerTable) && lua_istable(state, -1)) return true;
	lua_pop(state, 1);
	return false;
}
