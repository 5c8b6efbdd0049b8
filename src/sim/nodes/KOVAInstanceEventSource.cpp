// KOVAInstanceEventSource.cpp: the listener table as a local of the object's private table.
#include <sim/nodes/KOVAInstanceEventSource.h>
#include <core/lua/KOVABinding.h>

KOVAInstanceEventSource::KOVAInstanceEventSource() {
	RTTI_BEGIN(KOVAInstanceEventSource)
		RTTI_EXTEND(KOVAEventSource)
	RTTI_END
}

KOVAInstanceEventSource::~KOVAInstanceEventSource() {}

void KOVAInstanceEventSource::EnsureListenerTable(KOVALuaState& state) {
	if (!mListenerTable.IsEmpty()) {
		// The private table may have been replaced since (a new binding): check it is there.
		if (LoadListenerTable(state)) {
			lua_pop(state, 1);
			return;
		}
	}
	lua_newtable(state);
	SetLocalValue(state, -1, mListenerTable);
	lua_pop(state, 1);
}

bool KOVAInstanceEventSource::LoadListenerTable(KOVALuaState& state) {
	if (mListenerTable.IsEmpty()) return false;
	int top = lua_gettop(state);
	PushLocalValue(state, mListenerTable);
	if (lua_gettop(state) == top + 1 && lua_istable(state, -1)) return true;
	lua_settop(state, top);
	return false;
}

bool KOVAInstanceEventSource::FetchListenerWithSelf(uint32_t eventID, KOVALuaState& state) {
	if (!FetchListener(eventID, state)) return false;
	PushBoundUserdata(state);
	return true;
}

/// Lua type: KOVAInstanceEventSource
/// Area: Simulation
/// The base of objects that raise events to a listener of their own (actions, timers, sensors, layers, text boxes): each object keeps one function per event id.
/// Made by: the new() of a published subclass (KOVAAction.new(), KOVATimer.new(), ...)
void KOVAInstanceEventSource::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"setListener", _setListener},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: object:setListener(eventID: integer, [listener: fun(...: any)]) -> nil
/// Sets the function called when this object raises the event (the class's EVENT_ constants); nil removes it. The listener's arguments are given with each event.
/// Param: eventID: the event, one of the object's class's EVENT_ constants
/// Param: listener: the function called with the event's arguments; nil or absent removes the listener
int KOVAInstanceEventSource::_setListener(lua_State* L) {
	KOVA_LUA_SETUP(KOVAInstanceEventSource, "UN")
	self->StoreListener(state, 2);
	return 0;
}
