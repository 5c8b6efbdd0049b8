// KOVAHalmoIOS.cpp: the binding's events, pages and set-up message.
#include <platform/store/KOVAHalmoIOS.h>
#include <core/lua/KOVABinding.h>

namespace {

const KOVAStoreEvent kHalmoEvents[] = {
	{"INIT_SUCCESS", KOVAHalmoIOS::INIT_SUCCESS},
	{"INIT_ERROR", KOVAHalmoIOS::INIT_ERROR},
	{"LOGIN_SUCCESS", KOVAHalmoIOS::LOGIN_SUCCESS},
	{"LOGIN_ERROR", KOVAHalmoIOS::LOGIN_ERROR},
	{"LOGIN_EXIT", KOVAHalmoIOS::LOGIN_EXIT},
	{"LOGIN_OUT", KOVAHalmoIOS::LOGIN_OUT},
};

// Lua: KOVAHalmoIOS.<name>() -> nil, sending the message.
const KOVAStorePage kHalmoPages[] = {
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

/// Lua singleton: KOVAHalmoIOS
/// Area: Platform
/// The account service of a phone store's kit: set-up, sign-in and the store's pages,
/// sent as messages to the host's store receiver (this desktop host has none, so they
/// are dropped) and events for a listener, which nothing raises here.
/// Constants: INIT_SUCCESS, INIT_ERROR: event ids: set-up ended (init)
/// Constants: LOGIN_SUCCESS, LOGIN_ERROR, LOGIN_EXIT, LOGIN_OUT: event ids: sign-in ended well or with an error, the user left it, or signed out

/// Lua: KOVAHalmoIOS.setListener([eventID: integer = 0, listener: fun(...: any)]) -> nil
/// Sets the function called for an event id; nil clears it, an unknown id is ignored.
/// Param: eventID: one of the class's event ids; absent means 0, an unknown id is ignored
/// Param: listener: the function called for the event; absent or nil clears it

/// Lua: KOVAHalmoIOS.openBBSDialog() -> nil
/// Opens the store's forum page.

/// Lua: KOVAHalmoIOS.openLoginDialog() -> nil
/// Opens the store's sign-in page; the outcome is a LOGIN_ event.

/// Lua: KOVAHalmoIOS.openMemberCenterDialog() -> nil
/// Opens the store's account page.

/// Lua: KOVAHalmoIOS.openSwitchAccountDialog() -> nil
/// Opens the store's page for changing accounts.

void KOVAHalmoIOS::FillClassTable(KOVALuaState& state) {
	FillAccountTable(state, kHalmoEvents, _init, kHalmoPages);
}

/// Lua: KOVAHalmoIOS.init() -> nil
/// Does nothing: this store's kit needs no set-up message.
int KOVAHalmoIOS::_init(lua_State* L) {
	// This store needs no set-up message.
	(void)L;
	return 0;
}
