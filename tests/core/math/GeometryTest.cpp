// GeometryTest.cpp: vectors, rectangles, affine and 4x4 matrices, quaternions, boxes,
// planes, quads and the ray and plane tests.
#include <core/math/USBox.h>
#include <core/math/USDist.h>
#include <core/math/USGeomTest.h>
#include <core/math/USMetaAffine3D.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/math/USMetaRect.h>
#include <core/math/USOrientedBox.h>
#include <core/math/USPlane.h>
#include <core/math/USQuad.h>
#include <core/math/USQuaternion.h>
#include <core/math/USSameBits.h>
#include <core/math/USTrig.h>
#include <gtest/gtest.h>
#include "MathTestShapes.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Rect = USMetaRect<float>;
using Vec2 = USMetaVec2D<float>;
using Vec3 = USMetaVec3D<float>;
using Affine = USMetaAffine3D<float>;
using Mtx = USMetaMatrix4x4<float>;

// Absolute tolerance. Checks on composed transforms pass a looser one, because rounding error
// grows with the size of the coordinates.
constexpr float kTol = 1e-5f;

Rect MakeRect(float xMin, float yMin, float xMax, float yMax) {
	Rect r;
	r.Init(xMin, yMin, xMax, yMax);
	return r;
}

void ExpectRect(const Rect& r, float xMin, float yMin, float xMax, float yMax) {
	EXPECT_NEAR(r.mXMin, xMin, kTol);
	EXPECT_NEAR(r.mYMin, yMin, kTol);
	EXPECT_NEAR(r.mXMax, xMax, kTol);
	EXPECT_NEAR(r.mYMax, yMax, kTol);
}

void ExpectVec(const Vec3& v, float x, float y, float z, float tol = kTol) {
	EXPECT_NEAR(v.mX, x, tol);
	EXPECT_NEAR(v.mY, y, tol);
	EXPECT_NEAR(v.mZ, z, tol);
}

// Built through ScRoTr with unit scales and zero angles, so the cases that use this helper also
// rely on ScRoTr placing the translation correctly.
Affine Translation(float x, float y, float z) {
	Affine a;
	a.ScRoTr(1, 1, 1, 0, 0, 0, x, y, z);
	return a;
}

Affine Scaling(float s) {
	Affine a;
	a.ScRoTr(s, s, s, 0, 0, 0, 0, 0, 0);
	return a;
}

// A few transforms with every element in use.
const float kTransforms[][9] = {
	{ 1, 1, 1, 0, 0, 0, 0, 0, 0 },
	{ 2, 3, 4, 0.3f, -0.7f, 1.1f, 5, -6, 7 },
	{ -1.5f, 0.5f, 2, 2.5f, 0.2f, -2.9f, 0.25f, 100, -3 },
	{ 0.1f, 10, 1, 3.5f, 4.5f, 5.9f, -20, 0, 1 },
};

// A row holds three scales, three angles in radians about x, y and z, then the translation. Row 0
// is the identity and row 2 mirrors x through its negative scale.
Affine FromRow(const float* t) {
	Affine a;
	a.ScRoTr(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
	return a;
}

}  // namespace

// --- layout ---

TEST(GeometryLayoutTest, StorageOrdersAreFixed) {
	// These sizes leave no room for padding or a virtual table pointer, which the raw memcpy and
	// memcmp comparisons in these tests depend on. A new member stops the build here.
	static_assert(sizeof(Rect) == 4 * sizeof(float), "rect is four numbers");
	static_assert(sizeof(Affine) == 12 * sizeof(float), "affine is twelve floats");
	static_assert(sizeof(Mtx) == 16 * sizeof(float), "matrix is sixteen floats");
	static_assert(sizeof(USBox) == 6 * sizeof(float), "box is two corners");
	static_assert(sizeof(USPlane) == 4 * sizeof(float), "plane is normal and distance");
	static_assert(sizeof(USQuad) == 4 + 8 * sizeof(float), "quad is a word and four corners");
	static_assert(sizeof(USQuaternion) == 4 * sizeof(float), "quaternion is four floats");

	// Read as (x-min, y-min, x-max, y-max), stored x-min, x-max, y-min, y-max.
	Rect r = MakeRect(1, 2, 3, 4);
	// Copying the bytes out checks the order in memory. Reading mXMin and its siblings by name
	// would pass for any order.
	float raw[4];
	std::memcpy(raw, &r, sizeof raw);
	EXPECT_EQ(raw[0], 1);
	EXPECT_EQ(raw[1], 3);
	EXPECT_EQ(raw[2], 2);
	EXPECT_EQ(raw[3], 4);

	USBox b;
	// The minimum corner takes left, bottom and back, the maximum takes right, top and front, so
	// (-1, 5, 2, -4, -3, 6) is stored as (-1, -4, -3) and (2, 5, 6).
	b.Init(-1, 5, 2, -4, -3, 6);  // left, top, right, bottom, back, front
	float box[6];
	std::memcpy(box, &b, sizeof box);
	const float want[6] = { -1, -4, -3, 2, 5, 6 };
	for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], want[i]) << i;

	Mtx m;
	// Widening an affine transform puts the translation in elements 12 to 14. Elements 3, 7, 11
	// and 15 form the w row, which must be 0, 0, 0, 1 for points to keep w = 1.
	m.Init(Translation(7, 8, 9));
	EXPECT_EQ(m.m[12], 7);
	EXPECT_EQ(m.m[13], 8);
	EXPECT_EQ(m.m[14], 9);
	EXPECT_EQ(m.m[15], 1);
	EXPECT_EQ(m.m[3], 0);
	EXPECT_EQ(m.m[7], 0);
	EXPECT_EQ(m.m[11], 0);
}

// --- trigonometry ---

TEST(USTrigTest, SineCosineAcrossTheFold) {
	// The angles lie on both sides of pi, just under a full turn at 6.2, past it at 7.0, and below
	// zero, so any range reduction is compared with the standard library on each side.
	const float angles[] = { 0.0f, 0.5f, USTrig::HALF_PI, 3.0f, USTrig::PI, 4.0f, 5.5f, 6.2f, 7.0f, -1.0f };
	for (float a : angles) {
		EXPECT_NEAR(USTrig::Sine(a), std::sin(a), 1e-6f) << a;
		EXPECT_NEAR(USTrig::Cosine(a), std::cos(a), 1e-6f) << a;
	}
	EXPECT_NEAR(USTrig::Cotangent(USTrig::PI / 4.0f), 1.0f, 1e-6f);
	EXPECT_FLOAT_EQ(USTrig::SquareRoot(9.0f), 3.0f);
}

// --- rectangles ---

TEST(USMetaRectTest, GrowByRectAndPoint) {
	Rect r = MakeRect(0, 0, 10, 10);
	// The result is the union, taken edge by edge: x runs from min(0, -5) = -5 to max(10, 3) = 10,
	// and y from min(0, 2) = 0 to max(10, 20) = 20.
	r.Grow(MakeRect(-5, 2, 3, 20));
	ExpectRect(r, -5, 0, 10, 20);

	Rect p;
	// Starting from a point gives a rectangle of zero size that already contains it. Starting from
	// zeros instead would pull the origin into the bounds.
	p.Init(Vec2(1, 1));
	p.Grow(Vec2(-2, 5));
	p.Grow(Vec2(4, -3));
	ExpectRect(p, -2, -3, 4, 5);
}

