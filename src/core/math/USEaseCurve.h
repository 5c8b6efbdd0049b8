// USEaseCurve.h: the fifteen ease curves that map normalised time onto progress, and the
// blends built on them. Curves take no state; ids are the ease-type constants scripts see.
#pragma once
#include <core/math/USMetaVec3D.h>
#include <cstdint>

class USEaseCurve {
public:
	enum {
		EASE_IN = 0,     // 1 - (x - 1)^4: decelerates into the target
		EASE_OUT,        // x^4: accelerates away from the start
		FLAT,            // 0 until x reaches 1, then 1
		LINEAR,          // x
		SHARP_EASE_IN,   // 1 - (x - 1)^8
		SHARP_EASE_OUT,  // x^6
		SHARP_SMOOTH,    // power 6 in, then out
		SMOOTH,          // power 4 in, then out
		SOFT_EASE_IN,    // 1 - (x - 1)^2
		SOFT_EASE_OUT,   // x^2
		SOFT_SMOOTH,     // power 2 in, then out
		SPRING,          // damped oscillation settling on 1
		WOBBLE,          // 0.5 - 0.5 cos(9 pi x^2)
		BOUNCE,          // four parabolic bounces up to 1
		BOUNCE_PAST,     // the bounces mirrored above 1
		TOTAL_CURVES
	};

	/// The curve's value at x. x is not clamped to [0, 1]; an unknown id gives 0. Linear
	/// time needs no call (an ease driver evaluates twice a step).
	static float Evaluate(uint32_t id, float x) { return id == LINEAR ? x : EvaluateCurve(id, x); }
	/// Evaluate for every id, linear time included.
	static float EvaluateCurve(uint32_t id, float x);
	/// x + weight * (Evaluate(id, x) - x): weight 1 is the curve, 0 linear time.
	static float EvaluateWeighted(uint32_t id, float x, float weight);
	/// from + (to - from) * Evaluate(id, x); FLAT gives exactly from before x reaches 1 and
	/// exactly to from then on.
	static float Blend(uint32_t id, float from, float to, float x) { return BlendAt(id, from, to, x, Evaluate(id, x)); }
	/// Blend with the curve's value at x already known (e = Evaluate(id, x)): for callers
	/// that blend several ranges at one x.
	static float BlendAt(uint32_t id, float from, float to, float x, float e) {
		if (id == FLAT) return x < 1.0f ? from : to;
		return from + (to - from) * e;
	}
	/// from + (to - from) * EvaluateWeighted(id, x, weight).
	static float BlendWeighted(uint32_t id, float from, float to, float x, float weight);
	/// The weighted blend per component; out may alias from or to.
	static void BlendVec3(uint32_t id, const USMetaVec3D<float>& from, const USMetaVec3D<float>& to,
	                      USMetaVec3D<float>& out, float x, float weight);
};
