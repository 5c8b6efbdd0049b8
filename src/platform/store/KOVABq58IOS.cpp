// KOVABq58IOS.cpp: the binding's events, pages and set-up message.
#include <platform/store/KOVABq58IOS.h>
#include <core/lua/KOVABinding.h>

using Arg = KOVAStoreMessageReceiver::Arg;

namespace {

const KOVAStoreEvent kEvents[] = {
	{"INIT_SUCCESS", KOVABq58IOS::INIT_SUCCESS},
	{"INIT_ERROR", KOVABq58IOS::INIT_ERROR},
	{"LOGIN_SUCCESS", KOVABq58IOS::LOGIN_SUCCESS},
	{"LOGIN_ERROR", KOVABq58IOS::LOGIN_ERROR},
	{"LOGIN_EXIT", KOVABq58IOS::LOGIN_EXIT},
	{"LOGIN_OUT", KOVABq58IOS::LOGIN_OUT},
};

// Lua: KOVABq58IOS.<name>() -> nil, sending the message.
const KOVAStorePage kPages[] = {
	{"openBBSDialog", "enterAppBBS"},
	{"openFeedbackDialog", "enterFeedback"},
	{"openLoginDialog", "login"},
	{"openMemberCenterDialog", "enterPlatform"},
	{"openSwitchAccountDialog", "switchAccount"},
};

} // namespace

KOVABq58IOS::KOVABq58IOS() : KOVAStoreAccountBinding(TOTAL_EVENTS) {
	RTTI_BEGIN(KOVABq58IOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVABq58IOS::FillClassTable(KOVALuaState& state) {
	FillAccountTable(state, kEvents, _init, kPages);
}

/// Lua: KOVABq58IOS.init([appId=10010, appKey="", landscape=false, debug=false]) -> nil
int KOVABq58IOS::_init(lua_State* L) {
	KOVALuaState state(L);
	KOVAStoreListeners::Send(StaticClassName(), "init:key:landscape:debug:",
	                         {Arg::Integer(state.GetInt(1, 10010)), Arg::Text(state.GetString(2, "")),
	                          Arg::Flag(state.GetBool(3, false)), Arg::Flag(state.GetBool(4, false))});
	return 0;
}