TEST(USMetaRectTest, ClipClampsEachCoordinate) {
	Rect clip = MakeRect(0, 0, 100, 50);
	Rect r = MakeRect(-20, 10, 150, 80);
	// The receiver is the clipping area and the argument is changed. Here -20 rises to 0, 150
	// drops to 100, 80 drops to 50, and 10 stays.
	clip.Clip(r);
	ExpectRect(r, 0, 10, 100, 50);
	Rect outside = MakeRect(200, 60, 300, 70);  // collapses onto the clip's corner
	// Both x values clamp to 100 and both y values to 50. A rectangle wholly outside therefore
	// ends with zero size on the border, and callers must check the size to notice it.
	clip.Clip(outside);
	ExpectRect(outside, 100, 50, 100, 50);
}

TEST(USMetaRectTest, ConstrainMovesOrCentresWithoutResizing) {
	struct Case { float x0, x1, wantX0, wantX1; } cases[] = {
		{ 95, 105, 90, 100 },    // sticks out above: moved down
		{ -5, 5, 0, 10 },        // sticks out below: moved up
		{ 20, 30, 20, 30 },      // inside: untouched
		{ 0, 200, -50, 150 },    // larger: centred
		{ 300, 400, -0, 100 },   // exactly as large: centred
	};
	Rect bounds = MakeRect(0, 0, 100, 100);
	for (const Case& c : cases) {
		Rect r = MakeRect(c.x0, c.x0, c.x1, c.x1);  // same on both axes
		// The receiver holds still and the argument moves. For 95..105 the size 10 is kept and the
		// range becomes 90..100; for 0..200 the centre goes to 50, giving -50..150.
		bounds.Constrain(r);
		ExpectRect(r, c.wantX0, c.wantX0, c.wantX1, c.wantX1);
	}
	// Integers: an odd size survives centring.
	USMetaRect<int> ib, ir;
	ib.Init(0, 0, 100, 100);
	ir.Init(0, 0, 201, 10);
	// Centring 201 in 100 involves halving odd numbers. Rounding the two edges separately could
	// change the width by one, so the width is what gets checked.
	ib.Constrain(ir);
	EXPECT_EQ(ir.mXMax - ir.mXMin, 201);
}

TEST(USMetaRectTest, ConstrainWithAspectShrinksKeepingAspect) {
	Rect bounds = MakeRect(0, 0, 100, 50);  // aspect 2
	struct Case { Rect in; Rect want; } cases[] = {
		{ MakeRect(0, 0, 200, 50), MakeRect(0, 12.5f, 100, 37.5f) },   // wider: takes the x range
		{ MakeRect(0, 0, 10, 100), MakeRect(2.5f, 0, 7.5f, 50) },      // taller: takes the y range
		{ MakeRect(90, 0, 110, 100), MakeRect(90, 0, 100, 50) },       // then moved inside
		{ MakeRect(0, 40, 400, 140), MakeRect(0, 25, 100, 50) },       // vertical centre 90 moved inside
		{ MakeRect(-10, -10, 10, 10), MakeRect(0, 0, 20, 20) },        // fits: plain Constrain
	};
	for (const Case& c : cases) {
		Rect r = c.in;
		// Size is settled before position. For (90, 0, 110, 100) the height drops to 50 and the
		// width to 10 about the centre x = 100, giving 95..105, which then moves to 90..100.
		// Constraining the position first would give another result.
		bounds.ConstrainWithAspect(r);
		ExpectRect(r, c.want.mXMin, c.want.mYMin, c.want.mXMax, c.want.mYMax);
	}
	// Bounds without height have no usable aspect ratio. The argument becomes all zeros, not a
	// flat rectangle at y = 5.
	Rect flat = MakeRect(0, 5, 100, 5);
	Rect r = MakeRect(1, 2, 3, 4);
	flat.ConstrainWithAspect(r);
	ExpectRect(r, 0, 0, 0, 0);
}

TEST(USMetaRectTest, FitOutsideCoversWithOthersAspect) {
	struct Case { Rect self; Rect other; Rect want; } cases[] = {
		{ MakeRect(0, 0, 100, 50), MakeRect(0, 0, 10, 10), MakeRect(0, -25, 100, 75) },   // narrower: width kept
		{ MakeRect(0, 0, 100, 50), MakeRect(0, 0, 40, 10), MakeRect(-50, 0, 150, 50) },   // wider: height kept
		{ MakeRect(5, 0, 5, 10), MakeRect(0, 0, 2, 1), MakeRect(-5, 0, 15, 10) },         // zero width: height kept
		{ MakeRect(0, 3, 8, 3), MakeRect(0, 0, 2, 1), MakeRect(0, 1, 8, 5) },             // zero height: width kept
		{ MakeRect(4, 4, 4, 4), MakeRect(0, 0, 2, 1), MakeRect(0, 0, 0, 0) },             // both zero: zeros
		{ MakeRect(100, 50, 0, 0), MakeRect(10, 10, 0, 0), MakeRect(0, -25, 100, 75) },   // reversed: absolute sizes
	};
	for (const Case& c : cases) {
		Rect r = c.other;
		// The argument supplies only its aspect ratio and receives the result, centred on the
		// receiver. For 100 by 50 and a square, the width 100 is kept, the height becomes 100, and
		// around y = 25 that gives -25..75.
		c.self.FitOutside(r);
		ExpectRect(r, c.want.mXMin, c.want.mYMin, c.want.mXMax, c.want.mYMax);
	}
}

TEST(USMetaRectTest, GetIntersectionOfLineWithBorder) {
	Rect sq = MakeRect(-1, -1, 1, 1);
	struct Case { Vec2 p, d; bool hit; Vec2 a, b; } cases[] = {
		{ { 0, 0 }, { 0, 0 }, false, {}, {} },
		{ { 5, 0.5f }, { 2, 0 }, true, { -1, 0.5f }, { 1, 0.5f } },      // horizontal
		{ { 0, 1 }, { -1, 0 }, true, { -1, 1 }, { 1, 1 } },               // horizontal on the edge
		{ { 0, 2 }, { 1, 0 }, false, {}, {} },
		{ { 0.25f, 9 }, { 0, -3 }, true, { 0.25f, -1 }, { 0.25f, 1 } },   // vertical
		{ { 3, 0 }, { 0, 1 }, false, {}, {} },
		{ { 0, 0 }, { 1, 0.5f }, true, { -1, -0.5f }, { 1, 0.5f } },      // x edges first
		{ { 0, 0 }, { 0.5f, 1 }, true, { -0.5f, -1 }, { 0.5f, 1 } },      // y edges
		{ { 0, 0 }, { 1, 1 }, true, { -1, -1 }, { 1, 1 } },               // through two corners
		{ { 0, 5 }, { 1, 1 }, false, {}, {} },                            // misses
	};
	// The line runs both ways from its point: from (5, 0.5) with direction (2, 0) it leads away
	// from the square and still hits. Results are ordered by coordinate, not direction, so the
	// vertical case with direction (0, -3) reports y = -1 first.
	for (const Case& c : cases) {
		Vec2 a(99, 99), b(99, 99);
		ASSERT_EQ(sq.GetIntersection(c.p, c.d, a, b), c.hit) << c.p.mX << "," << c.p.mY;
		// After a miss the two output points are not compared, so this test fixes nothing about
		// their values in that case.
		if (!c.hit) continue;
		EXPECT_NEAR(a.mX, c.a.mX, kTol);
		EXPECT_NEAR(a.mY, c.a.mY, kTol);
		EXPECT_NEAR(b.mX, c.b.mX, kTol);
		EXPECT_NEAR(b.mY, c.b.mY, kTol);
	}
}

