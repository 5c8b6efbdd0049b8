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

/// Lua: sensor:down() -> true when the button went down in this frame
int KOVAButtonSensor::_down(lua_State* L) {
	KOVA_LUA_SETUP(KOVAButtonSensor, "U")
	state.PushBool((self->mState & WENT_DOWN) != 0);
	return 1;
}

/// Lua: sensor:isDown() -> boolean
int KOVAButtonSensor::_isDown(lua_State* L) {
	KOVA_LUA_SETUP(KOVAButtonSensor, "U")
	state.PushBool((self->mState & IS_DOWN) != 0);
	return 1;
}

/// Lua: sensor:isUp() -> boolean
int KOVAButtonSensor::_isUp(lua_State* L) {
	KOVA_LUA_SETUP(KOVAButtonSensor, "U")
	state.PushBool((self->mState & IS_DOWN) == 0);
	return 1;
}

/// Lua: sensor:up() -> true when the button went up in this frame
int KOVAButtonSensor::_up(lua_State* L) {
	KOVA_LUA_SETUP(KOVAButtonSensor, "U")
	state.PushBool((self->mState & WENT_UP) != 0);
	return 1;
}
