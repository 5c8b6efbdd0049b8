// KOVAFooMgr.h: the smallest complete Lua singleton class: one class function writing a
// fixed line. A reference for writing singletons; no engine code uses it.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>

class KOVAFooMgr : public KOVAGlobalClass<KOVAFooMgr, KOVALuaObject> {
	static int _singletonHello(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAFooMgr)

	KOVAFooMgr();
	~KOVAFooMgr() override;
	void FillClassTable(KOVALuaState& state) override;
};
