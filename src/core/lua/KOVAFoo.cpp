// KOVAFoo.cpp: the sample factory class and its Lua binding.
#include <core/lua/KOVAFoo.h>
#include <core/lua/KOVABinding.h>
#include <cstdio>

KOVAFoo::KOVAFoo() {
	RTTI_BEGIN(KOVAFoo)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAFoo::~KOVAFoo() {}

/// Lua class: KOVAFoo
/// Area: Core
/// The sample class: shows how a class publishes a class function and a method; each
/// writes a line to standard output.
/// Made by: KOVAFoo.new()
void KOVAFoo::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"classHello", _classHello},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVAFoo::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"instanceHello", _instanceHello},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: KOVAFoo.classHello() -> nil
/// Writes "KOVAFoo class foo!" and a newline to standard output.
int KOVAFoo::_classHello(lua_State* L) {
	puts("KOVAFoo class foo!");
	fflush(stdout);
	return 0;
}

/// Lua: foo:instanceHello() -> nil
/// Writes "KOVAFoo instance foo!" and a newline to standard output.
int KOVAFoo::_instanceHello(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFoo, "U")
	(void)self;
	puts("KOVAFoo instance foo!");
	fflush(stdout);
	return 0;
}
