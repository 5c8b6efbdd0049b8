// KOVAPointerSensor.h: a pointer position in whole units.
#pragma once
#include <sim/input/KOVASensor.h>

// Keeps only the newest pointer position, for the callback and for polling.
class KOVAPointerSensor : public KOVASensor {
	int32_t mX = 0;
	int32_t mY = 0;

	static int _getLoc(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAPointerSensor)

	KOVAPointerSensor();

	void ReadEvent(USStreamBase& stream) override;
	void FillMethodTable(KOVALuaState& state) override;
	// Also 0 before the first event, so 0 does not prove a move.
	int32_t GetX() const { return mX; }
	int32_t GetY() const { return mY; }
};
