// USEaseCurve.cpp: the ease curve formulas. The polynomial curves work in float; the
// spring, wobble and bounce curves work in double with each bounce's offset rounded to
// float before it is squared, which their shapes are tuned to.
#include <core/math/USEaseCurve.h>
#include <cmath>

namespace {

const double kPi = 3.141592653589793;

// The bounce segments' ends (4/11, 8/11, 10/11) and centres (6/11, 9/11, 21/22).
const double kBounce1 = 0.36363636363636365;
const double kBounce2 = 0.7272727272727273;
const double kBounce3 = 0.9090909090909091;
const double kCentre1 = 0.5454545454545454;
const double kCentre2 = 0.8181818181818182;
const double kCentre3 = 0.9545454545454546;

float Pow(float v, int n) {
	float r = 1.0f;
	for (int i = 0; i < n; ++i) r *= v;
	return r;
}

// In, then out: the power-n curve on each half.
float Smooth(float x, int n) {
	if (x < 0.5f) return 0.5f * Pow(2.0f * x, n);
	return 0.5f * (2.0f - Pow(2.0f * x - 2.0f, n));
}

double Parabola(double x, double centre, double lift) {
	double d = (float)(x - centre);
	return 7.5625 * d * d + lift;
}

// The segment after the first one, shared by BOUNCE and BOUNCE_PAST.
double BounceTail(double x) {
	if (x < kBounce2) return Parabola(x, kCentre1, 0.75);
	if (x < kBounce3) return Parabola(x, kCentre2, 0.9375);
	return Parabola(x, kCentre3, 0.984375);
}

}  // namespace

float USEaseCurve::EvaluateCurve(uint32_t id, float x) {
	double dx = x;
	switch (id) {
		case EASE_IN: return 1.0f - Pow(x - 1.0f, 4);
		case EASE_OUT: return Pow(x, 4);
		case FLAT: return x < 1.0f ? 0.0f : 1.0f;
		case LINEAR: return x;
		case SHARP_EASE_IN: return 1.0f - Pow(x - 1.0f, 8);
		case SHARP_EASE_OUT: return Pow(x, 6);
		case SHARP_SMOOTH: return Smooth(x, 6);
		case SMOOTH: return Smooth(x, 4);
		case SOFT_EASE_IN: return 1.0f - Pow(x - 1.0f, 2);
		case SOFT_EASE_OUT: return Pow(x, 2);
		case SOFT_SMOOTH: return Smooth(x, 2);
		case SPRING: return (float)(1.0 - std::cos(4.5 * kPi * dx) * std::exp(-6.0 * dx));
		case WOBBLE: return (float)(0.5 - 0.5 * std::cos(9.0 * kPi * dx * dx));
		case BOUNCE:
			if (dx < kBounce1) return (float)(7.5625 * dx * dx);
			return (float)BounceTail(dx);
		case BOUNCE_PAST:
			if (dx < kBounce1) return (float)(7.5625 * dx * dx);
			return (float)(2.0 - BounceTail(dx));
	}
	return 0.0f;
}

float USEaseCurve::EvaluateWeighted(uint32_t id, float x, float weight) {
	return x + weight * (Evaluate(id, x) - x);
}

float USEaseCurve::BlendWeighted(uint32_t id, float from, float to, float x, float weight) {
	return from + (to - from) * EvaluateWeighted(id, x, weight);
}

void USEaseCurve::BlendVec3(uint32_t id, const USMetaVec3D<float>& from, const USMetaVec3D<float>& to,
                            USMetaVec3D<float>& out, float x, float weight) {
	float t = EvaluateWeighted(id, x, weight);
	float fx = from.mX, fy = from.mY, fz = from.mZ;
	out.Init(fx + (to.mX - fx) * t, fy + (to.mY - fy) * t, fz + (to.mZ - fz) * t);
}
