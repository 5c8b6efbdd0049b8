// KOVAHalmoIOS.cpp: the binding's messages and listeners.
#include <platform/store/KOVAHalmoIOS.h>
#include <core/lua/KOVABinding.h>

using Arg = KOVAStoreMessageReceiver::Arg;

KOVAHalmoIOS::KOVAHalmoIOS() : mListeners(TOTAL_EVENTS) {
	RTTI_BEGIN(KOVAHalmoIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAHalmoIOS::~KOVAHalmoIOS() {}

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVAHalmoIOS::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "INIT_SUCCESS", (uint32_t)INIT_SUCCESS);
	state.SetField(-1, "INIT_ERROR", (uint32_t)INIT_ERROR);
	state.SetField(-1, "LOGIN_SUCCESS", (uint32_t)LOGIN_SUCCESS);
	state.SetField(-1, "LOGIN_ERROR", (uint32_t)LOGIN_ERROR);
	state.SetField(-1, "LOGIN_EXIT", (uint32_t)LOGIN_EXIT);
	state.SetField(-1, "LOGIN_OUT", (uint32_t)LOGIN_OUT);
	luaL_Reg regTable[] = {
		{"init", _init},
		{"openBBSDialog", _openBBSDialog},
		{"openLoginDialog", _openLoginDialog},
		{"openMemberCenterDialog", _openMemberCenterDialog},
		{"openSwitchAccountDialog", _openSwitchAccountDialog},
		{"setListener", _setListener},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAHalmoIOS.init() -> nil
int KOVAHalmoIOS::_init(lua_State* L) {
	// This store needs no set-up message.
	(void)L;
	return 0;
}

/// Lua: KOVAHalmoIOS.openBBSDialog() -> nil
int KOVAHalmoIOS::_openBBSDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVAHalmoIOS", "enterBBS");
	return 0;
}

/// Lua: KOVAHalmoIOS.openLoginDialog() -> nil
int KOVAHalmoIOS::_openLoginDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVAHalmoIOS", "login");
	return 0;
}

/// Lua: KOVAHalmoIOS.openMemberCenterDialog() -> nil
int KOVAHalmoIOS::_openMemberCenterDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVAHalmoIOS", "enterUserCenter");
	return 0;
}

/// Lua: KOVAHalmoIOS.openSwitchAccountDialog() -> nil
int KOVAHalmoIOS::_openSwitchAccountDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVAHalmoIOS", "switchAccount");
	return 0;
}

/// Lua: KOVAHalmoIOS.setListener([event=0], function) -> nil
int KOVAHalmoIOS::_setListener(lua_State* L) {
	if (KOVAHalmoIOS* self = KOVAGlobals::GetGlobal<KOVAHalmoIOS>()) self->mListeners.SetFromLua(L);
	return 0;
}