// --- affine transforms ---

TEST(USMetaAffine3DTest, ScRoTrScalesThenRotatesXYZThenTranslates) {
	float th = 0.6f;
	Affine z;
	// Unequal scales reveal the order. Scaling first makes element 1 equal to 2 * sin; rotating
	// first would make it 3 * sin. Elements 0 to 2 are the image of the x axis and 3 to 5 that of
	// the y axis.
	z.ScRoTr(2, 3, 1, 0, 0, th, 0, 0, 0);
	EXPECT_NEAR(z.m[0], 2 * std::cos(th), kTol);
	EXPECT_NEAR(z.m[1], 2 * std::sin(th), kTol);
	EXPECT_NEAR(z.m[3], -3 * std::sin(th), kTol);
	EXPECT_NEAR(z.m[4], 3 * std::cos(th), kTol);

	// Each transform against the step-by-step composition, in double.
	for (const auto& t : kTransforms) {
		Affine a = FromRow(t);
		const double p[3] = { 0.7, -1.3, 2.1 };
		double v[3] = { p[0] * t[0], p[1] * t[1], p[2] * t[2] };
		// Turns axis i towards axis j. Both new values are computed before either is stored, since
		// the second still needs the old v[i].
		auto rot = [&](int i, int j, double ang) {
			double c = std::cos(ang), s = std::sin(ang);
			double vi = v[i] * c - v[j] * s, vj = v[i] * s + v[j] * c;
			v[i] = vi;
			v[j] = vj;
		};
		rot(1, 2, t[3]);  // about x
		// The pair is (2, 0), not (0, 2): a positive turn about y carries z towards x. Swapping
		// the indices would reverse the angle.
		rot(2, 0, t[4]);  // about y
		rot(0, 1, t[5]);  // about z
		Vec3 q((float)p[0], (float)p[1], (float)p[2]);
		a.Transform(q);
		ExpectVec(q, (float)(v[0] + t[6]), (float)(v[1] + t[7]), (float)(v[2] + t[8]), 1e-4f);
	}
}

TEST(USMetaAffine3DTest, MultiplyAppliesFirstThenSecond) {
	Affine m;
	// The origin separates the two orders: moving by 1 and then doubling gives 2, while doubling
	// and then moving gives 1.
	m.Multiply(Translation(1, 0, 0), Scaling(2));
	Vec3 o(0, 0, 0);
	m.Transform(o);
	ExpectVec(o, 2, 0, 0);

	m.Multiply(Scaling(2), Translation(1, 0, 0));
	o.Init(0, 0, 0);
	m.Transform(o);
	ExpectVec(o, 1, 0, 0);

	// Against transforming twice, with the result aliasing an argument.
	Affine a = FromRow(kTransforms[1]);
	Affine b = FromRow(kTransforms[2]);
	Vec3 p(1, 2, 3), q(1, 2, 3);
	// The stepwise result has to be taken now, because the product below overwrites a with the
	// combined transform.
	a.Transform(p);
	b.Transform(p);
	// The product writes into its own first factor, so it must not read an element of a that it
	// has already replaced.
	a.Multiply(a, b);
	a.Transform(q);
	ExpectVec(q, p.mX, p.mY, p.mZ, 1e-3f);
}

TEST(USMetaAffine3DTest, InverseTimesMatrixIsIdentity) {
	for (const auto& t : kTransforms) {
		Affine a = FromRow(t);
		Affine inv;
		// The source is untouched here and serves again for the product and for the in-place run.
		// Row 0 covers the plain identity, and the mirrored row a negative determinant.
		ASSERT_TRUE(inv.Inverse(a));
		Affine both;
		both.Multiply(a, inv);
		Affine id;
		id.Ident();
		for (int i = 0; i < 12; ++i) EXPECT_NEAR(both.m[i], id.m[i], 1e-4f) << i;
		// In place gives the same.
		Affine self = a;
		ASSERT_TRUE(self.Inverse(self));
		for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(self.m[i], inv.m[i]) << i;
	}
}

TEST(USMetaAffine3DTest, SingularInverseCopiesAndFails) {
	Affine zero;
	for (float& e : zero.m) e = 0.0f;
	// The target starts as something other than zero, so the check shows that a failed inverse
	// overwrites it with the source instead of leaving it alone.
	Affine target = Translation(5, 5, 5);
	EXPECT_FALSE(target.Inverse(zero));
	for (float e : target.m) EXPECT_EQ(e, 0.0f);

	// A zero scale, with translation: the copy keeps it.
	Affine flat;
	// A y scale of 0 flattens space and makes the determinant 0, although the rotation leaves
	// other elements nonzero. The copy is compared by bits, translation included.
	flat.ScRoTr(1, 0, 1, 0, 0, 0.5f, 3, 4, 5);
	EXPECT_FALSE(target.Inverse(flat));
	EXPECT_EQ(std::memcmp(target.m, flat.m, sizeof flat.m), 0);

	// A negative-zero determinant is exactly 0 as well.
	Affine negZero;
	negZero.Ident();
	negZero.m[0] = -0.0f;
	EXPECT_FALSE(target.Inverse(negZero));

	// A NaN determinant is not 0: inverted into NaNs, reported as success.
	Affine nan = Translation(0, 0, 0);
	nan.m[4] = std::numeric_limits<float>::quiet_NaN();
	EXPECT_TRUE(target.Inverse(nan));
	EXPECT_TRUE(std::isnan(target.m[0]));
}

