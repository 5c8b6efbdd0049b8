// KOVAEventSource.h: lets native code call Lua listeners by a small integer event id.
// Scripts store one function per id with setListener; raisers fetch it and make a
// protected call. Per-object sources keep the listener table in the object's private
// table (KOVAInstanceEventSource); singletons hold it by reference (KOVAGlobalEventSource).
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <cstdint>

class KOVAEventSource : public virtual KOVALuaObject {
protected:
	/// Makes the listener table when there is none.
	virtual void EnsureListenerTable(KOVALuaState& state) = 0;
	/// Pushes the listener table; false, with nothing pushed, when there is none.
	virtual bool LoadListenerTable(KOVALuaState& state) = 0;

public:
	KOVAEventSource();
	~KOVAEventSource() override;

	/// Pushes the listener of eventID and returns true when it is a function; otherwise the
	/// stack is left as it was and the result is false (not delivered, nothing logged).
	bool FetchListener(uint32_t eventID, KOVALuaState& state);
	/// listeners[value at idx] = value at idx + 1 (any value; nil removes the listener).
	void StoreListener(KOVALuaState& state, int idx);
};
