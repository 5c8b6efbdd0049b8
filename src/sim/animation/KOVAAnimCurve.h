// KOVAAnimCurve.h: a key curve of floats. Between two keys the value follows the earlier
// key's ease mode and weight. Timers use its keys for keyframe events; text layout and
// animations sample it.
#pragma once
#include <sim/animation/KOVAAnimCurveValues.h>

/// Float arithmetic for the curve template; Blend is the weighted ease between two values.
template <>
struct KOVAAnimValueOps<float> {
	static float Zero() { return 0.0f; }
	static float Empty() { return 0.0f; }
	static float Blend(uint32_t mode, const float& from, const float& to, float fraction, float weight);
	static void Add(float& a, const float& b) { a += b; }
	static void Sub(float& a, const float& b) { a -= b; }
	static void Scale(float& a, float s) { a *= s; }
};

class KOVAAnimCurve : public KOVAAnimCurveValues<float> {
	static int _getValueAtTime(lua_State* L);
	static int _setKey(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAAnimCurve)

	KOVAAnimCurve();
	~KOVAAnimCurve() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The value of the index-th key; 0 when index is not below the key count.
	float KeyValue(uint32_t index) const;
	// ValueAt, ValueOfSpan, SetKey (with and without a value) and GetValue come from
	// KOVAAnimCurveValues<float>: 0 without keys.
};
