// KOVAMotionSensor.cpp: keeps the last level vector and reports each one.
#include <sim/input/KOVAMotionSensor.h>
#include <core/lua/KOVABinding.h>

KOVAMotionSensor::KOVAMotionSensor() {
	RTTI_BEGIN(KOVAMotionSensor)
		RTTI_EXTEND(KOVASensor)
	RTTI_END
}

void KOVAMotionSensor::ReadEvent(USStreamBase& stream) {
	mX = ReadValue<float>(stream);
	mY = ReadValue<float>(stream);
	mZ = ReadValue<float>(stream);
	KOVALuaStateGuard state;
	if (PushCallback(state)) {
		state.PushFloat(mX);
		state.PushFloat(mY);
		state.PushFloat(mZ);
		CallCallback(state, 3);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAMotionSensor : KOVASensor
/// Area: Input
/// The device's level (accelerometer): a three-axis vector; its callback gets (x: number, y: number, z: number) on each reading.
/// Made by: KOVAInputMgr.device.level (new() only logs the no-new message)
void KOVAMotionSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getLevel", _getLevel},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:setCallback([callback: fun(x: number, y: number, z: number)]) -> nil
/// Sets the function called with the vector on each reading; nil clears it. The function is held by the sensor.
/// Param: callback: the function called with the three axes on each reading; nil clears it

/// Lua: sensor:getLevel() -> x: number, y: number, z: number
/// Returns the last reading of the three axes, as the platform gives them (0 before any).
/// Return: x: the x axis reading, as the platform gives it
/// Return: y: the y axis reading, as the platform gives it
/// Return: z: the z axis reading, as the platform gives it
int KOVAMotionSensor::_getLevel(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMotionSensor, "U")
	state.PushFloat(self->mX);
	state.PushFloat(self->mY);
	state.PushFloat(self->mZ);
	return 3;
}
