// KOVAAnimCurveValues.h: the value half of a key curve, written once for every value type:
// one value per key, the output value of ATTR_VALUE and the sampling between keys. What
// differs per type (blending, the zero, arithmetic) comes from KOVAAnimValueOps<TYPE>,
// which each curve class specialises in its own header.
#pragma once
#include <sim/animation/KOVAAnimCurveBase.h>

/// The value arithmetic a curve needs, specialised per value type. Members:
///   static TYPE Zero();       the all-zero value (deltas of fewer than 2 keys)
///   static TYPE Empty();      the value of a curve without keys (and the first output value)
///   static TYPE Blend(uint32_t mode, const TYPE& from, const TYPE& to, float fraction, float weight);
///   static void Add(TYPE& a, const TYPE& b);
///   static void Sub(TYPE& a, const TYPE& b);
///   static void Scale(TYPE& a, float s);
template <typename TYPE>
struct KOVAAnimValueOps;

template <typename TYPE>
class KOVAAnimCurveValues : public virtual KOVAAnimCurveBase {
public:
	using Ops = KOVAAnimValueOps<TYPE>;

protected:
	USLeanArray<TYPE> mValues;  ///< one per key
	TYPE mValue = Ops::Empty(); ///< the value of ATTR_VALUE

	void AccessValueAttribute(KOVAAttrRecord& attr, uint32_t op) override {
		attr.mFlags = KOVAAttrRecord::ATTR_READ_WRITE;
		switch (op) {
			case KOVAAttrRecord::ATTR_GET:
				attr.SetValue<TYPE>(mValue);
				break;
			case KOVAAttrRecord::ATTR_SET:
				mValue = attr.GetValue<TYPE>(mValue);
				break;
			case KOVAAttrRecord::ATTR_ADD:
				// A record of another type changes nothing (the convention of every attribute).
				if (attr.Holds<TYPE>()) Ops::Add(mValue, attr.GetValue<TYPE>(mValue));
				break;
			default:
				break;
		}
	}

	void StoreValueDelta(KOVAAttrRecord& attr, const KOVAAnimSpan& span1, const KOVAAnimSpan& span2) override {
		TYPE delta = ValueOfSpan(span2);
		Ops::Sub(delta, ValueOfSpan(span1));
		attr.SetValue<TYPE>(delta);
	}

	void StoreValueAt(KOVAAttrRecord& attr, const KOVAAnimSpan& span) override {
		attr.SetValue<TYPE>(ValueOfSpan(span));
	}

	void StoreZeroValue(KOVAAttrRecord& attr) override {
		attr.SetValue<TYPE>(Ops::Zero());
	}

	uint32_t ResizeValueArray(uint32_t count) override {
		mValues.Init(count);
		return mValues.Size();
	}

	/// value = the value at the current time.
	void OnGraphUpdate() override {
		mValue = ValueAt(mTime);
	}

public:
	/// The value of a span of this curve; Ops::Empty() without keys.
	TYPE ValueOfSpan(const KOVAAnimSpan& span) const {
		uint32_t count = KeyCount();
		if (!count) return Ops::Empty();
		uint32_t i = span.mKeyID < count ? span.mKeyID : count - 1;
		TYPE value = mValues[i];
		if (span.mFraction > 0.0f && i + 1 < count) {
			const KOVAAnimKey& key = mKeys[i];
			value = Ops::Blend(key.mMode, mValues[i], mValues[i + 1], span.mFraction, key.mWeight);
		}
		// Whole curve lengths ("APPEND") add the curve's change once per cycle.
		if (span.mCycle != 0.0f && count >= 2) {
			TYPE delta = CurveDelta();
			Ops::Scale(delta, span.mCycle);
			Ops::Add(value, delta);
		}
		return value;
	}

	/// The value at time; Ops::Empty() without keys.
	TYPE ValueAt(float time) const { return ValueOfSpan(FindSpan(time)); }

	/// Last value minus first value; zero with fewer than 2 keys.
	TYPE CurveDelta() const {
		uint32_t count = KeyCount();
		if (count < 2) return Ops::Zero();
		TYPE delta = mValues[count - 1];
		Ops::Sub(delta, mValues[0]);
		return delta;
	}

	using KOVAAnimCurveBase::SetKey;
	/// Sets the key and its value when index is below the key count; otherwise nothing.
	void SetKey(uint32_t index, float time, const TYPE& value, uint32_t mode, float weight) {
		if (index >= KeyCount()) return;
		KOVAAnimCurveBase::SetKey(index, time, mode, weight);
		mValues[index] = value;
	}

	const TYPE& GetValue() const { return mValue; }
};