TEST(USMetaAffine3DTest, VectorsIgnoreTranslationAndRectsAreBounded) {
	Affine a;
	a.ScRoTr(1, 1, 1, 0, 0, USTrig::HALF_PI, 10, 20, 30);
	Vec3 v(1, 0, 0);
	// Directions take only the rotation and scale: a quarter turn sends (1, 0, 0) to (0, 1, 0).
	// The same input as a point also gains the translation and lands on (10, 21, 30).
	a.TransformVec(v);
	ExpectVec(v, 0, 1, 0);
	Vec3 p(1, 0, 0);
	a.Transform(p);
	ExpectVec(p, 10, 21, 30);

	Rect r = MakeRect(0, 0, 2, 1);
	// The quarter turn maps (x, y) to (-y, x), so 0..2 by 0..1 becomes -1..0 by 0..2. Adding (10,
	// 20) gives 9..10 by 20..22.
	a.Transform(r);
	ExpectRect(r, 9, 20, 10, 22);

	Affine s;
	s.ScRoTr(2, 3, 4, 0.4f, 1.2f, -2.0f, 1, 1, 1);
	// Rotation keeps the length of a scaled axis and translation does not touch it, so the three
	// scales come back whatever the angles are.
	Vec3 stretch = s.GetStretch();
	ExpectVec(stretch, 2, 3, 4);
}

// --- 4x4 matrices ---

TEST(USMetaMatrix4x4Test, MultiplyMatchesAffineProduct) {
	for (const auto& ta : kTransforms) {
		for (const auto& tb : kTransforms) {
			Affine a = FromRow(ta), b = FromRow(tb), ab;
			// The affine product is the reference. All sixteen ordered pairs run, so a 4x4 product
			// that swapped its factors would show up.
			ab.Multiply(a, b);
			Mtx ma, mb, mab, want;
			ma.Init(a);
			mb.Init(b);
			mab.Multiply(ma, mb);
			want.Init(ab);
			for (int i = 0; i < 16; ++i) EXPECT_NEAR(mab.m[i], want.m[i], 1e-3f) << i;
		}
	}
}

TEST(USMetaMatrix4x4Test, InverseOfProjectionAndSingular) {
	Mtx view;
	view.Init(FromRow(kTransforms[1]));
	Mtx vp;
	// The view comes first and the projection second. The projection fills the w row, so this
	// inverse needs the full 4x4 case that the affine tests cannot reach.
	vp.Multiply(view, Perspective(60, 1, 100));
	Mtx inv;
	ASSERT_TRUE(inv.Inverse(vp));
	Mtx both;
	both.Multiply(vp, inv);
	Mtx id;
	id.Ident();
	for (int i = 0; i < 16; ++i) EXPECT_NEAR(both.m[i], id.m[i], 1e-4f) << i;

	Mtx singular = vp;
	for (int col = 0; col < 4; ++col) singular.m[col * 4 + 3] = 0.0f;  // no w row: every term of the determinant is 0
	Mtx target;
	target.Ident();
	EXPECT_FALSE(target.Inverse(singular));
	// As with the affine inverse, failure leaves a bit copy of the source in the target. A caller
	// that ignores the return value goes on with the uninverted matrix.
	EXPECT_EQ(std::memcmp(target.m, singular.m, sizeof singular.m), 0);
}

TEST(USMetaMatrix4x4Test, IsIdentIsExact) {
	Mtx m;
	m.Ident();
	EXPECT_TRUE(m.IsIdent());
	for (int i = 0; i < 16; ++i) {
		Mtx n = m;
		// The step must survive rounding on the diagonal. Floats just above 1 are about 1.19e-7
		// apart, so 1 + 1e-7 rounds up to the next one, while anything under about 6e-8 would
		// vanish and leave the identity.
		n.m[i] += 1e-7f;
		EXPECT_FALSE(n.IsIdent()) << i;
	}
}

TEST(USMetaMatrix4x4Test, TransformsAndProjection) {
	Mtx r;
	r.RotateZ(USTrig::HALF_PI);
	Vec3 x(1, 0, 0);
	r.Transform(x);
	ExpectVec(x, 0, 1, 0);

	// A perspective camera with near 1 and far 10000 looks down -z: depth -1 at the near
	// plane, +1 at the far plane, after the division by w.
	Mtx p = Perspective(60, 1, 10000);
	Vec3 nearPt(0, 0, -1), farPt(0, 0, -10000), raw(0, 0, -10000);
	p.Project(nearPt);
	// The division by w is what brings the depth to 1. At z = -10000 the undivided depth is about
	// 10000 and so is w.
	p.Project(farPt);
	EXPECT_NEAR(nearPt.mZ, -1.0f, 1e-5f);
	EXPECT_NEAR(farPt.mZ, 1.0f, 1e-4f);
	// Transform drops w, so the result is not a normalised depth. The tolerance is wide because
	// the value itself is near 10000.
	p.Transform(raw);  // no division
	EXPECT_NEAR(raw.mZ, 10000.0f, 1.0f);

	USMetaVec4D<float> quad4[4] = { { 0, 0, -2, 1 }, { 1, 0, -2, 1 }, { 1, 1, -2, 1 }, { 0, 1, -2, 1 } };
	// The four-component version keeps w for the caller to divide by. For a point at z = -2 this
	// projection gives w = 2.
	p.TransformQuad(quad4);
	EXPECT_NEAR(quad4[2].mW, 2.0f, kTol);

	Mtx t;
	t.Init(FromRow(kTransforms[1]));
	Affine a = FromRow(kTransforms[1]);
	Vec2 quad2[4] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
	t.TransformQuad(quad2);
	for (int i = 0; i < 4; ++i) {
		// Rebuilds the corner that quad2[i] held before the call: x is 1 for corners 1 and 2, y is
		// 1 for corners 2 and 3.
		Vec2 want(i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f);
		a.Transform(want);
		EXPECT_NEAR(quad2[i].mX, want.mX, 1e-4f);
		EXPECT_NEAR(quad2[i].mY, want.mY, 1e-4f);
	}

	Rect rect = MakeRect(0, 0, 2, 1), viaAffine = rect;
	t.Transform(rect);
	a.Transform(viaAffine);
	ExpectRect(rect, viaAffine.mXMin, viaAffine.mYMin, viaAffine.mXMax, viaAffine.mYMax);
}

// --- quaternions ---

TEST(USQuaternionTest, EulerIdentityAndRoundTrip) {
	USQuaternion q;
	q.FromEulerDegrees(0, 0, 0);
	EXPECT_FLOAT_EQ(q.mQ0, 1.0f);
	EXPECT_FLOAT_EQ(q.mQ1, 0.0f);
	EXPECT_FLOAT_EQ(q.mQ2, 0.0f);
	EXPECT_FLOAT_EQ(q.mQ3, 0.0f);
	float a, b, c;
	q.SetIdentity();
	// The identity must give exactly zero angles, hence the exact comparison. The round trips
	// below allow 1e-3 degrees.
	q.ToEulerDegrees(a, b, c);
	EXPECT_EQ(a, 0.0f);
	EXPECT_EQ(b, 0.0f);
	EXPECT_EQ(c, 0.0f);

	// The second angle stays within 60 degrees of zero, short of the 90 where the first and third
	// stop being independent and no unique answer exists. The others reach 170 and -120, so their
	// signs must survive beyond a quarter turn.
	const float angles[][3] = { { 30, 20, 10 }, { -45, 10, 80 }, { 90, 0, 0 }, { 0, 0, -120 }, { 170, -60, 5 } };
	for (const auto& e : angles) {
		q.FromEulerDegrees(e[0], e[1], e[2]);
		// The dot product with itself is the squared length, so this checks that the conversion
		// yields a unit quaternion.
		EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);
		q.ToEulerDegrees(a, b, c);
		EXPECT_NEAR(a, e[0], 1e-3f);
		EXPECT_NEAR(b, e[1], 1e-3f);
		EXPECT_NEAR(c, e[2], 1e-3f);
	}
}

