// KOVAWheelSensor.h: a scroll wheel: the accumulated value and the last delta of the frame.
#pragma once
#include <sim/input/KOVASensor.h>

class KOVAWheelSensor : public KOVASensor {
	float mValue = 0.0f;
	float mDelta = 0.0f;

	static int _getValue(lua_State* L);
	static int _getDelta(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAWheelSensor)

	KOVAWheelSensor();

	void ReadEvent(USStreamBase& stream) override;
	void FillMethodTable(KOVALuaState& state) override;
	void ClearFrameState() override;

	float GetValue() const { return mValue; }
	float GetDelta() const { return mDelta; }
};
