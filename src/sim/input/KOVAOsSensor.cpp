// KOVAOsSensor.cpp: life-cycle events have no state; each is only reported.
#include <sim/input/KOVAOsSensor.h>
#include <core/lua/KOVABinding.h>

KOVAOsSensor::KOVAOsSensor() {
	RTTI_BEGIN(KOVAOsSensor)
		RTTI_EXTEND(KOVASensor)
	RTTI_END
}

void KOVAOsSensor::ReadEvent(USStreamBase& stream) {
	uint32_t event = ReadValue<uint32_t>(stream);
	KOVALuaStateGuard state;
	if (PushCallback(state)) {
		state.PushUInt(event);
		CallCallback(state, 1);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAOsSensor : KOVASensor
/// Area: Input
/// Events of the operating system's life cycle for the app; its callback gets (event: integer), one of the constants.
/// Made by: a field of an input device the host defines (new() only logs the no-new message)
/// Constant: START: the app started
/// Constant: PAUSE: the app went to the background
/// Constant: RESUME: the app came back
/// Constant: STOP: the app is stopping
/// Constant: RESIZE: the app's surface changed size
void KOVAOsSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:setCallback([callback: fun(event: integer)]) -> nil
/// Sets the function called with the event, one of the constants; nil clears it. The function is held by the sensor.
/// Param: callback: the function called with each event, one of the class constants; nil clears it

void KOVAOsSensor::FillClassTable(KOVALuaState& state) {
	KOVASensor::FillClassTable(state);
	state.SetField(-1, "START", (uint32_t)START);
	state.SetField(-1, "PAUSE", (uint32_t)PAUSE);
	state.SetField(-1, "RESUME", (uint32_t)RESUME);
	state.SetField(-1, "STOP", (uint32_t)STOP);
	state.SetField(-1, "RESIZE", (uint32_t)RESIZE);
}
