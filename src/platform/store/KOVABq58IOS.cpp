// KOVABq58IOS.cpp: the binding's events, pages and set-up message.
#include <platform/store/KOVABq58IOS.h>
#include <core/lua/KOVABinding.h>

using Arg = KOVAStoreMessageReceiver::Arg;

namespace {

const KOVAStoreEvent kBq58Events[] = {
	{"INIT_SUCCESS", KOVABq58IOS::INIT_SUCCESS},
	{"INIT_ERROR", KOVABq58IOS::INIT_ERROR},
	{"LOGIN_SUCCESS", KOVABq58IOS::LOGIN_SUCCESS},
	{"LOGIN_ERROR", KOVABq58IOS::LOGIN_ERROR},
	{"LOGIN_EXIT", KOVABq58IOS::LOGIN_EXIT},
	{"LOGIN_OUT", KOVABq58IOS::LOGIN_OUT},
};

// Lua: KOVABq58IOS.<name>() -> nil, sending the message.
const KOVAStorePage kBq58Pages[] = {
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

/// Lua singleton: KOVABq58IOS
/// Area: Platform
/// The account service of a phone store's kit: set-up, sign-in and the store's pages,
/// sent as messages to the host's store receiver (this desktop host has none, so they
/// are dropped) and events for a listener, which nothing raises here.
/// Constants: INIT_SUCCESS, INIT_ERROR: event ids: set-up ended (init)
/// Constants: LOGIN_SUCCESS, LOGIN_ERROR, LOGIN_EXIT, LOGIN_OUT: event ids: sign-in ended well or with an error, the user left it, or signed out

/// Lua: KOVABq58IOS.setListener([eventID: integer = 0, listener: fun(...: any)]) -> nil
/// Sets the function called for an event id; nil clears it, an unknown id is ignored.
/// Param: eventID: one of the class's event ids; absent means 0, an unknown id is ignored
/// Param: listener: the function called for the event; absent or nil clears it

/// Lua: KOVABq58IOS.openBBSDialog() -> nil
/// Opens the store's forum page.

/// Lua: KOVABq58IOS.openFeedbackDialog() -> nil
/// Opens the store's feedback page.

/// Lua: KOVABq58IOS.openLoginDialog() -> nil
/// Opens the store's sign-in page; the outcome is a LOGIN_ event.

/// Lua: KOVABq58IOS.openMemberCenterDialog() -> nil
/// Opens the store's account page.

/// Lua: KOVABq58IOS.openSwitchAccountDialog() -> nil
/// Opens the store's page for changing accounts.

void KOVABq58IOS::FillClassTable(KOVALuaState& state) {
	FillAccountTable(state, kBq58Events, _init, kBq58Pages);
}

/// Lua: KOVABq58IOS.init([appId: integer = 10010, appKey: string = "", landscape: boolean = false, debug: boolean = false]) -> nil
/// Sends the store kit's set-up message with the game's id and key.
/// Param: appId: the game's id in the store; absent means 10010
/// Param: appKey: the game's key in the store; absent means ""
/// Param: landscape: true when the store's pages show in landscape; absent means false
/// Param: debug: true asks the store kit for its test mode; absent means false
int KOVABq58IOS::_init(lua_State* L) {
	KOVALuaState state(L);
	KOVAStoreListeners::Send(StaticClassName(), "init:key:landscape:debug:",
	                         {Arg::Integer(state.GetInt(1, 10010)), Arg::Text(state.GetString(2, "")),
	                          Arg::Flag(state.GetBool(3, false)), Arg::Flag(state.GetBool(4, false))});
	return 0;
}
