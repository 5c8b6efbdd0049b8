// KOVAParticleEmitter.cpp: spawn shapes, launch ranges and the random draws of every
// emitter, the pending count that surge adds and the node update pushes, and the emitter's
// Lua methods.
#include <particles-physics/particles/KOVAParticleEmitter.h>
#include <particles-physics/particles/KOVAParticleRandom.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USTrig.h>

KOVAParticleEmitter::KOVAParticleEmitter() {
	RTTI_BEGIN(KOVAParticleEmitter)
		RTTI_EXTEND(KOVATransform)
		RTTI_EXTEND(KOVAAction)
	RTTI_END
	mRect.Init(0.0f, 0.0f, 0.0f, 0.0f);
}

KOVAParticleEmitter::~KOVAParticleEmitter() {
	SetSystem(nullptr);
}

void KOVAParticleEmitter::SetRadiusRange(float min, float max) {
	mShape = SHAPE_CIRCLE;
	mRadiusRange[0] = min;
	mRadiusRange[1] = max;
}

void KOVAParticleEmitter::SetRect(float x0, float y0, float x1, float y1) {
	mShape = SHAPE_RECT;
	mRect.Init(x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0);
}

void KOVAParticleEmitter::SetSystem(KOVAParticleSystem* system) {
	if (system == mSystem) return;
	RetainHeldObject(system);
	KOVAParticleSystem* old = mSystem;
	mSystem = system;
	ReleaseHeldObject(old);
}

//----------------------------------------------------------------//
// Emission

void KOVAParticleEmitter::Surge(uint32_t count) {
	mPending = count > UINT32_MAX - mPending ? UINT32_MAX : mPending + count;
	RequestUpdate();
}

uint32_t KOVAParticleEmitter::GetRandomEmission() const {
	float count = KOVAParticleRandom::Range((float)mEmissionRange[0], (float)mEmissionRange[1]);
	// Counts near the top of the unsigned range round up to 2^32 as floats, which no
	// unsigned integer holds.
	if (!(count < 4294967296.0f)) return UINT32_MAX;
	return count > 0.0f ? (uint32_t)count : 0;
}

USMetaVec3D<float> KOVAParticleEmitter::GetRandomVec(float angleMin, float angleMax, float lengthMin,
                                                      float lengthMax) {
	float angle = KOVAParticleRandom::Range(angleMin, angleMax) * USTrig::D2R;
	float length = KOVAParticleRandom::Range(lengthMin, lengthMax);
	return USMetaVec3D<float>(length * USTrig::Cosine(angle), length * USTrig::Sine(angle), 0.0f);
}

void KOVAParticleEmitter::GetRandomParticle(USMetaVec3D<float>& offset, USMetaVec3D<float>& velocity) const {
	switch (mShape) {
		case SHAPE_CIRCLE:
			offset = GetRandomVec(0.0f, 360.0f, mRadiusRange[0], mRadiusRange[1]);
			break;
		case SHAPE_RECT: {
			float x = KOVAParticleRandom::Range(mRect.mXMin, mRect.mXMax);
			float y = KOVAParticleRandom::Range(mRect.mYMin, mRect.mYMax);
			offset.Init(x, y, 0.0f);
			break;
		}
		default:
			offset.Init(0.0f, 0.0f, 0.0f);
			break;
	}
	velocity = GetRandomVec(mAngleRange[0], mAngleRange[1], mMagnitudeRange[0], mMagnitudeRange[1]);
}

uint32_t KOVAParticleEmitter::GetEmissionCap() const {
	return mSystem ? mSystem->GetParticlePool().Size() : 0;
}

void KOVAParticleEmitter::EmitPending() {
	if (mSystem) {
		const uint32_t count = mPending < GetEmissionCap() ? mPending : GetEmissionCap();
		const USMetaAffine3D<float>& mtx = ModelToWorldMatrix();
		USMetaVec3D<float> offset;
		USMetaVec3D<float> velocity;
		for (uint32_t i = 0; i < count; ++i) {
			GetRandomParticle(offset, velocity);
			mtx.Transform(offset);
			mtx.TransformVec(velocity);
			mSystem->PushParticle(offset.mX, offset.mY, velocity.mX, velocity.mY);
		}
	}
	mPending = 0;
}

