// KOVAParticleDistanceEmitter.cpp: batches laid out along the distance emitter's path, and
// its Lua methods.
#include <particles-physics/particles/KOVAParticleDistanceEmitter.h>
#include <particles-physics/particles/KOVAParticleRandom.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <core/lua/KOVABinding.h>

KOVAParticleDistanceEmitter::KOVAParticleDistanceEmitter() {
	RTTI_BEGIN(KOVAParticleDistanceEmitter)
		RTTI_EXTEND(KOVAParticleEmitter)
	RTTI_END
}

KOVAParticleDistanceEmitter::~KOVAParticleDistanceEmitter() {}

void KOVAParticleDistanceEmitter::Tick(float step) {
	RequestUpdate();
}

void KOVAParticleDistanceEmitter::OnGraphUpdate() {
	KOVATransform::OnGraphUpdate();
	// Surge on a distance emitter emits at its current place, as on the others.
	EmitPending();

	KOVAParticleSystem* system = GetSystem();
	if (!system) {
		mReset = true;
		return;
	}

	const USMetaAffine3D<float>& mtx = ModelToWorldMatrix();
	const USMetaVec3D<float> location(mtx.m[USMetaAffine3D<float>::C3_R0], mtx.m[USMetaAffine3D<float>::C3_R1],
	                                  mtx.m[USMetaAffine3D<float>::C3_R2]);
	USMetaVec3D<float> direction = location;
	direction.Sub(mLastLocation);
	const float length = direction.Length();
	float distance = length;
	if (distance <= 0.000001f && distance >= -0.000001f) distance = 0.0f;

	if (mReset) {
		mThreshold = KOVAParticleRandom::Range(mDistanceRange[0], mDistanceRange[1]);
		mLastLocation = location;
		mReset = false;
		return;
	}
	// A threshold of 0 (drawn from the range before setDistance gave one) is drawn again,
	// or the emitter would stay silent until reset. Written so that a threshold that is
	// not a number stops here too.
	if (!(mThreshold > 0.0f)) mThreshold = KOVAParticleRandom::Range(mDistanceRange[0], mDistanceRange[1]);
	if (!(mThreshold > 0.0f) || !(distance >= mThreshold)) return;

	if (length != 0.0f) direction.Scale(1.0f / length);
	// The batches face the direction of travel: local y along it, local x to its right.
	USMetaAffine3D<float> frame;
	frame.Ident();
	frame.m[USMetaAffine3D<float>::C0_R0] = direction.mY;
	frame.m[USMetaAffine3D<float>::C0_R1] = -direction.mX;
	frame.m[USMetaAffine3D<float>::C1_R0] = direction.mX;
	frame.m[USMetaAffine3D<float>::C1_R1] = direction.mY;
	frame.Multiply(frame, mtx);

	const uint32_t cap = GetEmissionCap();
	const uint32_t maxBatches = cap > 0 ? cap : 1;
	uint32_t remaining = cap;
	uint32_t batches = 0;
	USMetaVec3D<float> offset;
	USMetaVec3D<float> velocity;
	for (;;) {
		uint32_t count = GetRandomEmission();
		if (count > remaining) count = remaining;
		remaining -= count;
		for (uint32_t i = 0; i < count; ++i) {
			GetRandomParticle(offset, velocity);
			frame.Transform(offset);
			frame.TransformVec(velocity);
			// The frame carries the offset to the emitter's place; each batch belongs
			// where its distance began.
			system->PushParticle(offset.mX + mLastLocation.mX - location.mX,
			                     offset.mY + mLastLocation.mY - location.mY, velocity.mX, velocity.mY);
		}

		USMetaVec3D<float> advance = direction;
		advance.Scale(mThreshold);
		mLastLocation.Add(advance);
		distance -= mThreshold;
		mThreshold = KOVAParticleRandom::Range(mDistanceRange[0], mDistanceRange[1]);
		++batches;

		if (!(mThreshold > 0.0f) || !(distance >= mThreshold)) break;
		if (batches >= maxBatches || remaining == 0) {
			// Further batches would only recycle this update's particles (or never end,
			// for a tiny distance and a huge move): the rest of the path is skipped.
			mLastLocation = location;
			break;
		}
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAParticleDistanceEmitter : KOVAParticleEmitter
/// Area: Particles
/// Emits particles as it moves: a batch each time it has travelled a distance, for trails.
/// Made by: KOVAParticleDistanceEmitter.new()

void KOVAParticleDistanceEmitter::FillMethodTable(KOVALuaState& state) {
	KOVAParticleEmitter::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reset", _reset},
		{"setDistance", _setDistance},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: emitter:reset() -> nil
/// The next update records the location and emits nothing (after a jump).
int KOVAParticleDistanceEmitter::_reset(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleDistanceEmitter, "U")
	self->Reset();
	return 0;
}

/// Lua: emitter:setDistance(min: number, [max: number = min]) -> nil
/// The distance travelled between batches, drawn between min and max.
/// Param: min: the shortest distance travelled between batches, in world units (0 at first)
/// Param: max: the longest distance travelled between batches, in world units; absent means min
int KOVAParticleDistanceEmitter::_setDistance(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleDistanceEmitter, "UN")
	float min = state.GetFloat(2, 0.0f);
	self->SetDistanceRange(min, state.GetFloat(3, min));
	return 0;
}
