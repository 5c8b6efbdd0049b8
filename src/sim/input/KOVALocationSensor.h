// KOVALocationSensor.h: the last reported geographic location.
#pragma once
#include <sim/input/KOVASensor.h>

// Keeps only the newest fix, which ReadEvent replaces field by field and both the callback and
// getLocation hand to Lua through PushLocation.
class KOVALocationSensor : public KOVASensor {
	double mLongitude = 0.0;
	double mLatitude = 0.0;
	double mAltitude = 0.0;
	float mHAccuracy = 0.0f;
	float mVAccuracy = 0.0f;
	float mSpeed = 0.0f;

	/// Longitude, latitude, horizontal accuracy, altitude, vertical accuracy, speed.
	void PushLocation(KOVALuaState& state);

	static int _getLocation(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVALocationSensor)

	KOVALocationSensor();

	// Payload order is three doubles, then three floats, so altitude is read before horizontal
	// accuracy, the reverse of what PushLocation gives scripts.
	void ReadEvent(USStreamBase& stream) override;
	void FillMethodTable(KOVALuaState& state) override;
	double GetLongitude() const { return mLongitude; }
	double GetLatitude() const { return mLatitude; }
	double GetAltitude() const { return mAltitude; }
	float GetHAccuracy() const { return mHAccuracy; }
	float GetVAccuracy() const { return mVAccuracy; }
	float GetSpeed() const { return mSpeed; }
};
