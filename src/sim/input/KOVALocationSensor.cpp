// KOVALocationSensor.cpp: keeps the last fix. Scripts receive the horizontal accuracy
// before the altitude (callback and getLocation alike).
#include <sim/input/KOVALocationSensor.h>
#include <core/lua/KOVABinding.h>

KOVALocationSensor::KOVALocationSensor() {
	RTTI_BEGIN(KOVALocationSensor)
		RTTI_EXTEND(KOVASensor)
	RTTI_END
}

void KOVALocationSensor::PushLocation(KOVALuaState& state) {
	state.PushDouble(mLongitude);
	state.PushDouble(mLatitude);
	state.PushFloat(mHAccuracy);
	state.PushDouble(mAltitude);
	state.PushFloat(mVAccuracy);
	state.PushFloat(mSpeed);
}

void KOVALocationSensor::ReadEvent(USStreamBase& stream) {
	mLongitude = ReadValue<double>(stream);
	mLatitude = ReadValue<double>(stream);
	mAltitude = ReadValue<double>(stream);
	mHAccuracy = ReadValue<float>(stream);
	mVAccuracy = ReadValue<float>(stream);
	mSpeed = ReadValue<float>(stream);
	KOVALuaStateGuard state;
	if (PushCallback(state)) {
		PushLocation(state);
		CallCallback(state, 6);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVALocationSensor : KOVASensor
/// Area: Input
/// The device's geographic location; its callback gets (longitude, latitude, hAccuracy, altitude, vAccuracy, speed), all numbers, on each fix.
/// Made by: KOVAInputMgr.device.location (new() only logs the no-new message)
void KOVALocationSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getLocation", _getLocation},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:setCallback([callback: fun(longitude: number, latitude: number, hAccuracy: number, altitude: number, vAccuracy: number, speed: number)]) -> nil
/// Sets the function called with the location on each fix; nil clears it. The function is held by the sensor.
/// Param: callback: the function called with each fix (degrees, metres, metres per second); nil clears it

/// Lua: sensor:getLocation() -> longitude: number, latitude: number, hAccuracy: number, altitude: number, vAccuracy: number, speed: number
/// Returns the last fix as the platform reported it (degrees for longitude and latitude; all 0 before any).
/// Return: longitude: the longitude of the last fix, in degrees
/// Return: latitude: the latitude of the last fix, in degrees
/// Return: hAccuracy: the horizontal accuracy as the platform reports it
/// Return: altitude: the altitude as the platform reports it
/// Return: vAccuracy: the vertical accuracy as the platform reports it
/// Return: speed: the speed as the platform reports it
int KOVALocationSensor::_getLocation(lua_State* L) {
	KOVA_LUA_SETUP(KOVALocationSensor, "U")
	self->PushLocation(state);
	return 6;
}
