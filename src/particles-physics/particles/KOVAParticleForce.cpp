// KOVAParticleForce.cpp: the four force shapes and three ways of applying them, the world
// values refreshed by the node update, and the force's Lua methods.
#include <particles-physics/particles/KOVAParticleForce.h>
#include <core/lua/KOVABinding.h>
#include <cmath>

KOVAParticleForce::KOVAParticleForce() {
	RTTI_BEGIN(KOVAParticleForce)
		RTTI_EXTEND(KOVATransform)
	RTTI_END
}

KOVAParticleForce::~KOVAParticleForce() {}

void KOVAParticleForce::OnGraphUpdate() {
	KOVATransform::OnGraphUpdate();
	const USMetaAffine3D<float>& mtx = ModelToWorldMatrix();
	mWorldLocation.Init(mtx.m[USMetaAffine3D<float>::C3_R0], mtx.m[USMetaAffine3D<float>::C3_R1],
	                    mtx.m[USMetaAffine3D<float>::C3_R2]);
	mWorldVector = mVector;
	mtx.TransformVec(mWorldVector);
}

void KOVAParticleForce::InitAttractor(float radius, float magnitude) {
	mShape = ATTRACTOR;
	mRadius = radius;
	mMagnitude = magnitude;
	RequestUpdate();
}

void KOVAParticleForce::InitBasin(float radius, float magnitude) {
	mShape = BASIN;
	mRadius = radius;
	mMagnitude = magnitude;
	RequestUpdate();
}

void KOVAParticleForce::InitLinear(float x, float y) {
	mShape = LINEAR;
	mVector.mX = x;
	mVector.mY = y;
	RequestUpdate();
}

void KOVAParticleForce::InitRadial(float magnitude) {
	mShape = RADIAL;
	mMagnitude = magnitude;
	RequestUpdate();
}

void KOVAParticleForce::Eval(const USMetaVec3D<float>& loc, float mass, USMetaVec3D<float>& acceleration,
                             USMetaVec3D<float>& offset) const {
	USMetaVec3D<float> force(0.0f, 0.0f, 0.0f);
	if (mShape == LINEAR) {
		force = mWorldVector;
	} else {
		USMetaVec3D<float> dir = mWorldLocation;
		dir.Sub(loc);
		float length = dir.Length();
		// At the location itself the direction is the zero vector, so every point shape
		// adds nothing there.
		if (length != 0.0f) dir.Scale(1.0f / length);
		switch (mShape) {
			case ATTRACTOR: {
				float q = length / mRadius;
				// Past the radius, or a radius of 0 (q infinite or not a number): no pull.
				if (!(q <= 1.0f)) return;
				float falloff = 1.0f - q;
				force = dir;
				force.Scale(falloff * falloff * mMagnitude);
				break;
			}
			case BASIN: {
				// A radius of 0 would make the pull infinite everywhere: it pulls nowhere.
				if (mRadius == 0.0f) return;
				float q = length / mRadius;
				force = dir;
				force.Scale(q * q * mMagnitude);
				break;
			}
			case RADIAL:
				force = dir;
				force.Scale(mMagnitude);
				break;
			default:
				return;
		}
	}

	switch (mType) {
		case FORCE:
			// A massless particle would take an infinite (or undefined) acceleration.
			if (mass == 0.0f || !std::isfinite(mass)) return;
			force.Scale(1.0f / mass);
			acceleration.Add(force);
			break;
		case GRAVITY:
			acceleration.Add(force);
			break;
		case OFFSET:
			offset.Add(force);
			break;
		default:
			break;
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAParticleForce : KOVATransform
/// Area: Particles
/// A force that particle states push onto their particles: a constant vector, or a pull
/// towards (or push from) the force's location, which as a transform can move.
/// Made by: KOVAParticleForce.new()
/// Constants: FORCE, GRAVITY, OFFSET: types of setType: an acceleration divided by the particle's mass; an acceleration regardless of mass (the default); a velocity added for the step only

void KOVAParticleForce::FillClassTable(KOVALuaState& state) {
	KOVATransform::FillClassTable(state);
	state.SetField(-1, "FORCE", (uint32_t)FORCE);
	state.SetField(-1, "GRAVITY", (uint32_t)GRAVITY);
	state.SetField(-1, "OFFSET", (uint32_t)OFFSET);
}

void KOVAParticleForce::FillMethodTable(KOVALuaState& state) {
	KOVATransform::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"initAttractor", _initAttractor},
		{"initBasin", _initBasin},
		{"initLinear", _initLinear},
		{"initRadial", _initRadial},
		{"setType", _setType},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: force:initAttractor(radius: number, magnitude: number) -> nil
/// Pulls particles within radius of the force's location, by magnitude × (1 − distance ÷ radius)².
/// Param: radius: the reach of the pull from the force's location, in world units; 0 pulls
///     nowhere
/// Param: magnitude: the pull at the location itself, in world units per second squared (per
///     unit of mass for FORCE); negative pushes away
int KOVAParticleForce::_initAttractor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleForce, "UNN")
	self->InitAttractor(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: force:initBasin(radius: number, magnitude: number) -> nil
/// Pulls particles towards the force's location by magnitude × (distance ÷ radius)².
/// Param: radius: the distance at which the pull equals magnitude, in world units; 0 pulls
///     nowhere
/// Param: magnitude: the pull at radius, in world units per second squared (per unit of mass
///     for FORCE); negative pushes away
int KOVAParticleForce::_initBasin(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleForce, "UNN")
	self->InitBasin(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: force:initLinear(x: number, y: number) -> nil
/// A constant vector, turned with the force's rotation.
/// Param: x: the x of the vector in the force's own axes, in world units per second squared
///     (a velocity for OFFSET)
/// Param: y: the y of the vector in the force's own axes, in world units per second squared
///     (a velocity for OFFSET)
int KOVAParticleForce::_initLinear(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleForce, "UNN")
	self->InitLinear(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: force:initRadial(magnitude: number) -> nil
/// A constant pull towards the force's location; a negative magnitude pushes away.
/// Param: magnitude: the constant pull towards the location, in world units per second squared
///     (per unit of mass for FORCE); negative pushes away
int KOVAParticleForce::_initRadial(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleForce, "UN")
	self->InitRadial(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: force:setType(type: integer) -> nil
/// FORCE, GRAVITY or OFFSET. No update is scheduled.
/// Param: type: the force's type: FORCE, GRAVITY (the first setting) or OFFSET
int KOVAParticleForce::_setType(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleForce, "UN")
	self->SetType(state.GetUInt(2, self->mType));
	return 0;
}
