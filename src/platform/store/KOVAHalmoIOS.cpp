// KOVAHalmoIOS.cpp: the binding's events, pages and set-up message.
#include <platform/store/KOVAHalmoIOS.h>
#include <core/lua/KOVABinding.h>

namespace {

const KOVAStoreEvent kEvents[] = {
	{"INIT_SUCCESS", KOVAHalmoIOS::INIT_SUCCESS},
	{"INIT_ERROR", KOVAHalmoIOS::INIT_ERROR},
	{"LOGIN_SUCCESS", KOVAHalmoIOS::LOGIN_SUCCESS},
	{"LOGIN_ERROR", KOVAHalmoIOS::LOGIN_ERROR},
	{"LOGIN_EXIT", KOVAHalmoIOS::LOGIN_EXIT},
	{"LOGIN_OUT", KOVAHalmoIOS::LOGIN_OUT},
};

// Lua: KOVAHalmoIOS.<name>() -> nil, sending the message.
const KOVAStorePage kPages[] = {
	{"openBBSDialog", "enterBBS"},
	{"openLoginDialog", "login"},
	{"openMemberCenterDialog", "enterUserCenter"},
	{"openSwitchAccountDialog", "switchAccount"},
};

} // namespace

KOVAHalmoIOS::KOVAHalmoIOS() : KOVAStoreAccountBinding(TOTAL_EVENTS) {
	RTTI_BEGIN(KOVAHalmoIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVAHalmoIOS::FillClassTable(KOVALuaState& state) {
	FillAccountTable(state, kEvents, _init, kPages);
}

/// Lua: KOVAHalmoIOS.init() -> nil
int KOVAHalmoIOS::_init(lua_State* L) {
	// This store needs no set-up message.
	(void)L;
	return 0;
}
