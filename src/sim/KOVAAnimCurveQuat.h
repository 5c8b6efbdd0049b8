// KOVAAnimCurveQuat.h: a key curve of rotations. Between two keys the rotation is
// interpolated spherically, the parameter eased by the earlier key's mode and weight.
// Scripts give and read rotations as Euler angles in degrees or as quaternions.
#pragma once
#include <sim/KOVAAnimCurveBase.h>
#include <core/USQuaternion.h>

class KOVAAnimCurveQuat : public virtual KOVAAnimCurveBase {
	USLeanArray<USQuaternion> mValues;  ///< one per key
	USQuaternion mValue;                ///< the value of ATTR_VALUE; the identity at first

	/// Lua: curve:getValueAtTime([time = 0]) -> x, y, z   (Euler angles in degrees)
	static int _getValueAtTime(lua_State* L);
	/// Lua: curve:getValueQuatAtTime([time = 0]) -> x, y, z, w
	static int _getValueQuatAtTime(lua_State* L);
	/// Lua: curve:setKey([index = 1, time = 0, x = 0, y = 0, z = 0, mode = SMOOTH, weight = 1]) -> nil
	static int _setKey(lua_State* L);
	/// Lua: curve:setKeyQuat([index = 1, time = 0, x = 0, y = 0, z = 0, w = 0, mode = SMOOTH, weight = 1]) -> nil
	static int _setKeyQuat(lua_State* L);

protected:
	void AccessValueAttribute(KOVAAttrRecord& attr, uint32_t op) override;
	void StoreValueDelta(KOVAAttrRecord& attr, const KOVAAnimSpan& span1, const KOVAAnimSpan& span2) override;
	void StoreValueAt(KOVAAttrRecord& attr, const KOVAAnimSpan& span) override;
	/// The all-zero quaternion (a difference, not a rotation).
	void StoreZeroValue(KOVAAttrRecord& attr) override;
	uint32_t ResizeValueArray(uint32_t count) override;
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAAnimCurveQuat)

	KOVAAnimCurveQuat();
	~KOVAAnimCurveQuat() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The rotation of a span; the identity without keys.
	USQuaternion ValueOfSpan(const KOVAAnimSpan& span) const;
	USQuaternion ValueAt(float time) const { return ValueOfSpan(FindSpan(time)); }
	/// Last value minus first value, component by component; zero with fewer than 2 keys.
	USQuaternion CurveDelta() const;
	using KOVAAnimCurveBase::SetKey;
	/// Sets the key and its value when index is below the key count; otherwise nothing.
	void SetKey(uint32_t index, float time, const USQuaternion& value, uint32_t mode, float weight);
	const USQuaternion& GetValue() const { return mValue; }
};
