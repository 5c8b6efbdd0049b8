// KOVAJQIOS.cpp: the binding's events, pages and set-up message.
#include <platform/store/KOVAJQIOS.h>
#include <core/lua/KOVABinding.h>

using Arg = KOVAStoreMessageReceiver::Arg;

namespace {

const KOVAStoreEvent kEvents[] = {
	{"LOGIN_SUCCESS", KOVAJQIOS::LOGIN_SUCCESS},
	{"LOGIN_ERROR", KOVAJQIOS::LOGIN_ERROR},
	{"LOGIN_EXIT", KOVAJQIOS::LOGIN_EXIT},
	{"LOGIN_OUT", KOVAJQIOS::LOGIN_OUT},
};

// Lua: KOVAJQIOS.<name>() -> nil, sending the message.
const KOVAStorePage kPages[] = {
	{"openLoginDialog", "login"},
	{"openMemberCenterDialog", "enterPlatform"},
};

} // namespace

KOVAJQIOS::KOVAJQIOS() : KOVAStoreAccountBinding(TOTAL_EVENTS) {
	RTTI_BEGIN(KOVAJQIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVAJQIOS::FillClassTable(KOVALuaState& state) {
	FillAccountTable(state, kEvents, _init, kPages);
}

/// Lua: KOVAJQIOS.init([appId=10010, appKey="", landscape=false, debug=false]) -> nil
int KOVAJQIOS::_init(lua_State* L) {
	KOVALuaState state(L);
	// The two flags after the key are read and not used.
	KOVAStoreListeners::Send(StaticClassName(), "setAppIdAndKey:key:",
	                         {Arg::Integer(state.GetInt(1, 10010)), Arg::Text(state.GetString(2, ""))});
	return 0;
}