void KOVAParticleEmitter::OnGraphUpdate() {
	KOVATransform::OnGraphUpdate();
	EmitPending();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua type: KOVAParticleEmitter : KOVATransform, KOVAAction
/// Area: Particles
/// What the particle emitters share: a transform where particles appear, within a radius or a
/// rectangle, launched at an angle and speed in ranges, into a KOVAParticleSystem. The base has
/// no global (KOVAParticleEmitter is nil): scripts make a KOVAParticleTimedEmitter or a
/// KOVAParticleDistanceEmitter. A timed emitter that is never started emits only what surge
/// asks for, as the base does.

void KOVAParticleEmitter::FillClassTable(KOVALuaState& state) {
	KOVATransform::FillClassTable(state);
	KOVAAction::FillClassTable(state);
}

void KOVAParticleEmitter::FillMethodTable(KOVALuaState& state) {
	KOVATransform::FillMethodTable(state);
	KOVAAction::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"setAngle", _setAngle},
		{"setEmission", _setEmission},
		{"setMagnitude", _setMagnitude},
		{"setRadius", _setRadius},
		{"setRect", _setRect},
		{"setSystem", _setSystem},
		{"surge", _surge},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: emitter:setAngle(min: number, max: number) -> nil
/// The range of launch angles in degrees.
/// Param: min: the smallest launch angle, in degrees counter-clockwise from the emitter's x axis
///     (0 at first)
/// Param: max: the largest launch angle, in degrees (360 at first)
int KOVAParticleEmitter::_setAngle(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleEmitter, "UNN")
	self->SetAngleRange(state.GetFloat(2, 0.0f), state.GetFloat(3, 360.0f));
	return 0;
}

/// Lua: emitter:setEmission(min: integer, [max: integer = min]) -> nil
/// Particles per emission: from min up to but not including max (max only when they agree).
/// Param: min: the fewest particles per emission (1 at first)
/// Param: max: the bound of the count, not reached unless it equals min; absent means min
int KOVAParticleEmitter::_setEmission(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleEmitter, "UN")
	uint32_t min = state.GetUInt(2, 1);
	self->SetEmissionRange(min, state.GetUInt(3, min));
	return 0;
}

/// Lua: emitter:setMagnitude(min: number, [max: number = min]) -> nil
/// The range of launch speeds.
/// Param: min: the lowest launch speed, in the emitter's units per second (0 at first)
/// Param: max: the highest launch speed, in the emitter's units per second; absent means min
int KOVAParticleEmitter::_setMagnitude(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleEmitter, "UN")
	float min = state.GetFloat(2, 1.0f);
	self->SetMagnitudeRange(min, state.GetFloat(3, min));
	return 0;
}

/// Lua: emitter:setRadius(radius: number) -> nil
/// Lua: emitter:setRadius(min: number, max: number) -> nil
/// Particles appear at a distance from the emitter between 0 (or min) and the radius (or max).
/// Param: radius: the largest distance from the emitter, in its own units (the smallest is 0)
/// Param: min: the smallest distance from the emitter, in its own units
/// Param: max: the largest distance from the emitter, in its own units
int KOVAParticleEmitter::_setRadius(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleEmitter, "UN")
	if (state.Top() == 2) {
		self->SetRadiusRange(0.0f, state.GetFloat(2, 0.0f));
	} else {
		self->SetRadiusRange(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	}
	return 0;
}

/// Lua: emitter:setRect(x0: number, y0: number, x1: number, y1: number) -> nil
/// Particles appear within the rectangle (corners in either order) instead.
/// Param: x0: the x of one corner, in the emitter's own units
/// Param: y0: the y of one corner, in the emitter's own units
/// Param: x1: the x of the opposite corner, in the emitter's own units
/// Param: y1: the y of the opposite corner, in the emitter's own units
int KOVAParticleEmitter::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleEmitter, "UNNNN")
	self->SetRect(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	              state.GetFloat(5, 0.0f));
	return 0;
}

/// Lua: emitter:setSystem([system: KOVAParticleSystem]) -> nil
/// The system particles go into; nil or another kind of object clears it.
/// Param: system: the particle system to emit into; absent, nil or another object clears it
int KOVAParticleEmitter::_setSystem(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleEmitter, "U")
	self->SetSystem(state.GetLuaObject<KOVAParticleSystem>(2, true));
	return 0;
}

/// Lua: emitter:surge([count: integer]) -> nil
/// Emits count particles (a random emission count by default) at the emitter's next update.
/// Param: count: how many particles to add to the next update's emission, cut to the system's
///     pool size; absent means a random emission count
int KOVAParticleEmitter::_surge(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleEmitter, "U")
	// The random count is drawn even when a count is given, so that a script's sequence
	// of draws does not depend on whether it passes one.
	uint32_t count = self->GetRandomEmission();
	self->Surge(state.GetUInt(2, count));
	return 0;
}
