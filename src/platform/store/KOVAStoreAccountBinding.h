// KOVAStoreAccountBinding.h: the shape the four store account bindings share: a Lua singleton
// whose class table holds its event ids, "init", one function per page of the store's
// service (each sends one message) and "setListener". Each binding gives its events, its
// pages and its own "init".
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <platform/store/KOVAStoreListeners.h>
#include <lua.hpp>
#include <cstdint>

/// An event id as the class table names it.
struct KOVAStoreEvent {
	const char* mName;
	uint32_t mId;
};

/// A page of the store's service: Lua: TYPE.<mLuaName>() -> nil, which sends mMessage.
struct KOVAStorePage {
	const char* mLuaName;
	const char* mMessage;
};

template <typename TYPE>
class KOVAStoreAccountBinding : public KOVAGlobalClass<TYPE, KOVALuaObject> {
	KOVAStoreListeners mListeners;

	static int _openPage(lua_State* L) {
		KOVAStoreListeners::Send(TYPE::StaticClassName(), lua_tostring(L, lua_upvalueindex(1)));
		return 0;
	}

	static int _setListener(lua_State* L) {
		if (TYPE* self = KOVAGlobals::GetGlobal<TYPE>()) self->mListeners.SetFromLua(L);
		return 0;
	}

protected:
	explicit KOVAStoreAccountBinding(size_t eventCount) : mListeners(eventCount) {}

	/// Fills the class table: the events, "init", the pages and "setListener".
	template <size_t EVENTS, size_t PAGES>
	static void FillAccountTable(KOVALuaState& state, const KOVAStoreEvent (&events)[EVENTS],
	                             lua_CFunction init, const KOVAStorePage (&pages)[PAGES]) {
		for (const KOVAStoreEvent& event : events) state.SetField(-1, event.mName, event.mId);
		lua_pushcfunction(state, init);
		lua_setfield(state, -2, "init");
		for (const KOVAStorePage& page : pages) {
			lua_pushstring(state, page.mMessage);
			lua_pushcclosure(state, _openPage, 1);
			lua_setfield(state, -2, page.mLuaName);
		}
		lua_pushcfunction(state, _setListener);
		lua_setfield(state, -2, "setListener");
	}

public:
	KOVAStoreListeners& GetListeners() { return mListeners; }
};
