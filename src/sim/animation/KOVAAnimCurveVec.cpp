// KOVAAnimCurveVec.cpp: per-component blending between vector keys and the vector curve's
// Lua methods (storage and sampling are KOVAAnimCurveValues<Vec>).
#include <sim/animation/KOVAAnimCurveVec.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USEaseCurve.h>

KOVAAnimCurveVec::KOVAAnimCurveVec() {
	RTTI_BEGIN(KOVAAnimCurveVec)
		RTTI_EXTEND(KOVAAnimCurveBase)
	RTTI_END
}

KOVAAnimCurveVec::~KOVAAnimCurveVec() {}

KOVAAnimValueOps<USMetaVec3D<float>>::Vec KOVAAnimValueOps<USMetaVec3D<float>>::Blend(
	uint32_t mode, const Vec& from, const Vec& to, float fraction, float weight) {
	Vec value = from;
	USEaseCurve::BlendVec3(mode, from, to, value, fraction, weight);
	return value;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAAnimCurveVec : KOVAAnimCurveBase
/// Area: Simulation
/// An animation curve of 3D vectors, each component eased between keys.
/// Made by: KOVAAnimCurveVec.new()
void KOVAAnimCurveVec::FillClassTable(KOVALuaState& state) {
	KOVAAnimCurveBase::FillClassTable(state);
}

void KOVAAnimCurveVec::FillMethodTable(KOVALuaState& state) {
	KOVAAnimCurveBase::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getValueAtTime", _getValueAtTime},
		{"setKey", _setKey},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: curve:getValueAtTime(time: number) -> x: number, y: number, z: number
/// Returns the curve's vector at a time in seconds, after the wrap mode.
/// Param: time: the time to read at, in seconds
/// Return: x: the x of the vector at that time
/// Return: y: the y of the vector at that time
/// Return: z: the z of the vector at that time
int KOVAAnimCurveVec::_getValueAtTime(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveVec, "UN")
	Vec v = self->ValueAt(state.GetFloat(2, 0.0f));
	state.PushFloat(v.mX);
	state.PushFloat(v.mY);
	state.PushFloat(v.mZ);
	return 3;
}

/// Lua: curve:setKey(index: integer, time: number, x: number, y: number, [z: number = 0], [mode: integer = KOVAEaseType.SMOOTH], [weight: number = 1]) -> nil
/// Sets key index (from 1) to a vector at a time in seconds, with the ease to the next key. An index outside the reserved keys logs the index message and changes nothing.
/// Param: index: the key's index, from 1 to the count reserved with reserveKeys
/// Param: time: the key's time, in seconds
/// Param: x: the x of the vector at the key
/// Param: y: the y of the vector at the key
/// Param: z: the z of the vector at the key; absent means 0
/// Param: mode: the ease from this key to the next (a KOVAEaseType constant); absent means SMOOTH
/// Param: weight: how much of the ease is used, 1 the full ease and 0 linear; absent means 1
int KOVAAnimCurveVec::_setKey(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveVec, "UNNNN")
	uint32_t index = state.GetUInt(2, 1) - 1;
	if (!self->KeyIndexInRangeOrReport(index, L)) return 0;
	Vec v(state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f), state.GetFloat(6, 0.0f));
	self->SetKey(index, state.GetFloat(3, 0.0f), v, state.GetUInt(7, USEaseCurve::SMOOTH), state.GetFloat(8, 1.0f));
	return 0;
}
