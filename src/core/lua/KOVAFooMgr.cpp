// KOVAFooMgr.cpp: the sample singleton class and its Lua binding.
#include <core/lua/KOVAFooMgr.h>
#include <cstdio>

KOVAFooMgr::KOVAFooMgr() {
	RTTI_BEGIN(KOVAFooMgr)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAFooMgr::~KOVAFooMgr() {}

/// Lua singleton: KOVAFooMgr
/// Area: Core
/// The sample singleton: shows how a singleton publishes a function.
void KOVAFooMgr::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"singletonHello", _singletonHello},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: KOVAFooMgr.singletonHello() -> nil
/// Writes "KOVAFooMgr singleton foo!" and a newline to standard output.
int KOVAFooMgr::_singletonHello(lua_State* L) {
	puts("KOVAFooMgr singleton foo!");
	fflush(stdout);
	return 0;
}
