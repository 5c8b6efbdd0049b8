// KOVAAnimCurveQuat.cpp: spherical blending between rotation keys and the quaternion
// curve's Lua methods (storage and sampling are KOVAAnimCurveValues<USQuaternion>).
#include <sim/animation/KOVAAnimCurveQuat.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USEaseCurve.h>

USQuaternion KOVAAnimValueOps<USQuaternion>::Zero() {
	USQuaternion q;
	q.SetComponents(0.0f, 0.0f, 0.0f, 0.0f);
	return q;
}

USQuaternion KOVAAnimValueOps<USQuaternion>::Empty() {
	USQuaternion q;
	q.SetIdentity();
	return q;
}

USQuaternion KOVAAnimValueOps<USQuaternion>::Blend(uint32_t mode, const USQuaternion& from, const USQuaternion& to,
                                                   float fraction, float weight) {
	return USQuaternion::Slerp(from, to, USEaseCurve::EvaluateWeighted(mode, fraction, weight));
}

KOVAAnimCurveQuat::KOVAAnimCurveQuat() {
	RTTI_BEGIN(KOVAAnimCurveQuat)
		RTTI_EXTEND(KOVAAnimCurveBase)
	RTTI_END
}

KOVAAnimCurveQuat::~KOVAAnimCurveQuat() {}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAAnimCurveQuat : KOVAAnimCurveBase
/// Area: Simulation
/// An animation curve of rotations, kept as quaternions and blended spherically between keys.
/// Made by: KOVAAnimCurveQuat.new()
void KOVAAnimCurveQuat::FillClassTable(KOVALuaState& state) {
	KOVAAnimCurveBase::FillClassTable(state);
}

void KOVAAnimCurveQuat::FillMethodTable(KOVALuaState& state) {
	KOVAAnimCurveBase::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getValueAtTime", _getValueAtTime},
		{"getValueQuatAtTime", _getValueQuatAtTime},
		{"setKey", _setKey},
		{"setKeyQuat", _setKeyQuat},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: curve:getValueAtTime(time: number) -> x: number, y: number, z: number
/// Returns the rotation at a time in seconds as Euler angles in degrees.
/// Param: time: the time to read at, in seconds
/// Return: x: the rotation about the x axis, in degrees
/// Return: y: the rotation about the y axis, in degrees
/// Return: z: the rotation about the z axis, in degrees
int KOVAAnimCurveQuat::_getValueAtTime(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveQuat, "UN")
	USQuaternion q = self->ValueAt(state.GetFloat(2, 0.0f));
	float x, y, z;
	q.ToEulerDegrees(x, y, z);
	state.PushFloat(x);
	state.PushFloat(y);
	state.PushFloat(z);
	return 3;
}

/// Lua: curve:getValueQuatAtTime(time: number) -> x: number, y: number, z: number, w: number
/// Returns the rotation at a time in seconds as a quaternion: the vector part, then the scalar.
/// Param: time: the time to read at, in seconds
/// Return: x: the x of the quaternion's vector part
/// Return: y: the y of the quaternion's vector part
/// Return: z: the z of the quaternion's vector part
/// Return: w: the quaternion's scalar part
int KOVAAnimCurveQuat::_getValueQuatAtTime(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveQuat, "UN")
	USQuaternion q = self->ValueAt(state.GetFloat(2, 0.0f));
	state.PushFloat(q.mQ1);
	state.PushFloat(q.mQ2);
	state.PushFloat(q.mQ3);
	state.PushFloat(q.mQ0);
	return 4;
}

/// Lua: curve:setKey(index: integer, time: number, x: number, y: number, [z: number = 0], [mode: integer = KOVAEaseType.SMOOTH], [weight: number = 1]) -> nil
/// Sets key index (from 1) to a rotation given as Euler angles in degrees, at a time in seconds. An index outside the reserved keys logs the index message and changes nothing.
/// Param: index: the key's index, from 1 to the count reserved with reserveKeys
/// Param: time: the key's time, in seconds
/// Param: x: the rotation about the x axis at the key, in degrees
/// Param: y: the rotation about the y axis at the key, in degrees
/// Param: z: the rotation about the z axis at the key, in degrees; absent means 0
/// Param: mode: the ease from this key to the next (a KOVAEaseType constant); absent means SMOOTH
/// Param: weight: how much of the ease is used, 1 the full ease and 0 linear; absent means 1
int KOVAAnimCurveQuat::_setKey(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveQuat, "UNNNN")
	uint32_t index = state.GetUInt(2, 1) - 1;
	if (!self->KeyIndexInRangeOrReport(index, L)) return 0;
	USQuaternion q;
	q.FromEulerDegrees(state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f), state.GetFloat(6, 0.0f));
	self->SetKey(index, state.GetFloat(3, 0.0f), q, state.GetUInt(7, USEaseCurve::SMOOTH), state.GetFloat(8, 1.0f));
	return 0;
}

/// Lua: curve:setKeyQuat(index: integer, time: number, x: number, y: number, z: number, [w: number = 0], [mode: integer = KOVAEaseType.SMOOTH], [weight: number = 1]) -> nil
/// Sets key index (from 1) to the quaternion with vector part (x, y, z) and scalar w, taken as given (not normalised). An index outside the reserved keys logs the index message and changes nothing.
/// Param: index: the key's index, from 1 to the count reserved with reserveKeys
/// Param: time: the key's time, in seconds
/// Param: x: the x of the quaternion's vector part
/// Param: y: the y of the quaternion's vector part
/// Param: z: the z of the quaternion's vector part
/// Param: w: the quaternion's scalar part; absent means 0
/// Param: mode: the ease from this key to the next (a KOVAEaseType constant); absent means SMOOTH
/// Param: weight: how much of the ease is used, 1 the full ease and 0 linear; absent means 1
int KOVAAnimCurveQuat::_setKeyQuat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveQuat, "UNNNNN")
	uint32_t index = state.GetUInt(2, 1) - 1;
	if (!self->KeyIndexInRangeOrReport(index, L)) return 0;
	USQuaternion q;
	q.SetComponents(state.GetFloat(7, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f), state.GetFloat(6, 0.0f));
	self->SetKey(index, state.GetFloat(3, 0.0f), q, state.GetUInt(8, USEaseCurve::SMOOTH), state.GetFloat(9, 1.0f));
	return 0;
}
