// KOVAAnimCurveBase.cpp: folding times by the wrap mode, finding a time's span, the curve
// attributes and the Lua methods every curve class shares. A curve without keys never
// touches its arrays; one with all keys at one time answers with its first key.
#include <sim/animation/KOVAAnimCurveBase.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/math/USEaseCurve.h>
#include <cmath>

KOVAAnimCurveBase::KOVAAnimCurveBase() {
	RTTI_BEGIN(KOVAAnimCurveBase)
		RTTI_EXTEND(KOVANode)
	RTTI_END
}

KOVAAnimCurveBase::~KOVAAnimCurveBase() {}

float KOVAAnimCurveBase::GetLength() const {
	uint32_t count = KeyCount();
	if (!count) return 0.0f;
	return mKeys[count - 1].mTime - mKeys[0].mTime;
}

uint32_t KOVAAnimCurveBase::FindKeyIndex(float time) const {
	uint32_t count = KeyCount();
	if (!count) return 0;
	return USBinarySearchNearest<KOVAAnimKey>(mKeys, time, count);
}

void KOVAAnimCurveBase::SetKey(uint32_t index, float time, uint32_t mode, float weight) {
	if (index >= KeyCount()) return;
	KOVAAnimKey& key = mKeys[index];
	key.mTime = time;
	key.mMode = mode;
	key.mWeight = weight;
}

void KOVAAnimCurveBase::ReserveKeys(uint32_t count) {
	mKeys.Init(count);
	// Every reader relies on one value per key: when either block is refused, keep neither.
	if (ResizeValueArray(mKeys.Size()) != mKeys.Size()) {
		mKeys.Init(0);
		ResizeValueArray(0);
	}
}

float KOVAAnimCurveBase::WrapTime(float time, float& cycle) const {
	cycle = 0.0f;
	uint32_t count = KeyCount();
	if (!count) return time;

	float first = mKeys[0].mTime;
	float length = mKeys[count - 1].mTime - first;
	// One key, or every key at one time: the curve is that first key everywhere (a
	// division by the zero length would give NaN).
	if (!(length > 0.0f) || !std::isfinite(length)) return first;

	float u = (time - first) / length;
	float f = 0.0f;
	bool finite = std::isfinite(u);
	switch (mWrapMode) {
		case CLAMP:
			f = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
			break;
		case WRAP:
			if (finite) f = u - std::floor(u);
			break;
		case MIRROR:
			if (finite) {
				float k = std::floor(u);
				if (k < 0.0f) k = 0.0f;  // times before the first key are not folded
				f = u - k;
				if (std::fmod(k, 2.0f) != 0.0f) f = 1.0f - f;
			}
			break;
		case APPEND:
			if (finite) {
				cycle = std::floor(u);
				f = u - cycle;
			}
			break;
		default:
			break;
	}

	float wrapped = first + length * f;
	if (wrapped - 0.00001f < time && time < wrapped + 0.00001f) wrapped = time;
	return wrapped;
}

KOVAAnimSpan KOVAAnimCurveBase::FindSpan(float time) const {
	KOVAAnimSpan span = {0, 0.0f, 0.0f};
	uint32_t count = KeyCount();
	if (!count) return span;

	float t = WrapTime(time, span.mCycle);
	uint32_t i = USBinarySearchNearest<KOVAAnimKey>(mKeys, t, count);
	span.mKeyID = i;

	const KOVAAnimKey& key = mKeys[i];
	if (i + 1 < count && key.mMode != USEaseCurve::FLAT && key.mTime != t) {
		float next = mKeys[i + 1].mTime;
		if (key.mTime < next) {
			float fraction = (t - key.mTime) / (next - key.mTime);
			// Below the first key (MIRROR before the start) or NaN: the key itself.
			if (fraction > 0.0f) span.mFraction = fraction;
		}
	}
	return span;
}

