// KOVAFoo.h: the smallest complete creatable Lua class: one class function and one method,
// each writing a fixed line. A reference for writing Lua classes; no engine code uses it.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>

class KOVAFoo : public virtual KOVALuaObject {
	static int _classHello(lua_State* L);
	static int _instanceHello(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAFoo)

	KOVAFoo();
	~KOVAFoo() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
