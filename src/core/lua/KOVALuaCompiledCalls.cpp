// KOVALuaCompiledCalls.cpp: making the compiled calls of a state (compiled_calls.lua, run once
// per state with the ffi module) and keeping its interface tables switched with the JIT.
#include <core/lua/KOVALuaCompiledCalls.h>
#include "luabc/compiled_calls.h"

namespace {

/// Its address keys the state's compiled-calls module in the registry (false where there is
/// none).
char sCompiledCallsKey;

/// Pushes _LOADED[name] (nil when absent).
void PushLoadedLibrary(lua_State* L, const char* name) {
	lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, name);
		lua_remove(L, -2);
	} else {
		lua_pop(L, 1);
		lua_pushnil(L);
	}
}

/// Whether the whole JIT is on: jit.status() of the library itself (never a script's global).
bool WholeJitIsOn(lua_State* L) {
	PushLoadedLibrary(L, "jit");
	bool on = false;
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "status");
		if (lua_iscfunction(L, -1) && lua_pcall(L, 0, 1, 0) == 0) {
			on = lua_toboolean(L, -1) != 0;
		}
		lua_pop(L, 1);
	}
	lua_pop(L, 1);
	return on;
}

/// Pushes the ffi module, loading it from its preloaded opener on first use (as require does,
/// so that a script's require later finds the same module), or nil.
void PushFFILibrary(lua_State* L) {
	PushLoadedLibrary(L, "ffi");
	if (!lua_isnil(L, -1)) return;
	lua_pop(L, 1);
	lua_getfield(L, LUA_REGISTRYINDEX, "_PRELOAD");
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "ffi");
		lua_remove(L, -2);
		if (lua_iscfunction(L, -1)) {
			lua_pushliteral(L, "ffi");
			if (lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1)) return;
		}
	}
	lua_pop(L, 1);
	lua_pushnil(L);
}

/// Pushes the state's module (the table compiled_calls.lua returns), made on first use, or
/// false where the compiled calls cannot run here.
void PushCompiledCalls(lua_State* L) {
	lua_pushlightuserdata(L, &sCompiledCallsKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (!lua_isnil(L, -1)) return;
	lua_pop(L, 1);
	bool made = false;
	if (KOVALuaArgs::RowOffset() >= 0) {
		PushFFILibrary(L);
		if (lua_istable(L, -1) &&
		    luaL_loadbuffer(L, reinterpret_cast<const char*>(luaJIT_BC_compiled_calls), luaJIT_BC_compiled_calls_SIZE,
		                    "@compiled_calls.lua") == 0) {
			lua_insert(L, -2);
			made = lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1);
		}
		if (!made) lua_pop(L, 1);
	}
	if (made) {
		lua_getfield(L, -1, "switch");
		lua_pushboolean(L, WholeJitIsOn(L));
		lua_call(L, 1, 0);
	} else {
		lua_pushboolean(L, 0);
	}
	lua_pushlightuserdata(L, &sCompiledCallsKey);
	lua_pushvalue(L, -2);
	lua_rawset(L, LUA_REGISTRYINDEX);
}

/// jit.on and jit.off as the runtime installs them: the original (upvalue 1), then the
/// interface tables switched to what the JIT's state asks for.
int CompiledCallsJitHook(lua_State* L) {
	const int n = lua_gettop(L);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, n, LUA_MULTRET);
	const int results = lua_gettop(L);
	lua_pushlightuserdata(L, &sCompiledCallsKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "switch");
		lua_pushboolean(L, WholeJitIsOn(L));
		lua_call(L, 1, 0);
	}
	lua_settop(L, results);
	return results;
}

} // namespace

void KOVALuaCompiledCalls::Install(KOVALuaState& state, const KOVACompiledMethod* methods, size_t count) {
	lua_State* L = state;
	const int table = lua_gettop(L);
	PushCompiledCalls(L);
	if (!lua_istable(L, -1)) {
		lua_settop(L, table);
		return;
	}
	const int module = lua_gettop(L);
	for (size_t i = 0; i < count; ++i) {
		const KOVACompiledMethod& method = methods[i];
		lua_getfield(L, module, "method");
		lua_pushstring(L, method.mName);
		lua_pushstring(L, method.mShape);
		lua_pushstring(L, method.mSignature);
		lua_pushlightuserdata(L, method.mEntry);
		lua_getfield(L, table, method.mName);
		for (double value : method.mDefaults) lua_pushnumber(L, value);
		lua_call(L, 9, 1);
		lua_setfield(L, table, method.mName);
	}
	lua_getfield(L, module, "track");
	lua_pushvalue(L, table);
	lua_call(L, 1, 0);
	lua_settop(L, table);
}

void KOVALuaCompiledCalls::Track(KOVALuaState& state, int idx) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	lua_pushlightuserdata(L, &sCompiledCallsKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "track");
		lua_pushvalue(L, idx);
		lua_call(L, 1, 0);
	}
	lua_pop(L, 1);
}

void KOVALuaCompiledCalls::PrepareState(KOVALuaState& state) {
	lua_State* L = state;
	const int top = lua_gettop(L);
	PushLoadedLibrary(L, "jit");
	if (lua_istable(L, -1)) {
		for (const char* name : {"on", "off"}) {
			lua_getfield(L, top + 1, name);
			if (lua_iscfunction(L, -1)) {
				lua_pushcclosure(L, CompiledCallsJitHook, 1);
				lua_setfield(L, top + 1, name);
			} else {
				lua_pop(L, 1);
			}
		}
	}
	lua_settop(L, top);
}

bool KOVALuaCompiledCalls::AreOn(KOVALuaState& state) {
	lua_State* L = state;
	const int top = lua_gettop(L);
	PushCompiledCalls(L);
	bool on = false;
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "on");
		lua_call(L, 0, 1);
		on = lua_toboolean(L, -1) != 0;
	}
	lua_settop(L, top);
	return on;
}
