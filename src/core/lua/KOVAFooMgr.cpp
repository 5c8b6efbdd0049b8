// KOVAFooMgr.cpp: the sample singleton class and its Lua binding.
#include <core/lua/KOVAFooMgr.h>
#include <cstdio>

KOVAFooMgr::KOVAFooMgr() {
	RTTI_BEGIN(KOVAFooMgr)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAFooMgr::~KOVAFooMgr() {}

void KOVAFooMgr::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"singletonHello", _singletonHello},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: KOVAFooMgr.singletonHello() -> nil   (writes "KOVAFooMgr singleton foo!")
int KOVAFooMgr::_singletonHello(lua_State* L) {
	puts("KOVAFooMgr singleton foo!");
	fflush(stdout);
	return 0;
}
