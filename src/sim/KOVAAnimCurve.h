// KOVAAnimCurve.h: a key curve of floats. Between two keys the value follows the earlier
// key's ease mode and weight. Timers use its keys for keyframe events; text layout and
// animations sample it.
#pragma once
#include <sim/KOVAAnimCurveBase.h>

class KOVAAnimCurve : public virtual KOVAAnimCurveBase {
	USLeanArray<float> mValues;  ///< one per key
	float mValue = 0.0f;         ///< the value of ATTR_VALUE

	/// Lua: curve:getValueAtTime([time = 0]) -> number
	static int _getValueAtTime(lua_State* L);
	/// Lua: curve:setKey([index = 1, time = 0, value = 0, mode = SMOOTH, weight = 1]) -> nil
	static int _setKey(lua_State* L);

protected:
	void AccessValueAttribute(KOVAAttrRecord& attr, uint32_t op) override;
	void StoreValueDelta(KOVAAttrRecord& attr, const KOVAAnimSpan& span1, const KOVAAnimSpan& span2) override;
	void StoreValueAt(KOVAAttrRecord& attr, const KOVAAnimSpan& span) override;
	void StoreZeroValue(KOVAAttrRecord& attr) override;
	uint32_t ResizeValueArray(uint32_t count) override;
	/// value = the value at the current time.
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAAnimCurve)

	KOVAAnimCurve();
	~KOVAAnimCurve() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The value at time; 0 without keys.
	float ValueAt(float time) const;
	/// The value of a span of this curve; 0 without keys.
	float ValueOfSpan(const KOVAAnimSpan& span) const;
	/// The value of the index-th key; 0 when index is not below the key count.
	float KeyValue(uint32_t index) const;
	using KOVAAnimCurveBase::SetKey;
	/// Sets the key and its value when index is below the key count; otherwise nothing.
	void SetKey(uint32_t index, float time, float value, uint32_t mode, float weight);
	float GetValue() const { return mValue; }
};