TEST(USQuaternionTest, Slerp) {
	USQuaternion from, to;
	from.FromEulerDegrees(10, 20, 30);
	// Equal inputs enclose an angle of 0, and the usual weights divide by its sine. The start must
	// come back bit for bit, not as NaN or a rounded value.
	USQuaternion same = USQuaternion::Slerp(from, from, 0.3f);
	EXPECT_EQ(std::memcmp(&same, &from, sizeof from), 0);

	from.SetIdentity();
	to.FromEulerDegrees(0, 0, 90);
	USQuaternion half = USQuaternion::Slerp(from, to, 0.5f), want;
	want.FromEulerDegrees(0, 0, 45);
	EXPECT_NEAR(half.mQ0, want.mQ0, 1e-5f);
	EXPECT_NEAR(half.mQ1, want.mQ1, 1e-5f);
	USQuaternion end = USQuaternion::Slerp(from, to, 1.0f);
	EXPECT_NEAR(end.mQ0, to.mQ0, 1e-5f);
	EXPECT_NEAR(end.mQ1, to.mQ1, 1e-5f);

	// A negative dot product is used as it is: the long way round, not through -to.
	to.SetComponents(-0.6f, 0.8f, 0, 0);
	USQuaternion longWay = USQuaternion::Slerp(from, to, 0.5f);
	// At the halfway point both ends get the weight sin(angle / 2) / sin(angle), about 1.118. The
	// first component is then (1 - 0.6) * k and the second 0.8 * k; negating the target first
	// would give a different pair.
	float k = std::sin(std::acos(-0.6f) / 2) / std::sin(std::acos(-0.6f));
	EXPECT_NEAR(longWay.mQ0, 0.4f * k, 1e-5f);
	EXPECT_NEAR(longWay.mQ1, 0.8f * k, 1e-5f);

	// Component arithmetic.
	USQuaternion s;
	s.SetComponents(1, 2, 3, 4);
	// Adds the quaternion to itself, giving (2, 4, 6, 8). Subtracting the identity leaves (1, 4,
	// 6, 8), and halving gives (0.5, 2, 3, 4). None of these steps normalises.
	s.AddComponents(s);
	s.SubtractComponents(from);
	s.ScaleComponents(0.5f);
	float q0, q1, q2, q3;
	s.GetComponents(q0, q1, q2, q3);
	EXPECT_FLOAT_EQ(q0, 0.5f);
	EXPECT_FLOAT_EQ(q3, 4.0f);
}

// --- boxes ---

TEST(USBoxTest, OverlapsAndContains) {
	USBox a = MakeBox(0, 0, 0, 1, 1, 1);
	struct Case { USBox b; bool overlaps; } cases[] = {
		{ MakeBox(1, 0, 0, 2, 1, 1), true },           // shares a face
		{ MakeBox(1, 1, 1, 2, 2, 2), true },           // shares a corner
		{ MakeBox(0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3f), true },
		{ MakeBox(1.01f, 0, 0, 2, 1, 1), false },
		{ MakeBox(0, 0, -2, 1, 1, -0.5f), false },     // separated on z only
	};
	for (const Case& c : cases) {
		// Boxes are closed, so touching at a face or a single corner counts as overlap. Both call
		// directions are checked because the answer must not depend on which box is asked.
		EXPECT_EQ(a.Overlaps(c.b), c.overlaps);
		EXPECT_EQ(c.b.Overlaps(a), c.overlaps);
	}
	EXPECT_TRUE(a.ContainsPoint(Vec3(1, 0, 0.5f)));  // on the faces
	EXPECT_FALSE(a.ContainsPoint(Vec3(1, 0, 1.001f)));
	EXPECT_FALSE(a.IsPoint());
	USBox pt;
	pt.Init(Vec3(2, 2, 2));
	EXPECT_TRUE(pt.IsPoint());
}

TEST(USBoxTest, ArithmeticAndMeasures) {
	USBox b = MakeBox(3, -1, 2, -3, 4, 5);
	// Bless puts the smaller value of an axis in the minimum: x was given as 3 and -3 and gets
	// swapped, while y and z are already in order. The measures that follow use the ordered box.
	b.Bless();
	ExpectVec(b.mMin, -3, -1, 2);
	ExpectVec(b.mMax, 3, 4, 5);
	EXPECT_FLOAT_EQ(b.GetVolume(), 6 * 5 * 3);
	ExpectVec(b.GetCenter(), 0, 1.5f, 3.5f);
	// This is the largest absolute coordinate, not the largest side: the box is 6 wide in x, yet
	// the answer is 5, from z. The next case gets 7 from x = -7.
	EXPECT_FLOAT_EQ(b.GetMaxExtent(), 5);
	EXPECT_FLOAT_EQ(MakeBox(-7, -1, -1, -2, -1, -1).GetMaxExtent(), 7);
	EXPECT_FLOAT_EQ(MakeBox(0, 0, 0, 0, 0, 0).GetMaxExtent(), 0);

	b.GrowToPoint(Vec3(-4, 10, 3));
	ExpectVec(b.mMin, -4, -1, 2);
	ExpectVec(b.mMax, 3, 10, 5);
	b.Grow(MakeBox(0, -5, 0, 8, 0, 9));
	ExpectVec(b.mMin, -4, -5, 0);
	ExpectVec(b.mMax, 8, 10, 9);
	// The box moves by 1 on both sides, from (-4, -5, 0)..(8, 10, 9) to (-5, -6, -1)..(9, 11, 10).
	// The offset then brings the minimum to the origin, with the maximum at (14, 17, 11).
	b.Inflate(1);
	ExpectVec(b.mMin, -5, -6, -1);
	b.Offset(Vec3(5, 6, 1));
	ExpectVec(b.mMin, 0, 0, 0);
	// Scaling multiplies the coordinates, not the size about the centre. The minimum stays put
	// here only because it is at the origin.
	b.Scale(2);
	ExpectVec(b.mMax, 28, 34, 22);
	b.Scale(Vec3(0.5f, 1, 0));
	ExpectVec(b.mMax, 14, 34, 0);

	USBox r = MakeBox(1, 2, 3, 4, 5, 6);
	struct Case { uint32_t plane; float x0, y0, x1, y1; } planes[] = {
		{ USBox::PLANE_XY, 1, 2, 4, 5 },
		{ USBox::PLANE_XZ, 1, 3, 4, 6 },
		{ USBox::PLANE_ZY, 3, 2, 6, 5 },
		{ 9, 1, 2, 4, 5 },
	};
	// For PLANE_ZY the rectangle's x range comes from z and its y range from y. A plane number
	// that is not one of the three, 9 here, gives the XY rectangle.
	for (const Case& c : planes) ExpectRect(r.GetRectForPlane(c.plane), c.x0, c.y0, c.x1, c.y1);
}

