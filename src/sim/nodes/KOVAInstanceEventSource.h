// KOVAInstanceEventSource.h: an event source whose listener table lives in the owning
// object's private table, so it lives and dies with the object's Lua side. Listeners
// receive the object as their first argument.
#pragma once
#include <sim/nodes/KOVAEventSource.h>

class KOVAInstanceEventSource : public virtual KOVAEventSource {
	KOVALuaLocal mListenerTable; ///< key of the listener table in the private table; empty until first use

	static int _setListener(lua_State* L);

protected:
	void EnsureListenerTable(KOVALuaState& state) override;
	bool LoadListenerTable(KOVALuaState& state) override;

public:
	KOVAInstanceEventSource();
	/// Leaves the private-table entry to the object's Lua side.
	~KOVAInstanceEventSource() override;

	/// FetchListener, then pushes this object's userdata when a listener was found.
	bool FetchListenerWithSelf(uint32_t eventID, KOVALuaState& state);

	/// Registers "setListener"; every per-object source class calls this from its own
	/// FillMethodTable.
	void FillMethodTable(KOVALuaState& state) override;
};
