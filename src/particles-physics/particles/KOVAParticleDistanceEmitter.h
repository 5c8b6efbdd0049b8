// KOVAParticleDistanceEmitter.h: an emitter that emits a batch every time it has travelled a
// random distance, laying the batches out along its path: each batch starts where its
// distance began, turned to face the direction of travel.
#pragma once
#include <particles-physics/particles/KOVAParticleEmitter.h>

class KOVAParticleDistanceEmitter : public KOVAParticleEmitter {
	bool mReset = true;  ///< the next update records the location instead of emitting
	USMetaVec3D<float> mLastLocation = USMetaVec3D<float>(0.0f, 0.0f, 0.0f);  ///< world; where the current distance began
	float mDistanceRange[2] = {0.0f, 0.0f};
	float mThreshold = 0.0f;  ///< distance to travel before the next batch

	static int _reset(lua_State* L);
	static int _setDistance(lua_State* L);

protected:
	/// Schedules the node update, which does the emitting, once per step.
	void Tick(float step) override;
	/// Rebuilds the matrices, emits what surge asked for, then one batch per distance
	/// travelled since the last one. The batches of one update stop once they have pushed
	/// one pool's worth of particles (or made as many batches as the pool holds): later
	/// ones would only recycle them, so the rest of the path is skipped.
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAParticleDistanceEmitter)

	KOVAParticleDistanceEmitter();
	~KOVAParticleDistanceEmitter() override;

	/// The next update records the location and emits nothing.
	void Reset() { mReset = true; }
	void SetDistanceRange(float min, float max) { mDistanceRange[0] = min; mDistanceRange[1] = max; }
	const USMetaVec3D<float>& GetLastLocation() const { return mLastLocation; }
	float GetThreshold() const { return mThreshold; }
	bool IsReset() const { return mReset; }

	void FillMethodTable(KOVALuaState& state) override;
};
