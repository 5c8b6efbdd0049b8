// KOVAAnimCurveBase.h: the key-curve node behind the float, quaternion and vector curves.
// It owns the keys (time, ease mode, weight), the wrap mode and the input time; the
// subclasses own one value per key and the output value that the node update recomputes.
#pragma once
#include <sim/nodes/KOVANode.h>
#include <core/containers/USLeanArray.h>
#include <cstdint>

/// One key of a curve.
struct KOVAAnimKey {
	float mTime;
	uint32_t mMode;   ///< a KOVAEaseType value: how the way to the next key is eased
	float mWeight;    ///< 1: the pure ease curve, 0: a straight line
};

/// Where a time lies on a curve.
struct KOVAAnimSpan {
	uint32_t mKeyID;   ///< the key at or before the folded time
	float mFraction;   ///< 0 to below 1: the way from that key towards the next
	float mCycle;      ///< whole curve lengths added ("APPEND" only)
};

/// Index of the last element whose time is at or below time among the first count
/// elements (sorted by mTime): 0 when time is at or below the first (or is NaN), the last
/// index when it is at or above the last. count must be above 0.
template <typename TYPE>
uint32_t USBinarySearchNearest(const USLeanArray<TYPE>& buffer, float time, uint32_t count) {
	if (!(time > buffer[0].mTime)) return 0;
	if (time >= buffer[count - 1].mTime) return count - 1;
	// Invariant: buffer[lo].mTime <= time < buffer[hi].mTime.
	uint32_t lo = 0;
	uint32_t hi = count - 1;
	while (hi - lo > 1) {
		uint32_t mid = lo + (hi - lo) / 2;
		if (buffer[mid].mTime <= time) {
			lo = mid;
		} else {
			hi = mid;
		}
	}
	return lo;
}

class KOVAAnimCurveBase : public virtual KOVANode {
public:
	enum : uint32_t {
		ATTR_TIME = 0,
		ATTR_VALUE = 1,
	};
	/// Wrap modes: how a time outside the keys is folded.
	enum : uint32_t {
		CLAMP = 0,
		WRAP = 1,
		MIRROR = 2,
		APPEND = 3,
	};

private:
	static int _getLength(lua_State* L);
	static int _reserveKeys(lua_State* L);
	static int _setWrapMode(lua_State* L);

protected:
	USLeanArray<KOVAAnimKey> mKeys;
	float mTime = 0.0f;          ///< the value of ATTR_TIME
	uint32_t mWrapMode = CLAMP;

	/// The ATTR_VALUE operation on the subclass's value member (flags read and write).
	virtual void AccessValueAttribute(KOVAAttrRecord& attr, uint32_t op) = 0;
	/// attr = value at span2 - value at span1 (component by component).
	virtual void StoreValueDelta(KOVAAttrRecord& attr, const KOVAAnimSpan& span1, const KOVAAnimSpan& span2) = 0;
	/// attr = the value of the span.
	virtual void StoreValueAt(KOVAAttrRecord& attr, const KOVAAnimSpan& span) = 0;
	/// attr = the zero of the value type.
	virtual void StoreZeroValue(KOVAAttrRecord& attr) = 0;
	/// Replaces the values by count unset ones; returns the count obtained.
	virtual uint32_t ResizeValueArray(uint32_t count) = 0;

	/// True when the 0-based index is below the key count; otherwise logs message 4 (no
	/// keys) or 5 (the 1-based index out of range) and returns false.
	bool KeyIndexInRangeOrReport(uint32_t index, lua_State* L) const;

public:
	/// The attribute ids of the curve classes.
	static uint32_t AttrID(uint32_t index) { return PackAttrID<KOVAAnimCurveBase>(index); }

	KOVAAnimCurveBase();
	~KOVAAnimCurveBase() override;

	/// Node constants, then ATTR_TIME, ATTR_VALUE and the wrap modes.
	void FillClassTable(KOVALuaState& state) override;
	/// Node methods, then getLength, reserveKeys, setWrapMode.
	void FillMethodTable(KOVALuaState& state) override;

	/// ATTR_TIME (float) and ATTR_VALUE (the subclass's value type), both read and write.
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;

	/// Last key time minus first key time; 0 without keys.
	float GetLength() const;
	/// Keys and values always have the same count (a failed reservation leaves neither).
	uint32_t KeyCount() const { return mKeys.Size(); }
	/// The index-th key; index must be below KeyCount().
	const KOVAAnimKey& KeyAt(uint32_t index) const { return mKeys[index]; }
	/// The key at or before time (unfolded); 0 without keys.
	uint32_t FindKeyIndex(float time) const;
	/// Sets the key when index is below the key count; otherwise nothing.
	void SetKey(uint32_t index, float time, uint32_t mode, float weight);
	/// Replaces keys and values by count unset ones (none when the storage is refused).
	void ReserveKeys(uint32_t count);
	void SetWrapMode(uint32_t mode) { mWrapMode = mode; }
	uint32_t GetWrapMode() const { return mWrapMode; }
	float GetTime() const { return mTime; }
	void SetTime(float time) { mTime = time; }

	/// Folds time into the key range by the wrap mode; cycle gets the whole curve lengths
	/// ("APPEND"). A time within 0.00001 of its folded value is kept as it is.
	float WrapTime(float time, float& cycle) const;
	/// The span of time: the key at or before the folded time, the way to the next, the cycle.
	KOVAAnimSpan FindSpan(float time) const;

	/// attr = the value at time (the zero value without keys).
	void GetValueAt(KOVAAttrRecord& attr, float time);
	/// attr = value at time2 - value at time1; the zero value when the times are equal or
	/// there are fewer than 2 keys.
	void GetValueDelta(KOVAAttrRecord& attr, float time1, float time2);
};
