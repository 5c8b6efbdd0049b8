// KOVAPointerSensor.cpp: keeps the last pointer position and reports each one.
#include <sim/input/KOVAPointerSensor.h>
#include <core/lua/KOVABinding.h>

KOVAPointerSensor::KOVAPointerSensor() {
	RTTI_BEGIN(KOVAPointerSensor)
		RTTI_EXTEND(KOVASensor)
	RTTI_END
}

void KOVAPointerSensor::ReadEvent(USStreamBase& stream) {
	mX = ReadValue<int32_t>(stream);
	mY = ReadValue<int32_t>(stream);
	KOVALuaStateGuard state;
	if (PushCallback(state)) {
		state.PushInt(mX);
		state.PushInt(mY);
		CallCallback(state, 2);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAPointerSensor : KOVASensor
/// Area: Input
/// A pointer (mouse) position in window coordinates; its callback gets (x: integer, y: integer) on each move.
/// Made by: KOVAInputMgr.device.pointer on the desktop (new() only logs the no-new message)
void KOVAPointerSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getLoc", _getLoc},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:setCallback([callback: fun(x: integer, y: integer)]) -> nil
/// Sets the function called with the pointer's position on each move; nil clears it. The function is held by the sensor.
/// Param: callback: the function called with the pointer's window position on each move; nil clears it

/// Lua: sensor:getLoc() -> x: integer, y: integer
/// Returns the pointer's last position in window coordinates (0, 0 before any).
/// Return: x: the pointer's x, in pixels from the window's left
/// Return: y: the pointer's y, in pixels from the window's top
int KOVAPointerSensor::_getLoc(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPointerSensor, "U")
	state.PushInt(self->mX);
	state.PushInt(self->mY);
	return 2;
}
