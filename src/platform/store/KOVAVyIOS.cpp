// KOVAVyIOS.cpp: the binding's messages and listeners.
#include <platform/store/KOVAVyIOS.h>
#include <core/lua/KOVABinding.h>

using Arg = KOVAStoreMessageReceiver::Arg;

KOVAVyIOS::KOVAVyIOS() : mListeners(TOTAL_EVENTS) {
	RTTI_BEGIN(KOVAVyIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAVyIOS::~KOVAVyIOS() {}

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVAVyIOS::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "INIT_SUCCESS", (uint32_t)INIT_SUCCESS);
	state.SetField(-1, "INIT_ERROR", (uint32_t)INIT_ERROR);
	state.SetField(-1, "LOGIN_SUCCESS", (uint32_t)LOGIN_SUCCESS);
	state.SetField(-1, "LOGIN_ERROR", (uint32_t)LOGIN_ERROR);
	state.SetField(-1, "LOGIN_EXIT", (uint32_t)LOGIN_EXIT);
	state.SetField(-1, "LOGIN_OUT", (uint32_t)LOGIN_OUT);
	state.SetField(-1, "USERCENTER_SUCCESS", (uint32_t)USERCENTER_SUCCESS);
	state.SetField(-1, "USERCENTER_ERROR", (uint32_t)USERCENTER_ERROR);
	luaL_Reg regTable[] = {
		{"init", _init},
		{"openLoginDialog", _openLoginDialog},
		{"openMemberCenterDialog", _openMemberCenterDialog},
		{"setListener", _setListener},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAVyIOS.init([id=0, gameId=0, serverId=0, debug=false]) -> nil
int KOVAVyIOS::_init(lua_State* L) {
	KOVALuaState state(L);
	KOVAStoreListeners::Send("KOVAVyIOS", "init:gameIdInt:serverIdInt:debugModeBool:",
	                         {Arg::Integer(state.GetInt(1, 0)), Arg::Integer(state.GetInt(2, 0)),
	                          Arg::Integer(state.GetInt(3, 0)), Arg::Flag(state.GetBool(4, false))});
	return 0;
}

/// Lua: KOVAVyIOS.openLoginDialog() -> nil
int KOVAVyIOS::_openLoginDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVAVyIOS", "login");
	return 0;
}

/// Lua: KOVAVyIOS.openMemberCenterDialog() -> nil
int KOVAVyIOS::_openMemberCenterDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVAVyIOS", "onUserCenter");
	return 0;
}

/// Lua: KOVAVyIOS.setListener([event=0], function) -> nil
int KOVAVyIOS::_setListener(lua_State* L) {
	if (KOVAVyIOS* self = KOVAGlobals::GetGlobal<KOVAVyIOS>()) self->mListeners.SetFromLua(L);
	return 0;
}