TEST(USBoxTest, TransformByGivesExactBoundsOfCorners) {
	USBox unit = MakeBox(0, 0, 0, 2, 1, 1);
	USBox rot = unit;
	Affine z;
	z.ScRoTr(1, 1, 1, 0, 0, USTrig::HALF_PI, 0, 0, 0);
	// The turn maps (x, y) to (-y, x), so a box 2 long in x becomes 2 long in y and covers -1..0
	// in x.
	rot.TransformBy(z);
	ExpectVec(rot.mMin, -1, 0, 0);
	ExpectVec(rot.mMax, 0, 2, 1);

	for (const auto& t : kTransforms) {
		Affine a = FromRow(t);
		USBox box = MakeBox(-1, 2, 0.5f, 3, 4, 1.5f);
		USBox want;
		for (int i = 0; i < 8; ++i) {
			// The three low bits of i choose the minimum or maximum for x, y and z, so the eight
			// passes visit the eight corners.
			Vec3 c(i & 1 ? box.mMax.mX : box.mMin.mX, i & 2 ? box.mMax.mY : box.mMin.mY, i & 4 ? box.mMax.mZ : box.mMin.mZ);
			a.Transform(c);
			// The bounds start at the first corner. Starting from an empty box at the origin would
			// wrongly include the origin.
			if (i == 0) want.Init(c); else want.GrowToPoint(c);
		}
		box.TransformBy(a);
		ExpectVec(box.mMin, want.mMin.mX, want.mMin.mY, want.mMin.mZ, 1e-3f);
		ExpectVec(box.mMax, want.mMax.mX, want.mMax.mY, want.mMax.mZ, 1e-3f);
	}
}

// The box transform takes short cuts past the oriented box; both must agree exactly,
// whatever the matrix (2D and 3D rotations, mirrors, shears, zeros of either sign, values
// that are not finite) and the box (flat, inverted, a point, unbounded). Zeros may differ
// in sign only; the general case agrees to the bit.
TEST(USBoxTest, TransformByMatchesOrientedBoxRouteExactly) {
	uint32_t seed = 12345u;
	auto next = [&seed](float lo, float hi) {
		// A fixed seed with wrapping unsigned arithmetic gives the same number sequence on every
		// run. The top 24 bits divided by 2^24 convert to float exactly and lie in 0..1, with 1
		// itself excluded.
		seed = seed * 1664525u + 1013904223u;
		return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
	};
	std::vector<Affine> matrices;
	for (const auto& t : kTransforms) matrices.push_back(FromRow(t));
	for (int i = 0; i < 200; ++i) {
		Affine a;
		// Odd i have no turn about x or y, so they qualify as planar; even i get turns about all
		// three axes and exercise the general case. Some z scales are 1 and some z translations 0.
		a.ScRoTr(next(-3, 3), next(-3, 3), i % 3 ? 1.0f : next(-2, 2), i % 2 ? 0.0f : next(-4, 4),
		         i % 2 ? 0.0f : next(-4, 4), next(-4, 4), next(-500, 500), next(-500, 500), i % 4 == 2 ? 0.0f : next(-9, 9));
		matrices.push_back(a);
	}
	std::vector<USBox> boxes = { MakeBox(-16, -16, 0, 16, 16, 0), MakeBox(-1, 2, 0.5f, 3, 4, 1.5f), MakeBox(5, 5, 5, 5, 5, 5),
	                             MakeBox(4, 3, 0, -4, -3, 0), MakeBox(0, 0, 0, 0, 7, 0) };
	for (int i = 0; i < 20; ++i) boxes.push_back(MakeBox(next(-50, 0), next(-50, 0), next(-1, 0), next(0, 50), next(0, 50), next(0, 1)));
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	boxes.push_back(MakeBox(-inf, 0, 0, 1, 1, 0));
	boxes.push_back(MakeBox(0, 0, 0, 1, nan, 0));
	// The corners are finite, but the width 6e38 exceeds the largest float, about 3.4e38, so an
	// edge vector overflows to infinity. Both routes must end up with the same result even then.
	boxes.push_back(MakeBox(-3e38f, 0, 0, 3e38f, 1, 0));
	Affine mirror;
	mirror.ScRoTr(-1, 1, 1, 0, 0, 0, 0, 0, 0);  // negative zeros among the entries
	matrices.push_back(mirror);
	for (float odd : { inf, -inf, nan }) {
		Affine a;
		a.ScRoTr(1, 1, 1, 0, 0, 0.5f, 0, 0, 0);
		// The four places are a planar entry, the effect of z on x, a translation, and the effect
		// of x on z. The second and fourth make the matrix non-planar, so odd values reach both
		// cases.
		for (int i : { (int)Affine::C0_R0, (int)Affine::C2_R0, (int)Affine::C3_R1, (int)Affine::C0_R2 }) {
			Affine b = a;
			b.m[i] = odd;
			matrices.push_back(b);
		}
	}
	// NaN is unequal to itself, so two NaNs are matched explicitly. Zeros of either sign compare
	// equal.
	auto same = [](float x, float y) { return x == y || (x != x && y != y); };
	for (const Affine& a : matrices) {
		for (const USBox& box : boxes) {
			// The reference route: turn the box into an origin with three edges, transform those,
			// then take the bounds. TransformBy must reproduce its result.
			USOrientedBox obb;
			obb.Init(box);
			obb.Transform(a);
			USBox want;
			want.InitFromOrientedBox(obb);
			USBox got = box;
			got.TransformBy(a);
			// With these four entries zero, x and y do not depend on z, and z does not depend on x
			// or y. A negative zero passes the comparison too, and a NaN does not.
			bool planar = a.m[Affine::C2_R0] == 0.0f && a.m[Affine::C2_R1] == 0.0f && a.m[Affine::C0_R2] == 0.0f &&
			              a.m[Affine::C1_R2] == 0.0f;
			if (!planar) {
				// Outside the planar case even the sign of a zero has to match, so whole boxes are
				// compared as bytes.
				ASSERT_EQ(0, std::memcmp(&want, &got, sizeof(USBox)));
				continue;
			}
			const float w[6] = { want.mMin.mX, want.mMin.mY, want.mMin.mZ, want.mMax.mX, want.mMax.mY, want.mMax.mZ };
			const float g[6] = { got.mMin.mX, got.mMin.mY, got.mMin.mZ, got.mMax.mX, got.mMax.mY, got.mMax.mZ };
			for (int k = 0; k < 6; ++k) ASSERT_TRUE(same(w[k], g[k])) << k << ": " << w[k] << " vs " << g[k];
		}
	}
}

