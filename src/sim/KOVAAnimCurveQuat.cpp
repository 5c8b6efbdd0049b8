// KOVAAnimCurveQuat.cpp: rotation values per key, spherical blending between keys and the
// quaternion curve's Lua methods.
#include <sim/KOVAAnimCurveQuat.h>
#include <core/KOVALogMgr.h>
#include <core/USEaseCurve.h>

namespace {

USQuaternion Zero() {
	USQuaternion q;
	q.SetComponents(0.0f, 0.0f, 0.0f, 0.0f);
	return q;
}

} // namespace

KOVAAnimCurveQuat::KOVAAnimCurveQuat() {
	RTTI_BEGIN(KOVAAnimCurveQuat)
		RTTI_EXTEND(KOVAAnimCurveBase)
	RTTI_END
	mValue.SetIdentity();
}

KOVAAnimCurveQuat::~KOVAAnimCurveQuat() {}

uint32_t KOVAAnimCurveQuat::ResizeValueArray(uint32_t count) {
	mValues.Init(count);
	return mValues.Size();
}

void KOVAAnimCurveQuat::SetKey(uint32_t index, float time, const USQuaternion& value, uint32_t mode, float weight) {
	if (index >= KeyCount()) return;
	KOVAAnimCurveBase::SetKey(index, time, mode, weight);
	mValues[index] = value;
}

USQuaternion KOVAAnimCurveQuat::CurveDelta() const {
	uint32_t count = KeyCount();
	if (count < 2) return Zero();
	USQuaternion delta = mValues[count - 1];
	delta.SubtractComponents(mValues[0]);
	return delta;
}

USQuaternion KOVAAnimCurveQuat::ValueOfSpan(const KOVAAnimSpan& span) const {
	uint32_t count = KeyCount();
	USQuaternion value;
	if (!count) {
		value.SetIdentity();
		return value;
	}
	uint32_t i = span.mKeyID < count ? span.mKeyID : count - 1;
	value = mValues[i];
	if (span.mFraction > 0.0f && i + 1 < count) {
		const KOVAAnimKey& key = mKeys[i];
		float t = USEaseCurve::EvaluateWeighted(key.mMode, span.mFraction, key.mWeight);
		value = USQuaternion::Slerp(value, mValues[i + 1], t);
	}
	if (span.mCycle != 0.0f) {
		USQuaternion delta = CurveDelta();
		delta.ScaleComponents(span.mCycle);
		value.AddComponents(delta);
	}
	return value;
}

void KOVAAnimCurveQuat::AccessValueAttribute(KOVAAttrRecord& attr, uint32_t op) {
	attr.mFlags = KOVAAttrRecord::ATTR_READ_WRITE;
	switch (op) {
		case KOVAAttrRecord::ATTR_GET:
			attr.SetValue<USQuaternion>(mValue);
			break;
		case KOVAAttrRecord::ATTR_SET:
			mValue = attr.GetValue<USQuaternion>(mValue);
			break;
		case KOVAAttrRecord::ATTR_ADD:
			// A record of another type changes nothing (the convention of every attribute).
			if (attr.Holds<USQuaternion>()) mValue.AddComponents(attr.GetValue<USQuaternion>(mValue));
			break;
		default:
			break;
	}
}

void KOVAAnimCurveQuat::StoreValueDelta(KOVAAttrRecord& attr, const KOVAAnimSpan& span1, const KOVAAnimSpan& span2) {
	USQuaternion delta = ValueOfSpan(span2);
	delta.SubtractComponents(ValueOfSpan(span1));
	attr.SetValue<USQuaternion>(delta);
}

void KOVAAnimCurveQuat::StoreValueAt(KOVAAttrRecord& attr, const KOVAAnimSpan& span) {
	attr.SetValue<USQuaternion>(ValueOfSpan(span));
}

void KOVAAnimCurveQuat::StoreZeroValue(KOVAAttrRecord& attr) {
	attr.SetValue<USQuaternion>(Zero());
}

void KOVAAnimCurveQuat::OnGraphUpdate() {
	mValue = ValueAt(mTime);
}

//================================================================//
// --- Lua binding ---
//================================================================//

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

/// Lua: curve:getValueAtTime([time = 0]) -> x, y, z   (Euler angles in degrees)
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

/// Lua: curve:getValueQuatAtTime([time = 0]) -> x, y, z, w   (vector part, then scalar)
int KOVAAnimCurveQuat::_getValueQuatAtTime(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveQuat, "UN")
	USQuaternion q = self->ValueAt(state.GetFloat(2, 0.0f));
	state.PushFloat(q.mQ1);
	state.PushFloat(q.mQ2);
	state.PushFloat(q.mQ3);
	state.PushFloat(q.mQ0);
	return 4;
}

/// Lua: curve:setKey([index = 1, time = 0, x = 0, y = 0, z = 0, mode = SMOOTH, weight = 1]) -> nil
/// The rotation is given as Euler angles in degrees.
int KOVAAnimCurveQuat::_setKey(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveQuat, "UNNNN")
	uint32_t index = state.GetUInt(2, 1) - 1;
	if (!self->KeyIndexInRangeOrReport(index, L)) return 0;
	USQuaternion q;
	q.FromEulerDegrees(state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f), state.GetFloat(6, 0.0f));
	self->SetKey(index, state.GetFloat(3, 0.0f), q, state.GetUInt(7, USEaseCurve::SMOOTH), state.GetFloat(8, 1.0f));
	return 0;
}

/// Lua: curve:setKeyQuat([index = 1, time = 0, x = 0, y = 0, z = 0, w = 0, mode = SMOOTH, weight = 1]) -> nil
/// The rotation is the quaternion with vector part (x, y, z) and scalar w, taken as given.
int KOVAAnimCurveQuat::_setKeyQuat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveQuat, "UNNNNN")
	uint32_t index = state.GetUInt(2, 1) - 1;
	if (!self->KeyIndexInRangeOrReport(index, L)) return 0;
	USQuaternion q;
	q.SetComponents(state.GetFloat(7, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f), state.GetFloat(6, 0.0f));
	self->SetKey(index, state.GetFloat(3, 0.0f), q, state.GetUInt(8, USEaseCurve::SMOOTH), state.GetFloat(9, 1.0f));
	return 0;
}
