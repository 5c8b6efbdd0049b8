// KOVAGlobalEventSource.h: the event source of a singleton: its listener table is held by a
// strong reference for the singleton's lifetime. Singleton classes publish setListener as
// a class function with _setListener<TYPE>.
#pragma once
#include <sim/nodes/KOVAEventSource.h>
#include <core/registry/KOVAGlobals.h>

class KOVAGlobalEventSource : public virtual KOVAEventSource {
	KOVALuaRef mListenerTable; ///< strong; empty until first use

protected:
	void EnsureListenerTable(KOVALuaState& state) override;
	bool LoadListenerTable(KOVALuaState& state) override;

public:
	KOVAGlobalEventSource();
	/// Releases the listener table.
	~KOVAGlobalEventSource() override;

	/// The event id is argument 1 when that is a number, else argument 2 (so both the dot
	/// and the colon form work); the listener is the argument after it.
	template <typename TYPE>
	static int _setListener(lua_State* L) {
		KOVALuaState state(L);
		int idx = lua_type(L, 1) == LUA_TNUMBER ? 1 : 2;
		if (lua_type(L, idx) != LUA_TNUMBER) return 0;
		TYPE* singleton = KOVAGlobals::GetGlobal<TYPE>();
		if (!singleton) return 0;
		static_cast<KOVAGlobalEventSource*>(singleton)->StoreListener(state, idx);
		return 0;
	}
};
