// KOVAAnimCurve.cpp: the float curve's eased blending between keys and its Lua methods
// (storage and sampling are KOVAAnimCurveValues<float>).
#include <sim/animation/KOVAAnimCurve.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USEaseCurve.h>

KOVAAnimCurve::KOVAAnimCurve() {
	RTTI_BEGIN(KOVAAnimCurve)
		RTTI_EXTEND(KOVAAnimCurveBase)
	RTTI_END
}

KOVAAnimCurve::~KOVAAnimCurve() {}

float KOVAAnimValueOps<float>::Blend(uint32_t mode, const float& from, const float& to, float fraction, float weight) {
	return USEaseCurve::BlendWeighted(mode, from, to, fraction, weight);
}

float KOVAAnimCurve::KeyValue(uint32_t index) const {
	return index < KeyCount() ? mValues[index] : 0.0f;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAAnimCurve : KOVAAnimCurveBase
/// Area: Simulation
/// An animation curve of numbers, eased between keys; linked by animations to one attribute, or used by a timer for keyframe events.
/// Made by: KOVAAnimCurve.new()
void KOVAAnimCurve::FillClassTable(KOVALuaState& state) {
	KOVAAnimCurveBase::FillClassTable(state);
}

void KOVAAnimCurve::FillMethodTable(KOVALuaState& state) {
	KOVAAnimCurveBase::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getValueAtTime", _getValueAtTime},
		{"setKey", _setKey},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: curve:getValueAtTime(time: number) -> value: number
/// Returns the curve's value at a time in seconds, after the wrap mode (0 without keys).
/// Param: time: the time to read at, in seconds
/// Return: value: the curve's value there; 0 when the curve has no keys
int KOVAAnimCurve::_getValueAtTime(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurve, "UN")
	state.PushFloat(self->ValueAt(state.GetFloat(2, 0.0f)));
	return 1;
}

/// Lua: curve:setKey(index: integer, time: number, [value: number = 0], [mode: integer = KOVAEaseType.SMOOTH], [weight: number = 1]) -> nil
/// Sets key index (from 1) to a value at a time in seconds, with the ease used from it to the next key and the ease's weight. An index outside the reserved keys logs the index message and changes nothing.
/// Param: index: the key's index, from 1 to the count reserved with reserveKeys
/// Param: time: the key's time, in seconds
/// Param: value: the curve's value at the key; absent means 0
/// Param: mode: the ease from this key to the next (a KOVAEaseType constant); absent means SMOOTH
/// Param: weight: how much of the ease is used, 1 the full ease and 0 linear; absent means 1
int KOVAAnimCurve::_setKey(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurve, "UNN")
	uint32_t index = state.GetUInt(2, 1) - 1;
	if (!self->KeyIndexInRangeOrReport(index, L)) return 0;
	self->SetKey(index, state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	             state.GetUInt(5, USEaseCurve::SMOOTH), state.GetFloat(6, 1.0f));
	return 0;
}
