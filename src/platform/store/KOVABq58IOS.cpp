// KOVABq58IOS.cpp: the binding's messages and listeners.
#include <platform/store/KOVABq58IOS.h>
#include <core/lua/KOVABinding.h>

using Arg = KOVAStoreMessageReceiver::Arg;

KOVABq58IOS::KOVABq58IOS() : mListeners(TOTAL_EVENTS) {
	RTTI_BEGIN(KOVABq58IOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVABq58IOS::~KOVABq58IOS() {}

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVABq58IOS::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "INIT_SUCCESS", (uint32_t)INIT_SUCCESS);
	state.SetField(-1, "INIT_ERROR", (uint32_t)INIT_ERROR);
	state.SetField(-1, "LOGIN_SUCCESS", (uint32_t)LOGIN_SUCCESS);
	state.SetField(-1, "LOGIN_ERROR", (uint32_t)LOGIN_ERROR);
	state.SetField(-1, "LOGIN_EXIT", (uint32_t)LOGIN_EXIT);
	state.SetField(-1, "LOGIN_OUT", (uint32_t)LOGIN_OUT);
	luaL_Reg regTable[] = {
		{"init", _init},
		{"openBBSDialog", _openBBSDialog},
		{"openFeedbackDialog", _openFeedbackDialog},
		{"openLoginDialog", _openLoginDialog},
		{"openMemberCenterDialog", _openMemberCenterDialog},
		{"openSwitchAccountDialog", _openSwitchAccountDialog},
		{"setListener", _setListener},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVABq58IOS.init([appId=10010, appKey="", landscape=false, debug=false]) -> nil
int KOVABq58IOS::_init(lua_State* L) {
	KOVALuaState state(L);
	KOVAStoreListeners::Send("KOVABq58IOS", "init:key:landscape:debug:",
	                         {Arg::Integer(state.GetInt(1, 10010)), Arg::Text(state.GetString(2, "")),
	                          Arg::Flag(state.GetBool(3, false)), Arg::Flag(state.GetBool(4, false))});
	return 0;
}

/// Lua: KOVABq58IOS.openBBSDialog() -> nil
int KOVABq58IOS::_openBBSDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVABq58IOS", "enterAppBBS");
	return 0;
}

/// Lua: KOVABq58IOS.openFeedbackDialog() -> nil
int KOVABq58IOS::_openFeedbackDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVABq58IOS", "enterFeedback");
	return 0;
}

/// Lua: KOVABq58IOS.openLoginDialog() -> nil
int KOVABq58IOS::_openLoginDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVABq58IOS", "login");
	return 0;
}

/// Lua: KOVABq58IOS.openMemberCenterDialog() -> nil
int KOVABq58IOS::_openMemberCenterDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVABq58IOS", "enterPlatform");
	return 0;
}

/// Lua: KOVABq58IOS.openSwitchAccountDialog() -> nil
int KOVABq58IOS::_openSwitchAccountDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVABq58IOS", "switchAccount");
	return 0;
}

/// Lua: KOVABq58IOS.setListener([event=0], function) -> nil
int KOVABq58IOS::_setListener(lua_State* L) {
	if (KOVABq58IOS* self = KOVAGlobals::GetGlobal<KOVABq58IOS>()) self->mListeners.SetFromLua(L);
	return 0;
}
