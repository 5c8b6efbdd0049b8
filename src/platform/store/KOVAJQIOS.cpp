// KOVAJQIOS.cpp: the binding's messages and listeners.
#include <platform/store/KOVAJQIOS.h>
#include <core/lua/KOVABinding.h>

using Arg = KOVAStoreMessageReceiver::Arg;

KOVAJQIOS::KOVAJQIOS() : mListeners(TOTAL_EVENTS) {
	RTTI_BEGIN(KOVAJQIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAJQIOS::~KOVAJQIOS() {}

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVAJQIOS::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "LOGIN_SUCCESS", (uint32_t)LOGIN_SUCCESS);
	state.SetField(-1, "LOGIN_ERROR", (uint32_t)LOGIN_ERROR);
	state.SetField(-1, "LOGIN_EXIT", (uint32_t)LOGIN_EXIT);
	state.SetField(-1, "LOGIN_OUT", (uint32_t)LOGIN_OUT);
	luaL_Reg regTable[] = {
		{"init", _init},
		{"openLoginDialog", _openLoginDialog},
		{"openMemberCenterDialog", _openMemberCenterDialog},
		{"setListener", _setListener},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAJQIOS.init([appId=10010, appKey="", landscape=false, debug=false]) -> nil
int KOVAJQIOS::_init(lua_State* L) {
	KOVALuaState state(L);
	// The two flags after the key are read and not used.
	KOVAStoreListeners::Send("KOVAJQIOS", "setAppIdAndKey:key:",
	                         {Arg::Integer(state.GetInt(1, 10010)), Arg::Text(state.GetString(2, ""))});
	return 0;
}

/// Lua: KOVAJQIOS.openLoginDialog() -> nil
int KOVAJQIOS::_openLoginDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVAJQIOS", "login");
	return 0;
}

/// Lua: KOVAJQIOS.openMemberCenterDialog() -> nil
int KOVAJQIOS::_openMemberCenterDialog(lua_State*) {
	KOVAStoreListeners::Send("KOVAJQIOS", "enterPlatform");
	return 0;
}

/// Lua: KOVAJQIOS.setListener([event=0], function) -> nil
int KOVAJQIOS::_setListener(lua_State* L) {
	if (KOVAJQIOS* self = KOVAGlobals::GetGlobal<KOVAJQIOS>()) self->mListeners.SetFromLua(L);
	return 0;
}
