// KOVAWheelSensor.cpp: the value accumulates every delta; the delta lasts one frame.
#include <sim/input/KOVAWheelSensor.h>
#include <core/lua/KOVABinding.h>

KOVAWheelSensor::KOVAWheelSensor() {
	RTTI_BEGIN(KOVAWheelSensor)
		RTTI_EXTEND(KOVASensor)
	RTTI_END
}

void KOVAWheelSensor::ReadEvent(USStreamBase& stream) {
	mDelta = ReadValue<float>(stream);
	mValue += mDelta;
	KOVALuaStateGuard state;
	if (PushCallback(state)) {
		state.PushFloat(mDelta);
		CallCallback(state, 1);
	}
}

void KOVAWheelSensor::ClearFrameState() {
	mDelta = 0.0f;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAWheelSensor : KOVASensor
/// Area: Input
/// A scroll wheel; its callback gets (delta: number) on each turn.
/// Made by: KOVAInputMgr.device.wheel on the desktop (new() only logs the no-new message)
void KOVAWheelSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getValue", _getValue},
		{"getDelta", _getDelta},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:setCallback([callback: fun(delta: number)]) -> nil
/// Sets the function called with the notches turned on each turn; nil clears it. The function is held by the sensor.
/// Param: callback: the function called with the notches turned on each turn; nil clears it

/// Lua: sensor:getValue() -> value: number
/// Returns the sum of every delta reported so far.
/// Return: value: the sum of all wheel deltas so far
int KOVAWheelSensor::_getValue(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWheelSensor, "U")
	state.PushFloat(self->mValue);
	return 1;
}

/// Lua: sensor:getDelta() -> delta: number
/// Returns the last delta reported during this step's input (0 when none).
/// Return: delta: the last wheel delta this step; 0 when none
int KOVAWheelSensor::_getDelta(lua_State* L) {
	KOVA_LUA_SETUP(KOVAWheelSensor, "U")
	state.PushFloat(self->mDelta);
	return 1;
}
