// KOVAAnimCurveVec.h: a key curve of 3D vectors, blended per component with the earlier
// key's ease mode and weight.
#pragma once
#include <sim/KOVAAnimCurveBase.h>
#include <core/USMetaVec3D.h>

class KOVAAnimCurveVec : public virtual KOVAAnimCurveBase {
public:
	using Vec = USMetaVec3D<float>;

private:
	USLeanArray<Vec> mValues;  ///< one per key
	Vec mValue;                ///< the value of ATTR_VALUE; (0, 0, 0) at first

	/// Lua: curve:getValueAtTime([time = 0]) -> x, y, z
	static int _getValueAtTime(lua_State* L);
	/// Lua: curve:setKey([index = 1, time = 0, x = 0, y = 0, z = 0, mode = SMOOTH, weight = 1]) -> nil
	static int _setKey(lua_State* L);

protected:
	void AccessValueAttribute(KOVAAttrRecord& attr, uint32_t op) override;
	void StoreValueDelta(KOVAAttrRecord& attr, const KOVAAnimSpan& span1, const KOVAAnimSpan& span2) override;
	void StoreValueAt(KOVAAttrRecord& attr, const KOVAAnimSpan& span) override;
	void StoreZeroValue(KOVAAttrRecord& attr) override;
	uint32_t ResizeValueArray(uint32_t count) override;
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAAnimCurveVec)

	KOVAAnimCurveVec();
	~KOVAAnimCurveVec() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The vector of a span; (0, 0, 0) without keys.
	Vec ValueOfSpan(const KOVAAnimSpan& span) const;
	Vec ValueAt(float time) const { return ValueOfSpan(FindSpan(time)); }
	/// Last value minus first value; zero with fewer than 2 keys.
	Vec CurveDelta() const;
	using KOVAAnimCurveBase::SetKey;
	/// Sets the key and its value when index is below the key count; otherwise nothing.
	void SetKey(uint32_t index, float time, const Vec& value, uint32_t mode, float weight);
	const Vec& GetValue() const { return mValue; }
};
