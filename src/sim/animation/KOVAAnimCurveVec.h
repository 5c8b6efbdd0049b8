// KOVAAnimCurveVec.h: a key curve of 3D vectors, blended per component with the earlier
// key's ease mode and weight.
#pragma once
#include <sim/animation/KOVAAnimCurveValues.h>
#include <core/math/USMetaVec3D.h>

/// Vector arithmetic for the curve template; Blend eases each component.
template <>
struct KOVAAnimValueOps<USMetaVec3D<float>> {
	using Vec = USMetaVec3D<float>;
	static Vec Zero() { return Vec(0.0f, 0.0f, 0.0f); }
	static Vec Empty() { return Vec(0.0f, 0.0f, 0.0f); }
	static Vec Blend(uint32_t mode, const Vec& from, const Vec& to, float fraction, float weight);
	static void Add(Vec& a, const Vec& b) { a.Add(b); }
	static void Sub(Vec& a, const Vec& b) { a.Sub(b); }
	static void Scale(Vec& a, float s) { a.Scale(s); }
};

class KOVAAnimCurveVec : public KOVAAnimCurveValues<USMetaVec3D<float>> {
public:
	using Vec = USMetaVec3D<float>;

private:
	static int _getValueAtTime(lua_State* L);
	static int _setKey(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAAnimCurveVec)

	KOVAAnimCurveVec();
	~KOVAAnimCurveVec() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	// ValueAt, ValueOfSpan, CurveDelta, SetKey and GetValue come from
	// KOVAAnimCurveValues<Vec>: (0, 0, 0) without keys.
};
