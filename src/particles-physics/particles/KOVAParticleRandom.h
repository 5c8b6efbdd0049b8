// KOVAParticleRandom.h: the random draws every particle class makes: the C library generator
// scaled by 2^-31, and ranges that give their lower end without drawing when both ends agree.
#pragma once
#include <cstdlib>

class KOVAParticleRandom {
public:
	/// rand () x 2^-31, in [0, 1) with the C library's 31-bit generator. The largest draws
	/// would round to 1.0f as floats; they are kept just below it so that a range never
	/// reaches its upper end.
	static float Unit() {
		float q = (float)((double)std::rand() * (1.0 / 2147483648.0));
		return q < 1.0f ? q : 0x1.fffffep-1f;
	}
	/// lo when lo equals hi (nothing drawn), else lo + (hi - lo) x Unit ().
	static float Range(float lo, float hi) { return lo == hi ? lo : lo + (hi - lo) * Unit(); }
};
