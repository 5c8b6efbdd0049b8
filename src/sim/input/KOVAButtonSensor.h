// KOVAButtonSensor.h: one button with per-frame went-down and went-up marks.
#pragma once
#include <sim/input/KOVASensor.h>

class KOVAButtonSensor : public KOVASensor {
	// IS_DOWN persists across frames, while WENT_DOWN and WENT_UP last only until ClearFrameState.
	uint32_t mState = 0;

	static int _down(lua_State* L);
	static int _isDown(lua_State* L);
	static int _isUp(lua_State* L);
	static int _up(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAButtonSensor)

	KOVAButtonSensor();

	// Must consume exactly its one-byte payload, or the drain misreads the records queued behind
	// it.
	void ReadEvent(USStreamBase& stream) override;
	void FillMethodTable(KOVALuaState& state) override;
	void ClearFrameState() override;

	uint32_t GetState() const { return mState; }
};
