// KOVAAnimCurveQuat.h: a key curve of rotations. Between two keys the rotation is
// interpolated spherically, the parameter eased by the earlier key's mode and weight.
// Scripts give and read rotations as Euler angles in degrees or as quaternions.
#pragma once
#include <sim/animation/KOVAAnimCurveValues.h>
#include <core/math/USQuaternion.h>

/// Quaternion arithmetic for the curve template: component by component, except Blend
/// (spherical). The zero is the all-zero quaternion (a difference, not a rotation); a
/// curve without keys is the identity.
template <>
struct KOVAAnimValueOps<USQuaternion> {
	static USQuaternion Zero();
	static USQuaternion Empty();
	static USQuaternion Blend(uint32_t mode, const USQuaternion& from, const USQuaternion& to, float fraction, float weight);
	static void Add(USQuaternion& a, const USQuaternion& b) { a.AddComponents(b); }
	static void Sub(USQuaternion& a, const USQuaternion& b) { a.SubtractComponents(b); }
	static void Scale(USQuaternion& a, float s) { a.ScaleComponents(s); }
};

class KOVAAnimCurveQuat : public KOVAAnimCurveValues<USQuaternion> {
	static int _getValueAtTime(lua_State* L);
	static int _getValueQuatAtTime(lua_State* L);
	static int _setKey(lua_State* L);
	static int _setKeyQuat(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAAnimCurveQuat)

	KOVAAnimCurveQuat();
	~KOVAAnimCurveQuat() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	// ValueAt, ValueOfSpan, CurveDelta, SetKey and GetValue come from
	// KOVAAnimCurveValues<USQuaternion>: the identity without keys.
};
