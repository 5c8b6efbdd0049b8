// KOVAJQIOS.cpp: the binding's events, pages and set-up message.
#include <platform/store/KOVAJQIOS.h>
#include <core/lua/KOVABinding.h>

using Arg = KOVAStoreMessageReceiver::Arg;

namespace {

const KOVAStoreEvent kJQEvents[] = {
	{"LOGIN_SUCCESS", KOVAJQIOS::LOGIN_SUCCESS},
	{"LOGIN_ERROR", KOVAJQIOS::LOGIN_ERROR},
	{"LOGIN_EXIT", KOVAJQIOS::LOGIN_EXIT},
	{"LOGIN_OUT", KOVAJQIOS::LOGIN_OUT},
};

// Lua: KOVAJQIOS.<name>() -> nil, sending the message.
const KOVAStorePage kJQPages[] = {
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

/// Lua singleton: KOVAJQIOS
/// Area: Platform
/// The account service of a phone store's kit: set-up, sign-in and the store's pages,
/// sent as messages to the host's store receiver (this desktop host has none, so they
/// are dropped) and events for a listener, which nothing raises here.
/// Constants: LOGIN_SUCCESS, LOGIN_ERROR, LOGIN_EXIT, LOGIN_OUT: event ids: sign-in ended well or with an error, the user left it, or signed out

/// Lua: KOVAJQIOS.setListener([eventID: integer = 0, listener: fun(...: any)]) -> nil
/// Sets the function called for an event id; nil clears it, an unknown id is ignored.
/// Param: eventID: one of the class's event ids; absent means 0, an unknown id is ignored
/// Param: listener: the function called for the event; absent or nil clears it

/// Lua: KOVAJQIOS.openLoginDialog() -> nil
/// Opens the store's sign-in page; the outcome is a LOGIN_ event.

/// Lua: KOVAJQIOS.openMemberCenterDialog() -> nil
/// Opens the store's account page.

void KOVAJQIOS::FillClassTable(KOVALuaState& state) {
	FillAccountTable(state, kJQEvents, _init, kJQPages);
}

/// Lua: KOVAJQIOS.init([appId: integer = 10010, appKey: string = "", landscape: boolean = false, debug: boolean = false]) -> nil
/// Sends the store kit's set-up message with the game's id and key (the two flags are read
/// and not used).
/// Param: appId: the game's id in the store; absent means 10010
/// Param: appKey: the game's key in the store; absent means ""
/// Param: landscape: read but not sent to the store kit, so it changes nothing
/// Param: debug: read but not sent to the store kit, so it changes nothing
int KOVAJQIOS::_init(lua_State* L) {
	KOVALuaState state(L);
	// The two flags after the key are read and not used.
	KOVAStoreListeners::Send(StaticClassName(), "setAppIdAndKey:key:",
	                         {Arg::Integer(state.GetInt(1, 10010)), Arg::Text(state.GetString(2, ""))});
	return 0;
}
