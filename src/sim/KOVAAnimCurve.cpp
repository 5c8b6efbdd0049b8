// KOVAAnimCurve.cpp: float values per key, eased blending between keys and the float
// curve's Lua methods.
#include <sim/KOVAAnimCurve.h>
#include <core/KOVALogMgr.h>
#include <core/USEaseCurve.h>

KOVAAnimCurve::KOVAAnimCurve() {
	RTTI_BEGIN(KOVAAnimCurve)
		RTTI_EXTEND(KOVAAnimCurveBase)
	RTTI_END
}

KOVAAnimCurve::~KOVAAnimCurve() {}

uint32_t KOVAAnimCurve::ResizeValueArray(uint32_t count) {
	mValues.Init(count);
	return mValues.Size();
}

float KOVAAnimCurve::KeyValue(uint32_t index) const {
	return index < KeyCount() ? mValues[index] : 0.0f;
}

// Keeps the values in step with the base's keys: time, mode and weight go to the base, the value
// to the same index here. An index past the last key is ignored.
void KOVAAnimCurve::SetKey(uint32_t index, float time, float value, uint32_t mode, float weight) {
	if (index >= KeyCount()) return;
	KOVAAnimCurveBase::SetKey(index, time, mode, weight);
	mValues[index] = value;
}

float KOVAAnimCurve::ValueOfSpan(const KOVAAnimSpan& span) const {
	uint32_t count = KeyCount();
	if (!count) return 0.0f;
	uint32_t i = span.mKeyID < count ? span.mKeyID : count - 1;
	float value = mValues[i];
	// The blend uses the mode and weight of the key on the left of the segment; the last key has
	// no successor, so its value stands whatever the fraction.
	if (span.mFraction > 0.0f && i + 1 < count) {
		const KOVAAnimKey& key = mKeys[i];
		value = USEaseCurve::BlendWeighted(key.mMode, value, mValues[i + 1], span.mFraction, key.mWeight);
	}
	// Each cycle shifts the result by the curve's rise from first to last key, so a repeat
	// continues from where the previous one ended. With values 2, 5 and 8 and mCycle 2, key 0
	// gives 2 + 2 * (8 - 2) = 14.
	if (span.mCycle != 0.0f && count >= 2) {
		value += span.mCycle * (mValues[count - 1] - mValues[0]);
	}
	return value;
}

float KOVAAnimCurve::ValueAt(float time) const {
	return ValueOfSpan(FindSpan(time));
}

void KOVAAnimCurve::AccessValueAttribute(KOVAAttrRecord& attr, uint32_t op) {
	mValue = attr.ApplyFloat(mValue, op, KOVAAttrRecord::ATTR_READ_WRITE);
}

// The change runs from span1 to span2, so their order sets the sign: values 3 and then 7 store 4.
void KOVAAnimCurve::StoreValueDelta(KOVAAttrRecord& attr, const KOVAAnimSpan& span1, const KOVAAnimSpan& span2) {
	attr.SetValue<float>(ValueOfSpan(span2) - ValueOfSpan(span1));
}

void KOVAAnimCurve::StoreValueAt(KOVAAttrRecord& attr, const KOVAAnimSpan& span) {
	attr.SetValue<float>(ValueOfSpan(span));
}

void KOVAAnimCurve::StoreZeroValue(KOVAAttrRecord& attr) {
	attr.SetValue<float>(0.0f);
}

void KOVAAnimCurve::OnGraphUpdate() {
	mValue = ValueAt(mTime);
}

//================================================================//
// --- Lua binding ---
//================================================================//

void KOVAAnimCurve::FillClassTable(KOVALuaState& state) {
	KOVAAnimCurveBase::FillClassTable(state);
}

void KOVAAnimCurve::FillMethodTable(KOVALuaState& state) {
	// The base goes first, so if both register a name, this class's function is the one left in
	// the table.
	KOVAAnimCurveBase::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getValueAtTime", _getValueAtTime},
		{"setKey", _setKey},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: curve:getValueAtTime([time = 0]) -> number
int KOVAAnimCurve::_getValueAtTime(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurve, "UN")
	state.PushFloat(self->ValueAt(state.GetFloat(2, 0.0f)));
	return 1;
}

/// Lua: curve:setKey([index = 1, time = 0, value = 0, mode = SMOOTH, weight = 1]) -> nil
/// An index outside the reserved keys is reported and changes nothing.
int KOVAAnimCurve::_setKey(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurve, "UNN")
	uint32_t index = state.GetUInt(2, 1) - 1;
	// Lua indices start at 1; an index of 0 wraps to 4294967295 in the unsigned subtraction and so
	// falls outside the keys.
	if (!self->KeyIndexInRangeOrReport(index, L)) return 0;
	self->SetKey(index, state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	             state.GetUInt(5, USEaseCurve::SMOOTH), state.GetFloat(6, 1.0f));
	return 0;
}
