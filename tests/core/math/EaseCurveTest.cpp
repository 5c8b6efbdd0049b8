// EaseCurveTest.cpp: the fifteen ease curves at their ends and listed points, and the
// blends built on them.
#include <core/math/USEaseCurve.h>
#include <gtest/gtest.h>
#include <cmath>

using EC = USEaseCurve;

TEST(USEaseCurveTest, EveryCurveRunsFromZeroToOne) {
	// Ids are taken as contiguous from 0 up to TOTAL_CURVES, so a curve added to that range is
	// checked without editing the loop. A failure prints its id.
	for (uint32_t id = 0; id < EC::TOTAL_CURVES; ++id) {
		EXPECT_NEAR(EC::Evaluate(id, 0.0f), 0.0f, 1e-6f) << id;
		EXPECT_NEAR(EC::Evaluate(id, 1.0f), 1.0f, 1e-6f) << id;
	}
}

TEST(USEaseCurveTest, ListedPoints) {
	const double pi = 3.141592653589793;
	// EASE_IN at 0.5 is 1 - 0.5^4 = 0.9375 and EASE_OUT is 0.5^4 = 0.0625. BOUNCE reaches 1 at
	// 4/11 and dips to 0.75 at 6/11; BOUNCE_PAST mirrors that dip about 1, giving 1.25.
	struct Case { uint32_t id; float x; double want; } cases[] = {
		{ EC::EASE_IN, 0.5f, 0.9375 },
		{ EC::EASE_OUT, 0.5f, 0.0625 },
		{ EC::FLAT, 0.999f, 0.0 },
		{ EC::FLAT, 1.5f, 1.0 },
		{ EC::LINEAR, 0.3f, 0.3 },
		{ EC::SHARP_EASE_IN, 0.5f, 1.0 - 1.0 / 256 },   // power 8
		{ EC::SHARP_EASE_OUT, 0.5f, 1.0 / 64 },
		{ EC::SHARP_SMOOTH, 0.25f, 0.5 / 64 },
		{ EC::SHARP_SMOOTH, 0.75f, 1.0 - 0.5 / 64 },
		{ EC::SHARP_SMOOTH, 0.5f, 0.5 },
		{ EC::SMOOTH, 0.25f, 0.03125 },
		{ EC::SMOOTH, 0.75f, 0.96875 },
		{ EC::SOFT_EASE_IN, 0.5f, 0.75 },
		{ EC::SOFT_EASE_OUT, 0.5f, 0.25 },
		{ EC::SOFT_SMOOTH, 0.25f, 0.125 },
		{ EC::SOFT_SMOOTH, 0.75f, 0.875 },
		{ EC::SPRING, 0.5f, 1.0 - std::cos(2.25 * pi) * std::exp(-3.0) },
		{ EC::SPRING, 0.2f, 1.0 - std::cos(0.9 * pi) * std::exp(-1.2) },   // overshoots
		{ EC::WOBBLE, 0.5f, 0.5 - 0.5 * std::cos(2.25 * pi) },
		{ EC::BOUNCE, 0.2f, 7.5625 * 0.04 },
		{ EC::BOUNCE, 4.0f / 11, 1.0 },
		{ EC::BOUNCE, 6.0f / 11, 0.75 },
		{ EC::BOUNCE, 9.0f / 11, 0.9375 },
		{ EC::BOUNCE, 21.0f / 22, 0.984375 },
		{ EC::BOUNCE_PAST, 0.2f, 7.5625 * 0.04 },
		{ EC::BOUNCE_PAST, 6.0f / 11, 1.25 },
		{ EC::BOUNCE_PAST, 9.0f / 11, 1.0625 },
		{ EC::BOUNCE_PAST, 21.0f / 22, 1.015625 },
	};
	for (const Case& c : cases) EXPECT_NEAR(EC::Evaluate(c.id, c.x), c.want, 2e-6) << c.id << " at " << c.x;
}

TEST(USEaseCurveTest, UnknownIdsAndUnclampedTime) {
	// 15 is the first id past the curves. An unknown id evaluates to 0, so its blend is 3 + (9 -
	// 3) * 0 = 3, the start value.
	for (uint32_t id : { 15u, 100u, 0xFFFFFFFFu }) {
		EXPECT_EQ(EC::Evaluate(id, 0.5f), 0.0f);
		EXPECT_EQ(EC::Blend(id, 3.0f, 9.0f, 0.5f), 3.0f);
	}
	EXPECT_EQ(EC::Evaluate(EC::LINEAR, -0.5f), -0.5f);
	EXPECT_EQ(EC::Evaluate(EC::LINEAR, 1.5f), 1.5f);
	// Time outside 0..1 goes into the power as it is: 2^4 = 16 here, and 1 - (1 + 1)^4 = -15 for
	// EASE_IN at -1.
	EXPECT_FLOAT_EQ(EC::Evaluate(EC::EASE_OUT, 2.0f), 16.0f);
	EXPECT_FLOAT_EQ(EC::Evaluate(EC::EASE_IN, -1.0f), -15.0f);
}

TEST(USEaseCurveTest, BlendsAndWeights) {
	for (float x : { -1.0f, 0.0f, 0.5f, 0.999f }) EXPECT_EQ(EC::Blend(EC::FLAT, 5.0f, 10.0f, x), 5.0f);
	for (float x : { 1.0f, 1.5f }) EXPECT_EQ(EC::Blend(EC::FLAT, 5.0f, 10.0f, x), 10.0f);
	EXPECT_FLOAT_EQ(EC::Blend(EC::SOFT_EASE_OUT, 2.0f, 6.0f, 0.5f), 3.0f);

	EXPECT_FLOAT_EQ(EC::EvaluateWeighted(EC::EASE_OUT, 0.5f, 0.0f), 0.5f);      // linear time
	EXPECT_FLOAT_EQ(EC::EvaluateWeighted(EC::EASE_OUT, 0.5f, 1.0f), 0.0625f);   // the curve
	// The weight mixes plain time with the curve: 0.5 * 0.5 + 0.5 * 0.0625 = 0.28125, and the
	// blend below is 10 + 10 * 0.28125 = 12.8125.
	EXPECT_FLOAT_EQ(EC::EvaluateWeighted(EC::EASE_OUT, 0.5f, 0.5f), 0.28125f);  // halfway
	EXPECT_FLOAT_EQ(EC::BlendWeighted(EC::EASE_OUT, 10.0f, 20.0f, 0.5f, 0.5f), 12.8125f);

	USMetaVec3D<float> from(0, 10, -4), to(8, 10, 4), out;
	// The curve gives 0.75 at 0.5, so x is 0 + 8 * 0.75 = 6 and z is -4 + 8 * 0.75 = 2.
	EC::BlendVec3(EC::SOFT_EASE_IN, from, to, out, 0.5f, 1.0f);
	EXPECT_FLOAT_EQ(out.mX, 6.0f);
	EXPECT_FLOAT_EQ(out.mY, 10.0f);
	EXPECT_FLOAT_EQ(out.mZ, 2.0f);
	EC::BlendVec3(EC::LINEAR, from, to, from, 0.25f, 1.0f);  // into its own source
	EXPECT_FLOAT_EQ(from.mX, 2.0f);
	EXPECT_FLOAT_EQ(from.mZ, -2.0f);
}