// A prop's world box is not blessed on the short cuts: both routes of the box transform
// (the planar parts applied under any translation, and TransformBy itself) only lower the
// minimum and raise the maximum from one corner's image, so blessing their result changes no
// bit, whatever the box (inverted, flat, unbounded, NaN, near the float range's ends) and the
// matrix (mirrored, huge, not finite).
TEST(USBoxTest, TransformedBoxesAreBlessedAlready) {
	uint32_t seed = 777u;
	auto next = [&seed](float lo, float hi) {
		seed = seed * 1664525u + 1013904223u;
		return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
	};
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	std::vector<USBox> boxes = { MakeBox(-16, -16, 0, 16, 16, 0), MakeBox(4, 3, 1, -4, -3, -1), MakeBox(5, 5, 5, 5, 5, 5),
	                             MakeBox(-inf, 0, 0, 1, inf, 0), MakeBox(0, nan, 0, 1, 1, 0), MakeBox(-3e38f, -1, 0, 3e38f, 1, 0) };
	for (int i = 0; i < 30; ++i) boxes.push_back(MakeBox(next(-50, 50), next(-50, 50), next(-1, 1), next(-50, 50), next(-50, 50), next(-1, 1)));
	std::vector<Affine> matrices;
	for (int i = 0; i < 60; ++i) {
		Affine a;
		// Every fifth matrix gets x scales of up to 3e30 in size. Multiplied by the 3e38 corners
		// they overflow to infinity, while the ordinary boxes stay finite.
		const float big = i % 5 == 0 ? 1e30f : 1.0f;
		a.ScRoTr(next(-3, 3) * big, next(-3, 3), 1.0f, 0.0f, 0.0f, next(-4, 4), next(-500, 500), next(-500, 500), 0.0f);
		matrices.push_back(a);
	}
	for (float odd : { inf, -inf, nan, 3e38f }) {
		Affine a;
		a.ScRoTr(-1, 1, 1, 0, 0, 0.5f, 0, 0, 0);
		for (int i : { (int)Affine::C0_R0, (int)Affine::C1_R1, (int)Affine::C3_R0, (int)Affine::C2_R0 }) {
			Affine b = a;
			b.m[i] = odd;
			matrices.push_back(b);
		}
	}
	const float shifts[] = { 0.0f, -0.0f, 1e-30f, 12345.5f, -3e38f, 3e38f, inf, nan };
	auto expectBlessed = [](const USBox& box) {
		// Blessing works on a copy, and the bytes are compared, so a swapped pair of zeros or an
		// altered NaN counts as a change as well.
		USBox blessed = box;
		blessed.Bless();
		return std::memcmp(&blessed, &box, sizeof(USBox)) == 0;
	};
	int applied = 0;
	for (const Affine& a : matrices) {
		for (const USBox& box : boxes) {
			USBox moved = box;
			moved.TransformBy(a);
			ASSERT_TRUE(expectBlessed(moved));
			USBox::PlanarParts parts;
			// The parts are found once per matrix and box, then reused for all the shifts. A
			// matrix that is not planar yields none and is covered by the TransformBy check alone.
			if (!box.FindPlanarParts(a, parts)) continue;
			for (float shift : shifts) {
				Affine b = a;
				// b differs from a only in its x and y translation, which is what allows parts
				// found from a to be applied with b. Changing another element here would break
				// that precondition.
				b.m[Affine::C3_R0] = shift;
				b.m[Affine::C3_R1] = -shift;
				USBox placed = box;
				// The call may decline a translation. Such a box holds no result to check, so it
				// is not counted.
				if (!placed.ApplyPlanarParts(parts, b)) continue;
				++applied;
				ASSERT_TRUE(expectBlessed(placed));
			}
		}
	}
	// There are 76 matrices, 36 boxes and 8 shifts, at most 21888 applications.
	EXPECT_GT(applied, 1000);  // the planar route was taken, not skipped
}

TEST(USOrientedBoxTest, InitTransformAndBounds) {
	USOrientedBox obb;
	// The axes are full edges with their lengths, not unit directions: 4 - 1 = 3, 6 - 2 = 4 and 8
	// - 3 = 5, starting from the minimum corner.
	obb.Init(MakeBox(1, 2, 3, 4, 6, 8));
	ExpectVec(obb.mOrigin, 1, 2, 3);
	ExpectVec(obb.mXAxis, 3, 0, 0);
	ExpectVec(obb.mYAxis, 0, 4, 0);
	ExpectVec(obb.mZAxis, 0, 0, 5);

	obb.Transform(Translation(10, 0, 0));  // edges are directions: unchanged
	ExpectVec(obb.mOrigin, 11, 2, 3);
	ExpectVec(obb.mXAxis, 3, 0, 0);

	obb.mXAxis.Init(-2, 1, 0);  // negative components extend the minimum
	USBox b;
	// A negative edge component lowers the minimum and a positive one raises the maximum: x runs
	// from 11 - 2 = 9 to 11, and y from 2 to 2 + 4 + 1 = 7.
	b.InitFromOrientedBox(obb);
	ExpectVec(b.mMin, 9, 2, 3);
	ExpectVec(b.mMax, 11, 7, 8);
}

// --- planes, distances, quads and hit tests ---

TEST(USPlaneTest, FromPointsFlipAndDistance) {
	USPlane p;
	// The normal is the cross product of the edges from the first point to the second and third,
	// so the order of the points picks the side. The distance satisfies normal * point + distance
	// = 0, hence -2 for z = 2.
	p.InitFromPoints(Vec3(0, 0, 2), Vec3(1, 0, 2), Vec3(0, 1, 2));
	ExpectVec(p.mNorm, 0, 0, 1);
	EXPECT_FLOAT_EQ(p.mDist, -2);
	EXPECT_FLOAT_EQ(USDist::VecToPlane(Vec3(5, 5, 5), p), 3);
	// The point is about 5e-7 off the plane, and the result must be exactly 0. Tiny distances are
	// snapped, as they are between two points below.
	EXPECT_EQ(USDist::VecToPlane(Vec3(5, 5, 2.0000005f), p), 0.0f);  // snapped
	// Flipping negates the normal and the distance together. The plane stays where it is, and
	// signed distances change sign.
	p.Flip();
	ExpectVec(p.mNorm, 0, 0, -1);
	EXPECT_FLOAT_EQ(p.mDist, 2);
	EXPECT_FLOAT_EQ(USDist::VecToPlane(Vec3(5, 5, 5), p), -3);

	EXPECT_FLOAT_EQ(USDist::VecToVec(Vec3(1, 2, 3), Vec3(4, 6, 3)), 5);
	EXPECT_EQ(USDist::VecToVec(Vec3(1, 2, 3), Vec3(1, 2, 3.0000005f)), 0.0f);
}

