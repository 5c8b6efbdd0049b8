// KOVAEnvironment.cpp: environment values in the class table and the value-changed event.
#include <platform/KOVAEnvironment.h>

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

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVAEnvironment::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "EVENT_VALUE_CHANGED", (uint32_t)EVENT_VALUE_CHANGED);
	luaL_Reg regTable[] = {
		{"setListener", &KOVAGlobalEventSource::_setListener<KOVAEnvironment>},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}
