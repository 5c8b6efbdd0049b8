// KOVAParticleForce.h: a transform node that pushes particles: towards or away from its world
// location (attractor, basin, radial) or along a fixed world vector (linear), as an
// acceleration divided by the particle's mass, as a plain acceleration, or as a displacement.
// Its world location and vector are those of its last node update.
#pragma once
#include <sim/animation/KOVATransform.h>
#include <core/math/USMetaVec3D.h>
#include <cstdint>

class KOVAParticleForce : public KOVATransform {
public:
	/// Shapes.
	enum : uint32_t {
		ATTRACTOR = 0,  ///< pulls within mRadius, strongest at the location
		BASIN = 1,      ///< pulls with the square of the distance over mRadius
		LINEAR = 2,     ///< the constant world vector
		RADIAL = 3,     ///< constant strength towards the location
	};

	/// How the force vector is applied (Lua constants on the class table).
	enum : uint32_t {
		FORCE = 0,    ///< acceleration divided by the particle's mass
		GRAVITY = 1,  ///< acceleration regardless of mass
		OFFSET = 2,   ///< a velocity added to the particle's motion for the step only
	};

private:
	uint32_t mShape = LINEAR;
	uint32_t mType = GRAVITY;
	USMetaVec3D<float> mVector = USMetaVec3D<float>(0.0f, 0.0f, 0.0f);         ///< local, for LINEAR
	USMetaVec3D<float> mWorldLocation = USMetaVec3D<float>(0.0f, 0.0f, 0.0f);
	USMetaVec3D<float> mWorldVector = USMetaVec3D<float>(0.0f, 0.0f, 0.0f);
	float mRadius = 0.0f;     ///< reach of an attractor, scale of a basin
	float mMagnitude = 0.0f;  ///< pull of the point shapes

	static int _initAttractor(lua_State* L);
	static int _initBasin(lua_State* L);
	static int _initLinear(lua_State* L);
	static int _initRadial(lua_State* L);
	static int _setType(lua_State* L);

protected:
	/// Rebuilds the matrices, then the world location and vector.
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAParticleForce)

	KOVAParticleForce();
	~KOVAParticleForce() override;

	/// The setters below schedule the node update, except SetType.
	void InitAttractor(float radius, float magnitude);
	void InitBasin(float radius, float magnitude);
	/// x and y of the local vector; z is left as it is.
	void InitLinear(float x, float y);
	void InitRadial(float magnitude);
	void SetType(uint32_t type) { mType = type; }
	uint32_t GetShape() const { return mShape; }
	uint32_t GetType() const { return mType; }
	const USMetaVec3D<float>& GetWorldLocation() const { return mWorldLocation; }
	const USMetaVec3D<float>& GetWorldVector() const { return mWorldVector; }

	/// Adds this force's contribution for a particle at loc (model space) of the given
	/// mass to the acceleration or the offset sum. Degenerate cases add nothing: a point
	/// shape at the particle's own location, an attractor or basin of radius 0, a FORCE on
	/// a particle whose mass is 0 or not finite, and unknown shapes or types.
	void Eval(const USMetaVec3D<float>& loc, float mass, USMetaVec3D<float>& acceleration,
	          USMetaVec3D<float>& offset) const;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
