// KOVAMotionSensor.h: the device's level (accelerometer) vector.
#pragma once
#include <sim/input/KOVASensor.h>

// Keeps only the newest three-axis reading, for the callback and for polling.
class KOVAMotionSensor : public KOVASensor {
	float mX = 0.0f;
	float mY = 0.0f;
	float mZ = 0.0f;

	static int _getLevel(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAMotionSensor)

	KOVAMotionSensor();

	// Consumes three floats, x, y, z; one that cannot be read whole becomes 0.
	void ReadEvent(USStreamBase& stream) override;
	void FillMethodTable(KOVALuaState& state) override;
	float GetX() const { return mX; }
	float GetY() const { return mY; }
	float GetZ() const { return mZ; }
};
