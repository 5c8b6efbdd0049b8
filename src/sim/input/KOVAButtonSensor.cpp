// KOVAButtonSensor.cpp: a press and a release within one frame leave both per-frame marks set.
#include <sim/input/KOVAButtonSensor.h>
#include <core/lua/KOVABinding.h>

KOVAButtonSensor::KOVAButtonSensor() {
	RTTI_BEGIN(KOVAButtonSensor)
		RTTI_EXTEND(KOVASensor)
	RTTI_END
}

void KOVAButtonSensor::ReadEvent(USStreamBase& stream) {
	bool down = ReadValue<uint8_t>(stream) != 0;
	if (down) {
		mState |= IS_DOWN | WENT_DOWN;
	} else {
		mState &= ~IS_DOWN;
		mState |= WENT_UP;
	}
	KOVALuaStateGuard state;
	if (PushCallback(state)) {
		state.PushBool(down);
		CallCallback(state, 1);
	}
}

void KOVAButtonSensor::ClearFrameState() {
	mState &= ~(WENT_DOWN | WENT_UP);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAButtonSensor : KOVASensor
/// Area: Input
/// A button (a mouse button, for one) that is down or up; its callback gets (down: boolean) on each press and release.
/// Made by: KOVAInputMgr.device.mouseLeft on the desktop (new() only logs the no-new message)
void KOVAButtonSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"down", _down},
		{"isDown", _isDown},
		{"isUp", _isUp},
		{"up", _up},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:setCallback([callback: fun(down: boolean)]) -> nil
/// Sets the function called with true on each press and false on each release; nil clears it. The function is held by the sensor.
/// Param: callback: the function called with true on a press and false on a release; nil clears it

/// Lua: sensor:down() -> wentDown: boolean
/// True when the button went down during this step's input.
/// Return: wentDown: true when the button went down this step
int KOVAButtonSensor::_down(lua_State* L) {
	KOVA_LUA_SETUP(KOVAButtonSensor, "U")
	state.PushBool((self->mState & WENT_DOWN) != 0);
	return 1;
}

/// Lua: sensor:isDown() -> down: boolean
/// True while the button is held.
/// Return: down: true while the button is held
int KOVAButtonSensor::_isDown(lua_State* L) {
	KOVA_LUA_SETUP(KOVAButtonSensor, "U")
	state.PushBool((self->mState & IS_DOWN) != 0);
	return 1;
}

/// Lua: sensor:isUp() -> up: boolean
/// True while the button is not held.
/// Return: up: true while the button is not held
int KOVAButtonSensor::_isUp(lua_State* L) {
	KOVA_LUA_SETUP(KOVAButtonSensor, "U")
	state.PushBool((self->mState & IS_DOWN) == 0);
	return 1;
}

/// Lua: sensor:up() -> wentUp: boolean
/// True when the button went up during this step's input.
/// Return: wentUp: true when the button went up this step
int KOVAButtonSensor::_up(lua_State* L) {
	KOVA_LUA_SETUP(KOVAButtonSensor, "U")
	state.PushBool((self->mState & WENT_UP) != 0);
	return 1;
}
