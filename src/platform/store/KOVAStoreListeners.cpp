// KOVAStoreListeners.cpp: listener slots and message sending.
#include <platform/store/KOVAStoreListeners.h>
#include <core/lua/KOVALuaState.h>

void KOVAStoreListeners::SetFromLua(lua_State* L) {
	KOVALuaState state(L);
	uint32_t event = state.GetUInt(1, 0);
	// The bound is the slot count given at construction, not the named ids: with 11 slots, id 10
	// is stored and 11 ignored.
	if (event < mSlots.size()) mSlots[event].Set(state, 2);
}

void KOVAStoreListeners::Send(const char* className, const char* message,
                              const std::vector<KOVAStoreMessageReceiver::Arg>& args) {
	// The receiver is fetched for each message; no reference to it is kept here.
	KOVAStoreMessageReceiver::Get().Receive(className, message, args);
}
