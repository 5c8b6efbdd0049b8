// USTrig.h: the engine's float trigonometry (radians) and the angle constants shared by
// the geometry types.
#pragma once
#include <cmath>

class USTrig {
public:
	static constexpr float PI = 3.14159265358979323846f;
	static constexpr float HALF_PI = 1.57079632679489661923f;
	/// Degrees to radians, the float factor the engine converts angles with everywhere.
	static constexpr float D2R = 0.017453292f;
	/// Radians to degrees.
	static constexpr double R2D = 57.29577951308232;

	/// sin a; from pi on the angle is folded back by half a turn (sin a = -sin(a - pi)).
	static float Sine(float a) { return a < PI ? std::sin(a) : -std::sin(a - PI); }
	/// cos a, computed as the sine a quarter turn later.
	static float Cosine(float a) { return Sine(a + HALF_PI); }
	/// 1 / tan a.
	static float Cotangent(float a) { return 1.0f / std::tan(a); }
	static float SquareRoot(float x) { return std::sqrt(x); }
};
