// KOVAJoystickSensor.cpp: keeps the last stick position and reports each one.
#include <sim/input/KOVAJoystickSensor.h>
#include <core/lua/KOVABinding.h>

KOVAJoystickSensor::KOVAJoystickSensor() {
	RTTI_BEGIN(KOVAJoystickSensor)
		RTTI_EXTEND(KOVASensor)
	RTTI_END
}

void KOVAJoystickSensor::ReadEvent(USStreamBase& stream) {
	mX = ReadValue<float>(stream);
	mY = ReadValue<float>(stream);
	KOVALuaStateGuard state;
	if (PushCallback(state)) {
		state.PushFloat(mX);
		state.PushFloat(mY);
		CallCallback(state, 2);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAJoystickSensor : KOVASensor
/// Area: Input
/// A two-axis stick; its callback gets (x: number, y: number) on each change.
/// Made by: a field of an input device the host defines (new() only logs the no-new message)
void KOVAJoystickSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getVector", _getVector},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:setCallback([callback: fun(x: number, y: number)]) -> nil
/// Sets the function called with the stick's position on each change; nil clears it. The function is held by the sensor.
/// Param: callback: the function called with the stick's x and y on each change; nil clears it

/// Lua: sensor:getVector() -> x: number, y: number
/// Returns the stick's last position, each axis as reported (usually -1 to 1).
/// Return: x: the stick's horizontal axis, usually -1 to 1
/// Return: y: the stick's vertical axis, usually -1 to 1
int KOVAJoystickSensor::_getVector(lua_State* L) {
	KOVA_LUA_SETUP(KOVAJoystickSensor, "U")
	state.PushFloat(self->mX);
	state.PushFloat(self->mY);
	return 2;
}
