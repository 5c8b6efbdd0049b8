// KOVAJoystickSensor.h: a two-axis joystick position.
#pragma once
#include <sim/input/KOVASensor.h>

// Keeps only the newest stick position, for polling from C++ or Lua.
class KOVAJoystickSensor : public KOVASensor {
	float mX = 0.0f;
	float mY = 0.0f;

	static int _getVector(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAJoystickSensor)

	KOVAJoystickSensor();

	// Stores x, then y, before calling back, so polling inside the callback agrees with its
	// arguments.
	void ReadEvent(USStreamBase& stream) override;
	void FillMethodTable(KOVALuaState& state) override;
	float GetX() const { return mX; }
	float GetY() const { return mY; }
};
