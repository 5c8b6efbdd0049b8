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

/// Lua type: KOVASensor
/// Area: Input
/// The base of the input sensors a device holds (KOVAInputMgr.device.keyboard, .touch, ...): the host names them at start-up and queues their events, which are read at the start of each simulation step, updating the sensor and calling its callback. Scripts do not make sensors: new() logs the not-supported message.
/// Made by: a field of an input device, such as KOVAInputMgr.device.touch (new() only logs the no-new message)
void KOVASensor::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "new", &KOVAMessageCatalog::RejectNew);
}

/// Lua: sensor:setCallback([callback: fun(...: any)]) -> nil
/// Sets the function called with each of the sensor's events (its arguments are given on each sensor class); nil clears it. The function is held by the sensor.
/// Param: callback: the function called with each event; nil clears it
int KOVASensor::_setCallback(lua_State* L) {
	KOVA_LUA_SETUP(KOVASensor, "U")
	self->mCallback.AssignStrong(state, 2);
	return 0;
}
