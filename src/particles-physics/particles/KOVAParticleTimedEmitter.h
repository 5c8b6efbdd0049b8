// KOVAParticleTimedEmitter.h: an emitter that emits a random count of particles at random
// intervals while it runs as an action. Its clock counts the steps it ran; the first step
// with a system emits at once.
#pragma once
#include <particles-physics/particles/KOVAParticleEmitter.h>

class KOVAParticleTimedEmitter : public KOVAParticleEmitter {
	float mTime = 0.0f;          ///< seconds run so far
	float mNextEmission = 0.0f;  ///< clock time of the next emission
	float mFrequencyRange[2] = {1.0f, 1.0f};  ///< seconds between emissions

	static int _setFrequency(lua_State* L);

protected:
	/// Advances the clock; when a system is set and the next emission is due, surges a
	/// random emission count and draws the interval to the next one.
	void Tick(float step) override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAParticleTimedEmitter)

	KOVAParticleTimedEmitter();
	~KOVAParticleTimedEmitter() override;

	/// Seconds between emissions, drawn anew after each one.
	void SetFrequencyRange(float min, float max) { mFrequencyRange[0] = min; mFrequencyRange[1] = max; }
	float GetTime() const { return mTime; }
	float GetNextEmission() const { return mNextEmission; }

	void FillMethodTable(KOVALuaState& state) override;
};
