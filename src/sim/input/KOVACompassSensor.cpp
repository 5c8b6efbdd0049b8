// KOVACompassSensor.cpp: keeps the last heading and reports each one.
#include <sim/input/KOVACompassSensor.h>
#include <core/lua/KOVABinding.h>

KOVACompassSensor::KOVACompassSensor() {
	RTTI_BEGIN(KOVACompassSensor)
		RTTI_EXTEND(KOVASensor)
	RTTI_END
}

void KOVACompassSensor::ReadEvent(USStreamBase& stream) {
	mHeading = ReadValue<float>(stream);
	KOVALuaStateGuard state;
	if (PushCallback(state)) {
		state.PushFloat(mHeading);
		CallCallback(state, 1);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVACompassSensor : KOVASensor
/// Area: Input
/// The device's compass heading; its callback gets (heading: number) on each reading.
/// Made by: KOVAInputMgr.device.compass (new() only logs the no-new message)
void KOVACompassSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getHeading", _getHeading},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:setCallback([callback: fun(heading: number)]) -> nil
/// Sets the function called with the heading on each reading; nil clears it. The function is held by the sensor.
/// Param: callback: the function called with each heading, in degrees; nil clears it

/// Lua: sensor:getHeading() -> heading: number
/// Returns the last heading reported, in degrees as the platform gives it (0 before any).
/// Return: heading: the last heading, in degrees as reported; 0 before any
int KOVACompassSensor::_getHeading(lua_State* L) {
	KOVA_LUA_SETUP(KOVACompassSensor, "U")
	state.PushFloat(self->mHeading);
	return 1;
}
