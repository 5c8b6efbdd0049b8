// KOVAVyIOS.cpp: the binding's events, pages and set-up message.
#include <platform/store/KOVAVyIOS.h>
#include <core/lua/KOVABinding.h>

using Arg = KOVAStoreMessageReceiver::Arg;

namespace {

const KOVAStoreEvent kEvents[] = {
	{"INIT_SUCCESS", KOVAVyIOS::INIT_SUCCESS},
	{"INIT_ERROR", KOVAVyIOS::INIT_ERROR},
	{"LOGIN_SUCCESS", KOVAVyIOS::LOGIN_SUCCESS},
	{"LOGIN_ERROR", KOVAVyIOS::LOGIN_ERROR},
	{"LOGIN_EXIT", KOVAVyIOS::LOGIN_EXIT},
	{"LOGIN_OUT", KOVAVyIOS::LOGIN_OUT},
	{"USERCENTER_SUCCESS", KOVAVyIOS::USERCENTER_SUCCESS},
	{"USERCENTER_ERROR", KOVAVyIOS::USERCENTER_ERROR},
};

// Lua: KOVAVyIOS.<name>() -> nil, sending the message.
const KOVAStorePage kPages[] = {
	{"openLoginDialog", "login"},
	{"openMemberCenterDialog", "onUserCenter"},
};

} // namespace

KOVAVyIOS::KOVAVyIOS() : KOVAStoreAccountBinding(TOTAL_EVENTS) {
	RTTI_BEGIN(KOVAVyIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVAVyIOS::FillClassTable(KOVALuaState& state) {
	FillAccountTable(state, kEvents, _init, kPages);
}

/// Lua: KOVAVyIOS.init([id=0, gameId=0, serverId=0, debug=false]) -> nil
int KOVAVyIOS::_init(lua_State* L) {
	KOVALuaState state(L);
	KOVAStoreListeners::Send(StaticClassName(), "init:gameIdInt:serverIdInt:debugModeBool:",
	                         {Arg::Integer(state.GetInt(1, 0)), Arg::Integer(state.GetInt(2, 0)),
	                          Arg::Integer(state.GetInt(3, 0)), Arg::Flag(state.GetBool(4, false))});
	return 0;
}
