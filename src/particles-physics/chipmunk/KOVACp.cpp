// KOVACp.cpp: the process-wide Chipmunk tuning values, their conversion for the library's
// per-space settings and the singleton's Lua class functions.
#include <particles-physics/chipmunk/KOVACp.h>
#include <core/lua/KOVABinding.h>
#include <chipmunk/chipmunk.h>
#include <cmath>
#include <limits>

float KOVACp::sBiasCoefficient = KOVACp::DEFAULT_BIAS_COEFFICIENT;
float KOVACp::sCollisionSlop = KOVACp::DEFAULT_COLLISION_SLOP;
uint32_t KOVACp::sContactPersistence = KOVACp::DEFAULT_CONTACT_PERSISTENCE;

KOVACp::KOVACp() {
	RTTI_BEGIN(KOVACp)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVACp::~KOVACp() {}

bool KOVACp::SetBiasCoefficient(float value) {
	if (!(value >= 0.0f && value <= 1.0f)) return false;
	sBiasCoefficient = value;
	return true;
}

bool KOVACp::SetCollisionSlop(float value) {
	if (!(value >= 0.0f) || !std::isfinite(value)) return false;
	sCollisionSlop = value;
	return true;
}

void KOVACp::ResetDefaults() {
	sBiasCoefficient = DEFAULT_BIAS_COEFFICIENT;
	sCollisionSlop = DEFAULT_COLLISION_SLOP;
	sContactPersistence = DEFAULT_CONTACT_PERSISTENCE;
}

double KOVACp::PerSecondErrorBias(float coefficient, double step) {
	return std::pow(1.0 - (double)coefficient, 1.0 / step);
}

void KOVACp::ApplyToSpace(cpSpace* space, double step) {
	cpSpaceSetCollisionSlop(space, sCollisionSlop);
	cpSpaceSetCollisionBias(space, PerSecondErrorBias(sBiasCoefficient, step));
	cpSpaceSetCollisionPersistence(space, sContactPersistence);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua singleton: KOVACp
/// Area: Physics (Chipmunk)
/// Settings shared by every KOVACpSpace (applied as each steps): how fast overlaps are
/// corrected, how much overlap is allowed, and how long contacts are remembered.
/// Field: INFINITY: number: positive infinity, for infinite masses and moments and for no limit

void KOVACp::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "INFINITY", std::numeric_limits<float>::infinity());
	luaL_Reg regTable[] = {
		{"getBiasCoefficient", _getBiasCoefficient},
		{"getCollisionSlop", _getCollisionSlop},
		{"getContactPersistence", _getContactPersistence},
		{"setBiasCoefficient", _setBiasCoefficient},
		{"setCollisionSlop", _setCollisionSlop},
		{"setContactPersistence", _setContactPersistence},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVACp.getBiasCoefficient() -> coefficient: number
/// The fraction of overlap corrected per step, 0–1.
/// Return: coefficient: the fraction of overlap corrected per step, 0 to 1 (0.1 at first)
int KOVACp::_getBiasCoefficient(lua_State* L) {
	KOVALuaState state(L);
	state.PushFloat(sBiasCoefficient);
	return 1;
}

/// Lua: KOVACp.getCollisionSlop() -> slop: number
/// The overlap allowed between shapes, in world units.
/// Return: slop: the overlap allowed between shapes, in world units (0.1 at first)
int KOVACp::_getCollisionSlop(lua_State* L) {
	KOVALuaState state(L);
	state.PushFloat(sCollisionSlop);
	return 1;
}

/// Lua: KOVACp.getContactPersistence() -> steps: integer
/// How many steps a contact is remembered after the shapes part.
/// Return: steps: how many steps a contact is kept after the shapes part (3 at first)
int KOVACp::_getContactPersistence(lua_State* L) {
	KOVALuaState state(L);
	state.PushUInt(sContactPersistence);
	return 1;
}

/// Lua: KOVACp.setBiasCoefficient([coefficient: number]) -> nil
/// Sets the fraction of overlap corrected per step; outside 0–1 is refused with a log line.
/// Left out, keeps the current value.
/// Param: coefficient: the fraction of overlap corrected per step, 0 to 1; absent keeps the
///     current value
int KOVACp::_setBiasCoefficient(lua_State* L) {
	KOVALuaState state(L);
	float value = state.GetFloat(1, sBiasCoefficient);
	if (!SetBiasCoefficient(value)) {
		LogPrintf("KOVACp.setBiasCoefficient: %g refused (a fraction from 0 to 1); value unchanged\n", (double)value);
	}
	return 0;
}

/// Lua: KOVACp.setCollisionSlop([slop: number]) -> nil
/// Sets the overlap allowed, in world units; a value that is not a finite number of 0 or more
/// is refused with a log line. Left out, keeps the current value.
/// Param: slop: the overlap allowed between shapes, in world units, 0 or more; absent keeps the
///     current value
int KOVACp::_setCollisionSlop(lua_State* L) {
	KOVALuaState state(L);
	float value = state.GetFloat(1, sCollisionSlop);
	if (!SetCollisionSlop(value)) {
		LogPrintf("KOVACp.setCollisionSlop: %g refused (a finite distance, 0 or more); value unchanged\n", (double)value);
	}
	return 0;
}

/// Lua: KOVACp.setContactPersistence([steps: integer]) -> nil
/// Sets how many steps a contact is remembered; left out, keeps the current value.
/// Param: steps: how many steps a contact is kept after the shapes part, 0 or more; absent
///     keeps the current value
int KOVACp::_setContactPersistence(lua_State* L) {
	KOVALuaState state(L);
	SetContactPersistence(state.GetUInt(1, sContactPersistence));
	return 0;
}
