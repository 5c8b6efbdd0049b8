// KOVALuaRuntime.cpp: Lua state ownership and the protected call with a traceback.
#include <core/KOVALuaRuntime.h>
#include <core/KOVAGlobals.h>
#include <cstdio>
#include <lua.hpp>

namespace {

// Message handler: prints the error and its stack trace, counts it, passes the message on.
int TracebackHandler(lua_State* L) {
	const char* msg = lua_tostring(L, 1);
	luaL_traceback(L, L, msg ? msg : "(error object is not a string)", 1);
	printf("%s\n", lua_tostring(L, -1));
	fflush(stdout);
	lua_pop(L, 1);
	if (KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>()) runtime->CountError();
	return 1;
}

} // namespace

KOVALuaRuntime::KOVALuaRuntime() {
	RTTI_BEGIN(KOVALuaRuntime)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

KOVALuaRuntime::~KOVALuaRuntime() {
	if (mMainState) lua_close(mMainState);
	mMainState = nullptr;
}

void KOVALuaRuntime::CreateState() {
	if (mMainState) return;
	mMainState = luaL_newstate();
	luaL_openlibs(mMainState);
}

int KOVALuaRuntime::ProtectedCall(lua_State* L, int nargs, int nresults) {
	int base = lua_gettop(L) - nargs;
	lua_pushcfunction(L, TracebackHandler);
	lua_insert(L, base);
	int status = lua_pcall(L, nargs, nresults, base);
	lua_remove(L, base);
	if (status != 0) lua_pop(L, 1);
	return status;
}