void KOVAAnimCurveBase::GetValueAt(KOVAAttrRecord& attr, float time) {
	StoreValueAt(attr, FindSpan(time));
}

void KOVAAnimCurveBase::GetValueDelta(KOVAAttrRecord& attr, float time1, float time2) {
	if (time1 == time2 || KeyCount() < 2) {
		StoreZeroValue(attr);
		return;
	}
	StoreValueDelta(attr, FindSpan(time1), FindSpan(time2));
}

bool KOVAAnimCurveBase::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	switch (UnpackAttrID<KOVAAnimCurveBase>(attrID)) {
		case ATTR_TIME:
			mTime = attr.ApplyFloat(mTime, op, KOVAAttrRecord::ATTR_READ_WRITE);
			return true;
		case ATTR_VALUE:
			AccessValueAttribute(attr, op);
			return true;
		default:
			return false;
	}
}

bool KOVAAnimCurveBase::KeyIndexInRangeOrReport(uint32_t index, lua_State* L) const {
	return KOVAMessageCatalog::IndexInRangeOrReport(index, KeyCount(), L);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua type: KOVAAnimCurveBase : KOVANode
/// Area: Simulation
/// The base of animation curves: a list of keys (time, value, ease mode, weight) sampled at a time, with a wrap mode for times outside the keys. As a node it samples itself at ATTR_TIME into ATTR_VALUE, so a timer's time can be linked in.
/// Made by: KOVAAnimCurve.new(), KOVAAnimCurveVec.new(), KOVAAnimCurveQuat.new()
/// Constant: ATTR_TIME: attribute id of the time the curve is sampled at, in seconds
/// Constant: ATTR_VALUE: attribute id of the value sampled at ATTR_TIME
/// Constant: CLAMP: times before the first key or after the last take the end keys' values
/// Constant: WRAP: times outside the keys wrap around, repeating the curve
/// Constant: MIRROR: times outside the keys reflect, playing the curve back and forth
/// Constant: APPEND: the curve repeats, each repetition adding the change of one whole curve
void KOVAAnimCurveBase::FillClassTable(KOVALuaState& state) {
	KOVANode::FillClassTable(state);
	state.SetField(-1, "ATTR_TIME", AttrID(ATTR_TIME));
	state.SetField(-1, "ATTR_VALUE", AttrID(ATTR_VALUE));
	state.SetField(-1, "CLAMP", (uint32_t)CLAMP);
	state.SetField(-1, "WRAP", (uint32_t)WRAP);
	state.SetField(-1, "MIRROR", (uint32_t)MIRROR);
	state.SetField(-1, "APPEND", (uint32_t)APPEND);
}

void KOVAAnimCurveBase::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getLength", _getLength},
		{"reserveKeys", _reserveKeys},
		{"setWrapMode", _setWrapMode},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: curve:getLength() -> length: number
/// Returns the time of the last key minus that of the first, in seconds (0 without keys).
/// Return: length: the span from the first key to the last, in seconds; 0 without keys
int KOVAAnimCurveBase::_getLength(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveBase, "U")
	state.PushFloat(self->GetLength());
	return 1;
}

/// Lua: curve:reserveKeys(count: integer) -> nil
/// Makes room for count keys, discarding every key there was; set each with setKey.
/// Param: count: the number of keys to make room for (0 leaves the curve without keys)
int KOVAAnimCurveBase::_reserveKeys(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveBase, "UN")
	self->ReserveKeys(state.GetUInt(2, 0));
	return 0;
}

/// Lua: curve:setWrapMode([mode: integer = KOVAAnimCurve.CLAMP]) -> nil
/// Sets how times outside the keys are read: CLAMP, WRAP, MIRROR or APPEND.
/// Param: mode: CLAMP, WRAP, MIRROR or APPEND; absent means CLAMP
int KOVAAnimCurveBase::_setWrapMode(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAnimCurveBase, "U")
	self->SetWrapMode(state.GetUInt(2, CLAMP));
	return 0;
}
