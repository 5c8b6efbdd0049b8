// KOVAVyIOS.cpp: the binding's events, pages and set-up message.
#include <platform/store/KOVAVyIOS.h>
#include <core/lua/KOVABinding.h>

using Arg = KOVAStoreMessageReceiver::Arg;

namespace {

const KOVAStoreEvent kVyEvents[] = {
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
const KOVAStorePage kVyPages[] = {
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

/// Lua singleton: KOVAVyIOS
/// Area: Platform
/// The account service of a phone store's kit: set-up, sign-in and the store's pages,
/// sent as messages to the host's store receiver (this desktop host has none, so they
/// are dropped) and events for a listener, which nothing raises here.
/// Constants: INIT_SUCCESS, INIT_ERROR: event ids: set-up ended (init)
/// Constants: LOGIN_SUCCESS, LOGIN_ERROR, LOGIN_EXIT, LOGIN_OUT: event ids: sign-in ended well or with an error, the user left it, or signed out
/// Constants: USERCENTER_SUCCESS, USERCENTER_ERROR: event ids: the account page ended well or with an error

/// Lua: KOVAVyIOS.setListener([eventID: integer = 0, listener: fun(...: any)]) -> nil
/// Sets the function called for an event id; nil clears it, an unknown id is ignored.
/// Param: eventID: one of the class's event ids; absent means 0, an unknown id is ignored
/// Param: listener: the function called for the event; absent or nil clears it

/// Lua: KOVAVyIOS.openLoginDialog() -> nil
/// Opens the store's sign-in page; the outcome is a LOGIN_ event.

/// Lua: KOVAVyIOS.openMemberCenterDialog() -> nil
/// Opens the store's account page.

void KOVAVyIOS::FillClassTable(KOVALuaState& state) {
	FillAccountTable(state, kVyEvents, _init, kVyPages);
}

/// Lua: KOVAVyIOS.init([id: integer = 0, gameId: integer = 0, serverId: integer = 0, debug: boolean = false]) -> nil
/// Sends the store kit's set-up message with the game's ids.
/// Param: id: the game's app id in the store; absent means 0
/// Param: gameId: the game's id in the store; absent means 0
/// Param: serverId: the game server's id in the store; absent means 0
/// Param: debug: true asks the store kit for its test mode; absent means false
int KOVAVyIOS::_init(lua_State* L) {
	KOVALuaState state(L);
	KOVAStoreListeners::Send(StaticClassName(), "init:gameIdInt:serverIdInt:debugModeBool:",
	                         {Arg::Integer(state.GetInt(1, 0)), Arg::Integer(state.GetInt(2, 0)),
	                          Arg::Integer(state.GetInt(3, 0)), Arg::Flag(state.GetBool(4, false))});
	return 0;
}
