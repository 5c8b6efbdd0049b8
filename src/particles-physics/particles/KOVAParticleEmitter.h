// KOVAParticleEmitter.h: a transform and action that creates particles in a particle system.
// Each new particle takes a spawn offset from the emitter's shape (point, circle or ring,
// rectangle) and a launch velocity from its angle and speed ranges, both carried through the
// emitter's world transform. The base emitter emits only what surge asks for; the timed and
// distance emitters emit by themselves.
#pragma once
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec3D.h>
#include <sim/actions/KOVAAction.h>
#include <sim/animation/KOVATransform.h>
#include <cstdint>

class KOVAParticleSystem;

class KOVAParticleEmitter : public KOVATransform, public KOVAAction {
public:
	/// Spawn shapes.
	enum : uint32_t {
		SHAPE_POINT = 0,
		SHAPE_CIRCLE = 1,  ///< radius drawn uniformly from mRadiusRange, so spawns gather at the centre
		SHAPE_RECT = 2,
	};

private:
	uint32_t mShape = SHAPE_POINT;
	USMetaRect<float> mRect;           ///< model space, ordered (x-min <= x-max, y-min <= y-max)
	float mRadiusRange[2] = {0.0f, 0.0f};
	uint32_t mEmissionRange[2] = {1, 1};  ///< particles per emission
	float mAngleRange[2] = {0.0f, 360.0f};  ///< launch angle, degrees
	float mMagnitudeRange[2] = {0.0f, 1.0f};  ///< launch speed
	uint32_t mPending = 0;              ///< particles to emit at the next node update
	KOVAParticleSystem* mSystem = nullptr;  ///< held

	static int _setAngle(lua_State* L);
	static int _setEmission(lua_State* L);
	static int _setMagnitude(lua_State* L);
	static int _setRadius(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setSystem(lua_State* L);
	static int _surge(lua_State* L);

protected:
	/// Pushes the pending count into the system (at most one pool's worth) and clears it;
	/// without a system the count is dropped.
	void EmitPending();
	/// Rebuilds the matrices, then emits the pending count.
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAParticleEmitter)

	KOVAParticleEmitter();
	/// Releases the system.
	~KOVAParticleEmitter() override;

	//----------------------------------------------------------------//
	// Configuration
	void SetAngleRange(float min, float max) { mAngleRange[0] = min; mAngleRange[1] = max; }
	void SetEmissionRange(uint32_t min, uint32_t max) { mEmissionRange[0] = min; mEmissionRange[1] = max; }
	void SetMagnitudeRange(float min, float max) { mMagnitudeRange[0] = min; mMagnitudeRange[1] = max; }
	/// Circle shape with radii from min to max.
	void SetRadiusRange(float min, float max);
	/// Rectangle shape spanning the two corners, in either order.
	void SetRect(float x0, float y0, float x1, float y1);
	/// Holds system (null clears) and releases the old one.
	void SetSystem(KOVAParticleSystem* system);
	KOVAParticleSystem* GetSystem() const { return mSystem; }
	uint32_t GetShape() const { return mShape; }
	const USMetaRect<float>& GetRect() const { return mRect; }
	float GetRadiusMin() const { return mRadiusRange[0]; }
	float GetRadiusMax() const { return mRadiusRange[1]; }
	uint32_t GetPending() const { return mPending; }

	//----------------------------------------------------------------//
	// Emission
	/// Adds count (saturating) to the pending particles and schedules the node update.
	void Surge(uint32_t count);
	/// A count from the emission range: the maximum only when both ends agree.
	uint32_t GetRandomEmission() const;
	/// A spawn offset from the shape and a launch velocity, in model space.
	void GetRandomParticle(USMetaVec3D<float>& offset, USMetaVec3D<float>& velocity) const;
	/// A vector of angle (degrees) and length each drawn from its range, the angle first.
	static USMetaVec3D<float> GetRandomVec(float angleMin, float angleMax, float lengthMin, float lengthMax);
	/// Particles one emission may push into the system: its pool size (0 without a
	/// system). More would only recycle the particles just spawned.
	uint32_t GetEmissionCap() const;

	//----------------------------------------------------------------//
	// Action: emitters run until stopped
	bool IsFinished() override { return false; }

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
