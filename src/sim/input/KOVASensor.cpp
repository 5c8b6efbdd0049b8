// KOVASensor.cpp: the callback plumbing every sensor shares.
#include <sim/input/KOVASensor.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

KOVASensor::KOVASensor() {
	RTTI_BEGIN(KOVASensor)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVASensor::~KOVASensor() {}

bool KOVASensor::PushCallback(KOVALuaStateGuard& state) {
	if (mCallback.IsEmpty()) return false;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return false;
	state = runtime->AcquireState();
	return mCallback.Push(state);
}

void KOVASensor::CallCallback(KOVALuaStateGuard& state, int nargs) {
	state.ProtectedCall(nargs, 0);
}

//================================================================//
// --- Lua binding ---
//================================================================//

void KOVASensor::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "new", &KOVAMessageCatalog::RejectNew);
}

/// Lua: sensor:setCallback(fn | nil) -> nil   (nil clears; the callback is kept strongly)
int KOVASensor::_setCallback(lua_State* L) {
	KOVA_LUA_SETUP(KOVASensor, "U")
	self->mCallback.AssignStrong(state, 2);
	return 0;
}
