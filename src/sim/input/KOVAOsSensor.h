// KOVAOsSensor.h: operating-system life-cycle events (start, pause, resume, stop, resize).
#pragma once
#include <sim/input/KOVASensor.h>

class KOVAOsSensor : public KOVASensor {
public:
	KOVA_DECL_LUA_FACTORY(KOVAOsSensor)

	/// Event codes reported to the callback.
	enum : uint32_t { START = 0, PAUSE = 1, RESUME = 2, STOP = 3, RESIZE = 4 };

	KOVAOsSensor();

	void ReadEvent(USStreamBase& stream) override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