TEST(USQuadTest, CornersBoundsAndContains) {
	USQuad q;
	// Corners run from (0, 2) through (4, 2) and (4, 0) to (0, 0), clockwise with y up. Contains
	// treats edges differently for the other direction, so this order matters.
	q.Init(MakeRect(0, 0, 4, 2));
	EXPECT_EQ(q.mV[0].mX, 0); EXPECT_EQ(q.mV[0].mY, 2);
	EXPECT_EQ(q.mV[1].mX, 4); EXPECT_EQ(q.mV[1].mY, 2);
	EXPECT_EQ(q.mV[2].mX, 4); EXPECT_EQ(q.mV[2].mY, 0);
	EXPECT_EQ(q.mV[3].mX, 0); EXPECT_EQ(q.mV[3].mY, 0);
	ExpectRect(q.GetBounds(), 0, 0, 4, 2);

	struct Case { float x, y; bool inside; } cases[] = {
		{ 2, 1, true }, { 5, 1, false }, { 2, -0.1f, false }, { -1, 3, false },
		{ 4, 1, true },   // on an edge: all crosses zero or negative for this winding
		{ 0, 0, true },   // a corner
	};
	for (const Case& c : cases) EXPECT_EQ(q.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;

	// The opposite winding: inside needs all crosses strictly positive, so edges are out.
	USQuad rev = q;
	// Exchanging the second and fourth corners reverses the direction and keeps the first corner
	// and the shape.
	std::swap(rev.mV[1], rev.mV[3]);
	EXPECT_TRUE(rev.Contains(2, 1));
	EXPECT_FALSE(rev.Contains(4, 1));
	EXPECT_FALSE(rev.Contains(5, 1));

	// Moves the corners in place. The point (12, 21) tested below is the old inside point (2, 1)
	// under the same translation.
	q.TransformCorners(Translation(10, 20, 0));
	ExpectRect(q.GetBounds(), 10, 20, 14, 22);
	EXPECT_TRUE(q.Contains(12, 21));
}

TEST(USGeomTestTest, RayBoxHit) {
	USBox box = MakeBox(0, 0, 0, 2, 2, 2);
	struct Case { Vec3 o, d; int result; float dist; } cases[] = {
		{ { 1, 1, 1 }, { 0, 0, 1 }, USGeomTest::HIT, 0 },        // from inside
		{ { 1, 1, 10 }, { 0, 0, -1 }, USGeomTest::HIT, 8 },      // straight down z
		{ { -3, 1, 1 }, { 1, 0, 0 }, USGeomTest::HIT, 3 },
		{ { 1, 1, 10 }, { 0, 0, 1 }, USGeomTest::MISS, 0 },      // pointing away
		{ { -1, -1, 10 }, { 0.6f, 0.8f, 0 }, USGeomTest::MISS, 0 },
		{ { -1, 0, 1 }, { 0.70710678f, 0.70710678f, 0 }, USGeomTest::HIT, 1.41421356f },
		// Parallel rays beside the box miss, on either side and for either sign of the
		// other components (a ray down z at x = 5 used to hit a box spanning x 0..2).
		{ { 5, 1, 10 }, { 0, 0, -1 }, USGeomTest::MISS, 0 },
		{ { -5, 1, 10 }, { 0, 0, -1 }, USGeomTest::MISS, 0 },
		{ { 1, 5, 10 }, { 0, 0, -1 }, USGeomTest::MISS, 0 },
		{ { 1, -5, -10 }, { 0, 0, 1 }, USGeomTest::MISS, 0 },
		{ { 2, 0, 10 }, { 0, 0, -1 }, USGeomTest::HIT, 8 },     // on the box's edge
	};
	for (const Case& c : cases) {
		float d = -1;
		// Distances are in units of the direction's length, so the hit cases use unit directions.
		// From (-1, 0, 1) along the diagonal the ray meets x = 0 after 1.414, at y = 1. Starting
		// inside gives 0.
		ASSERT_EQ(USGeomTest::RayBoxHit(box, c.o, c.d, d), c.result) << c.o.mX << "," << c.o.mY << "," << c.o.mZ;
		// The distance is compared only for hits; the 0 in the rows that miss is a filler.
		if (c.result == USGeomTest::HIT) { EXPECT_NEAR(d, c.dist, 1e-5f); }
	}
}

TEST(USGeomTestTest, BoxPlaneSide) {
	USPlane p;
	p.InitFromPoints(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0));  // z = 0, normal +z
	struct Case { USBox b; int side; } cases[] = {
		{ MakeBox(0, 0, 1, 1, 1, 2), USGeomTest::IN_FRONT },
		{ MakeBox(0, 0, -2, 1, 1, -1), USGeomTest::BEHIND },
		{ MakeBox(0, 0, -1, 1, 1, 1), USGeomTest::SPANS },
		{ MakeBox(0, 0, 0, 1, 1, 1), USGeomTest::SPANS },   // touching counts as crossing
	};
	for (const Case& c : cases) EXPECT_EQ(USGeomTest::BoxPlaneSide(c.b, p), c.side);

	USPlane tilted;
	// The normal is not along an axis, so the corners that decide the side depend on the signs of
	// its components. For x 2..3 and y 0..1, y - x is at most -1, which puts the whole box behind.
	tilted.InitFromPoints(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 1, 0));  // x = y, normal (-1, 1, 0)/sqrt2
	EXPECT_EQ(USGeomTest::BoxPlaneSide(MakeBox(2, 0, 0, 3, 1, 1), tilted), USGeomTest::BEHIND);
	EXPECT_EQ(USGeomTest::BoxPlaneSide(MakeBox(0, 2, 0, 1, 3, 1), tilted), USGeomTest::IN_FRONT);
	EXPECT_EQ(USGeomTest::BoxPlaneSide(MakeBox(0, 0, 0, 1, 1, 1), tilted), USGeomTest::SPANS);
}

// Bits compared as memcmp would: a difference in any byte, including the last, and signed
// zeros differ; the same NaN is the same.
TEST(SameBits, AgreesWithMemcmp) {
	USMetaMatrix4x4<float> a;
	a.Ident();
	struct Case {
		const char* mName;
		int mIndex;
		float mValue;
	};
	const Case cases[] = {
		{"unchanged", 0, 1.0f},
		{"first element", 0, 1.0000001f},
		{"last element", 15, 0.999999f},
		{"a signed zero", 7, -0.0f},
		{"middle element", 9, 3.0f},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		USMetaMatrix4x4<float> b = a;
		// The first case writes 1 over the 1 already there, so nothing changes. The signed zero
		// equals the old 0 under ==, so a comparison by value would wrongly call the matrices the
		// same.
		b.m[c.mIndex] = c.mValue;
		EXPECT_EQ(USSameBits(a, b), memcmp(&a, &b, sizeof(a)) == 0);
	}
	USMetaMatrix4x4<float> nan = a;
	nan.m[3] = std::numeric_limits<float>::quiet_NaN();
	USMetaMatrix4x4<float> copy = nan;
	// By value a NaN differs from itself, and a matrix holding one would not match its own copy.
	// Comparing bits avoids that.
	EXPECT_TRUE(USSameBits(nan, copy));
	USMetaRect<float> r1;
	r1.Init(0.0f, 0.0f, 1.0f, 1.0f);
	USMetaRect<float> r2 = r1;
	EXPECT_TRUE(USSameBits(r1, r2));
	// mYMax is stored last in the rectangle, so this difference sits in the final four bytes and a
	// comparison that stopped early would miss it.
	r2.mYMax = 1.5f;
	EXPECT_FALSE(USSameBits(r1, r2));
}
