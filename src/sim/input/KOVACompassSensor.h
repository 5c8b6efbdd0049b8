// KOVACompassSensor.h: the compass heading, in degrees as the host reports it.
#pragma once
#include <sim/input/KOVASensor.h>

class KOVACompassSensor : public KOVASensor {
	float mHeading = 0.0f;

	static int _getHeading(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVACompassSensor)

	KOVACompassSensor();

	void ReadEvent(USStreamBase& stream) override;
	void FillMethodTable(KOVALuaState& state) override;
	float GetHeading() const { return mHeading; }
};
