// KOVABox2DJointAccessors.h: the joint Lua methods whose logic is the same for every joint kind
// that has them (a value read or set in script units, a flag, a limit range, a motor), as
// templates over the binding class and the physics joint's own member functions. Each joint
// class lists them in its method table beside the methods that are its own.
#pragma once
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>

/// How a physics value crosses to scripts: in meters ÷ u (forces too), in u² (torques), in
/// degrees (angles and angular speeds), or as it is.
enum class KOVABox2DUnit { PLAIN, PER_U, PER_U2, DEGREES };

/// How a set value is checked: finite, or a finite limit of at least 0 (maximum forces and
/// torques); a refusal logs message 7 and changes nothing.
enum class KOVABox2DCheck { FINITE, LIMIT };

namespace KOVABox2DJointAccess {

inline float ToScript(KOVABox2DUnit unit, float value, float u) {
	switch (unit) {
		case KOVABox2DUnit::PER_U: return value / u;
		case KOVABox2DUnit::PER_U2: return value / (u * u);
		case KOVABox2DUnit::DEGREES: return value * KOVABox2DBinding::RAD_TO_DEG;
		default: return value;
	}
}

inline float FromScript(KOVABox2DUnit unit, float value, float u) {
	switch (unit) {
		case KOVABox2DUnit::PER_U: return value * u;
		case KOVABox2DUnit::PER_U2: return value * u * u;
		case KOVABox2DUnit::DEGREES: return value * KOVABox2DBinding::DEG_TO_RAD;
		default: return value;
	}
}

inline bool Accept(lua_State* L, KOVABox2DCheck check, float value) {
	return check == KOVABox2DCheck::LIMIT ? KOVABox2DLimitOrReport(L, value) : KOVABox2DFiniteOrReport(L, {value});
}

template <typename CLASS, typename B2, float (B2::*GET)() const, KOVABox2DUnit UNIT>
int _getFloat(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(CLASS, B2)
	state.PushFloat(ToScript(UNIT, (joint->*GET)(), u));
	return 1;
}

template <typename CLASS, typename B2, bool (B2::*GET)() const>
int _getFlag(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(CLASS, B2)
	state.PushBool((joint->*GET)());
	return 1;
}

template <typename CLASS, typename B2, void (B2::*SET)(float), KOVABox2DUnit UNIT, KOVABox2DCheck CHECK>
int _setFloat(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(CLASS, B2)
	float value = FromScript(UNIT, state.GetFloat(2, 0.0f), u);
	if (Accept(L, CHECK, value)) (joint->*SET)(value);
	return 0;
}

template <typename CLASS, typename B2, void (B2::*SET)(bool)>
int _setFlag(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(CLASS, B2)
	(joint->*SET)(state.GetBool(2, true));
	return 0;
}

/// on; lower above upper is refused)
template <typename CLASS, typename B2, KOVABox2DUnit UNIT>
int _setLimit(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(CLASS, B2)
	float lower = FromScript(UNIT, state.GetFloat(2, 0.0f), u);
	float upper = FromScript(UNIT, state.GetFloat(3, 0.0f), u);
	if (!KOVABox2DFiniteOrReport(L, {lower, upper})) return 0;
	if (lower > upper) {
		KOVABox2DRefuse(L, "lower limit %g is above upper limit %g; limits unchanged", (double)state.GetFloat(2, 0.0f),
		                (double)state.GetFloat(3, 0.0f));
		return 0;
	}
	joint->SetLimits(lower, upper);
	joint->EnableLimit(true);
	return 0;
}

/// units; the motor runs when forceOn is true or the speed is not 0)
template <typename CLASS, typename B2, KOVABox2DUnit SPEED_UNIT, void (B2::*SET_MAX)(float), KOVABox2DUnit MAX_UNIT>
int _setMotor(lua_State* L) {
	KOVA_BOX2D_JOINT_SETUP(CLASS, B2)
	float speed = FromScript(SPEED_UNIT, state.GetFloat(2, 0.0f), u);
	float most = FromScript(MAX_UNIT, state.GetFloat(3, 0.0f), u);
	bool forceOn = state.GetBool(4, false);
	if (!KOVABox2DFiniteOrReport(L, {speed}) || !KOVABox2DLimitOrReport(L, most)) return 0;
	joint->SetMotorSpeed(speed);
	(joint->*SET_MAX)(most);
	joint->EnableMotor(forceOn || speed != 0.0f);
	return 0;
}

} // namespace KOVABox2DJointAccess
