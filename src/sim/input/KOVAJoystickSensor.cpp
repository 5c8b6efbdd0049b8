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

void KOVAJoystickSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getVector", _getVector},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:getVector() -> x, y
int KOVAJoystickSensor::_getVector(lua_State* L) {
	KOVA_LUA_SETUP(KOVAJoystickSensor, "U")
	state.PushFloat(self->mX);
	state.PushFloat(self->mY);
	return 2;
}
