// KOVALuaRuntime.h: the context's owner of the Lua state. Native code calls into Lua
// through its main state and protected calls.
#pragma once
#include <core/KOVAObjectBase.h>
#include <cstdint>

struct lua_State;

class KOVALuaRuntime : public virtual KOVAObjectBase {
	lua_State* mMainState = nullptr;
	uint32_t mErrorCount = 0;

public:
	KOVALuaRuntime();
	~KOVALuaRuntime() override;
	const char* GetClassName() const override { return "KOVALuaRuntime"; }

	/// Opens the Lua state with the standard libraries (once).
	void CreateState();
	lua_State* GetMainState() const { return mMainState; }

	/// Calls the function below nargs arguments under a protected call with the traceback
	/// handler; a failure is reported to standard output and counted. Returns the Lua status.
	int ProtectedCall(lua_State* L, int nargs, int nresults);
	/// Records a Lua error reported by the traceback handler.
	void CountError() { ++mErrorCount; }
	uint32_t GetErrorCount() const { return mErrorCount; }
};
