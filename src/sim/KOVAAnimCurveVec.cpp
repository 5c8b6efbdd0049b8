// KOVAAnimCurveVec.cpp: vector values per key, per-component blending between keys and the
// vector curve's Lua methods.
#include <sim/KOVAAnimCurveVec.h>
#include <core/KOVALogMgr.h>
#include <core/USEaseCurve.h>

// Stores one vector per key in mValues, parallel to the base class's mKeys, which hold mode and
// weight. A read by time goes through FindSpan to ValueOfSpan, which picks a key, blends towards
// the next one and adds the drift of completed cycles. The attribute methods reuse that path,
// while OnGraphUpdate caches the result for mTime in mValue. The Lua methods end in the same
// ValueAt and SetKey that C++ callers use.
KOVAAnimCurveVec::KOVAAnimCurveVec() : mValue(0.0f, 0.0f, 0.0f) {
	RTTI_BEGIN(KOVAAnimCurveVec)
		RTTI_EXTEND(KOVAAnimCurveBase)
	RTTI_END
}

KOVAAnimCurveVec::~KOVAAnimCurveVec() {}

// Returns the size the array really has after Init, not the count asked for.
uint32_t KOVAAnimCurveVec::ResizeValueArray(uint32_t count) {
	mValues.Init(count);
	return mValues.Size();
}

void KOVAAnimCurveVec::SetKey(uint32_t index, float time, const Vec& value, uint32_t mode, float weight) {
	// This one check guards both arrays, so mValues must hold at least KeyCount() entries.
	if (index >= KeyCount()) return;
	KOVAAnimCurveBase::SetKey(index, time, mode, weight);
	mValues[index] = value;
}

KOVAAnimCurveVec::Vec KOVAAnimCurveVec::CurveDelta() const {
	uint32_t count = KeyCount();
	// A single key has no first-to-last distance, so cycles add no drift to it.
	if (count < 2) return Vec(0.0f, 0.0f, 0.0f);
	Vec delta = mValues[count - 1];
	delta.Sub(mValues[0]);
	return delta;
}

KOVAAnimCurveVec::Vec KOVAAnimCurveVec::ValueOfSpan(const KOVAAnimSpan& span) const {
	uint32_t count = KeyCount();
	if (!count) return Vec(0.0f, 0.0f, 0.0f);
	// A key ID past the end falls back to the last key; with 3 keys, ID 7 becomes 2.
	uint32_t i = span.mKeyID < count ? span.mKeyID : count - 1;
	Vec value = mValues[i];
	// A fraction of 0 needs no blend, and the last key has no successor: without the second test,
	// mValues[i + 1] would be read past the end.
	if (span.mFraction > 0.0f && i + 1 < count) {
		const KOVAAnimKey& key = mKeys[i];
		USEaseCurve::BlendVec3(key.mMode, mValues[i], mValues[i + 1], value, span.mFraction, key.mWeight);
	}
	// Each cycle shifts the curve by its whole first-to-last difference. With keys running from
	// (0, 0, 0) to (10, 0, 0), a local value of (4, 0, 0) in cycle 2 becomes (24, 0, 0).
	if (span.mCycle != 0.0f) {
		Vec delta = CurveDelta();
		delta.Scale(span.mCycle);
		value.Add(delta);
	}
	return value;
}

void KOVAAnimCurveVec::AccessValueAttribute(KOVAAttrRecord& attr, uint32_t op) {
	attr.mFlags = KOVAAttrRecord::ATTR_READ_WRITE;
	switch (op) {
		case KOVAAttrRecord::ATTR_GET:
			attr.SetValue<Vec>(mValue);
			break;
		// A value set or added here lasts until the next OnGraphUpdate, which recomputes mValue
		// from the keys.
		case KOVAAttrRecord::ATTR_SET:
			mValue = attr.GetValue<Vec>(mValue);
			break;
		case KOVAAttrRecord::ATTR_ADD:
			// A record of another type changes nothing (the convention of every attribute).
			if (attr.Holds<Vec>()) mValue.Add(attr.GetValue<Vec>(mValue));
			break;
		default:
			break;
	}
}

// Both ends carry their cycle shift, so a step over the wrap stays continuous: on a curve from 0
// to 10, going from 9 in cycle 0 to 1 in cycle 1 gives 11 - 9 = 2, not -8.
void KOVAAnimCurveVec::StoreValueDelta(KOVAAttrRecord& attr, const KOVAAnimSpan& span1, const KOVAAnimSpan& span2) {
	Vec delta = ValueOfSpan(span2);
	delta.Sub(ValueOfSpan(span1));
	attr.SetValue<Vec>(delta);
}

void KOVAAnimCurveVec::StoreValueAt(KOVAAttrRecord& attr, const KOVAAnimSpan& span) {
	attr.SetValue<Vec>(ValueOfSpan(span));
}

void KOVAAnimCurveVec::StoreZeroValue(KOVAAttrRecord& attr) {
	attr.SetValue<Vec>(Vec(0.0f, 0.0f, 0.0f));
}

void KOVAAnimCurveVec::OnGraphUpdate() {
	mValue = ValueAt(mTime);
}

//================================================================//
// --- Lua binding ---
//================================================================//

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

/// Lua: curve:getValueAtTime([time = 0]) -> x, y, z
int KOVAAnimCurveVec::_getValueAtTime(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveVec, "UN")
	Vec v = self->ValueAt(state.GetFloat(2, 0.0f));
	state.PushFloat(v.mX);
	state.PushFloat(v.mY);
	state.PushFloat(v.mZ);
	return 3;
}

/// Lua: curve:setKey([index = 1, time = 0, x = 0, y = 0, z = 0, mode = SMOOTH, weight = 1]) -> nil
int KOVAAnimCurveVec::_setKey(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveVec, "UNNNN")
	uint32_t index = state.GetUInt(2, 1) - 1;
	// Lua counts keys from 1. Index 0 has wrapped to 4294967295 in the unsigned subtraction, so
	// the upper bound alone turns it away.
	if (!self->KeyIndexInRangeOrReport(index, L)) return 0;
	Vec v(state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f), state.GetFloat(6, 0.0f));
	self->SetKey(index, state.GetFloat(3, 0.0f), v, state.GetUInt(7, USEaseCurve::SMOOTH), state.GetFloat(8, 1.0f));
	return 0;
}
