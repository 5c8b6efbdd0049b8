// KOVAEnvironment.cpp: environment values in the class table and the value-changed event.
#include <platform/KOVAEnvironment.h>
#include <core/lua/KOVABinding.h>
#include <core/strings/USDeviceId.h>

KOVAEnvironment::KOVAEnvironment() {
	RTTI_BEGIN(KOVAEnvironment)
		RTTI_EXTEND(KOVAGlobalEventSource)
	RTTI_END
}

KOVAEnvironment::~KOVAEnvironment() {}

void KOVAEnvironment::LinkRTTI(KOVAEnvironment* environment) {
	if (!environment) return;
	RTTIBase* base = static_cast<RTTIBase*>(environment);
	RTTIRecord& record = RTTIRecord::Get<KOVAEnvironment>();
	base->mRecord = &record;
	base->mSelf = static_cast<void*>(environment);
	record.AddLink<KOVAEnvironment, KOVAGlobalEventSource>();
	record.SealLinks();
}

void KOVAEnvironment::SetValueFromStack(KOVALuaState& state) {
	lua_State* L = state;
	if (state.Top() < 2) return;
	PushClassTable(state);
	if (lua_istable(L, -1)) {
		lua_pushvalue(L, -3);
		lua_pushvalue(L, -3);
		lua_rawset(L, -3);
	}
	lua_pop(L, 1);
	if (FetchListener(EVENT_VALUE_CHANGED, state)) {
		lua_pushvalue(L, -3);
		lua_pushvalue(L, -3);
		state.ProtectedCall(2, 0);
	}
}

void KOVAEnvironment::SetValue(const char* key, const char* value) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	state.PushString(key);
	state.PushString(value);
	SetValueFromStack(state);
}

void KOVAEnvironment::SetValue(const char* key, bool value) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	state.PushString(key);
	state.PushBool(value);
	SetValueFromStack(state);
}

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVAEnvironment::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "EVENT_VALUE_CHANGED", (uint32_t)EVENT_VALUE_CHANGED);
	state.SetField(-1, "CONNECTION_TYPE_NONE", (uint32_t)CONNECTION_TYPE_NONE);
	state.SetField(-1, "CONNECTION_TYPE_WIFI", (uint32_t)CONNECTION_TYPE_WIFI);
	state.SetField(-1, "CONNECTION_TYPE_WWAN", (uint32_t)CONNECTION_TYPE_WWAN);
	state.SetField(-1, "OS_BRAND_ANDROID", (uint32_t)OS_BRAND_ANDROID);
	state.SetField(-1, "OS_BRAND_IOS", (uint32_t)OS_BRAND_IOS);
	state.SetField(-1, "OS_BRAND_OSX", (uint32_t)OS_BRAND_OSX);
	state.SetField(-1, "OS_BRAND_LINUX", (uint32_t)OS_BRAND_LINUX);
	state.SetField(-1, "OS_BRAND_WINDOWS", (uint32_t)OS_BRAND_WINDOWS);
	state.SetField(-1, "OS_BRAND_UNAVAILABLE", (uint32_t)OS_BRAND_UNAVAILABLE);
	luaL_Reg regTable[] = {
		{"generateGUID", _generateGUID},
		{"getMACAddress", _getMACAddress},
		{"setListener", &KOVAGlobalEventSource::_setListener<KOVAEnvironment>},
		{"setValue", _setValue},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAEnvironment.generateGUID() -> string
int KOVAEnvironment::_generateGUID(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(MakeRandomGuid());
	return 1;
}

/// Lua: KOVAEnvironment.getMACAddress() -> string
int KOVAEnvironment::_getMACAddress(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(ReadMacAddress());
	return 1;
}

/// Lua: KOVAEnvironment.setValue(key, value) -> nil
int KOVAEnvironment::_setValue(lua_State* L) {
	KOVALuaState state(L);
	if (lua_type(L, 1) != LUA_TSTRING) return 0;
	KOVAEnvironment* env = KOVAGlobals::GetGlobal<KOVAEnvironment>();
	if (!env) return 0;
	KOVALuaStackGuard guard(L, 0);
	int top = lua_gettop(L);
	lua_pushvalue(L, 1);
	if (top >= 2) lua_pushvalue(L, 2); else lua_pushnil(L);
	env->SetValueFromStack(state);
	lua_settop(L, top);
	return 0;
}
