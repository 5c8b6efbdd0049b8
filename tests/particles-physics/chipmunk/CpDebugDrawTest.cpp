// CpDebugDrawTest.cpp: the debug view recorded on a canvas: shape colours (awake, asleep,
// sensors), the circle's radius line turning with its body, joints and contact points.
#include "CpRig.h"
#include <particles-physics/chipmunk/KOVACpDebugDraw.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

/// Records every draw with its vertices carried to world space.
class RecordingCanvas : public KOVACpDebugCanvas {
public:
	// A draw keeps two floats per vertex in mXY, x then y with z dropped, so vertex i sits at 2 *
	// i and 2 * i + 1. mPointSize is whatever size was set at that moment, for every kind of draw.
	struct Draw {
		std::string mKind;  ///< "fan", "loop", "strip", "line", "point"
		uint32_t mColor;
		float mPointSize;
		std::vector<float> mXY;
	};
	std::vector<Draw> mDraws;
	uint32_t mPen = 0;
	float mPointSize = 0.0f;
	bool mBegun = false;
	USMetaAffine3D<float> mWorld;

	RecordingCanvas() { mWorld.Ident(); }

	void BeginVectorDrawing() override { mBegun = true; }
	// Stays in force for later draws until replaced, and null returns to the identity. Draws
	// already recorded do not move, because Add applied the transform of their moment.
	void SetWorldTransform(const USMetaAffine3D<float>* transform) override {
		if (transform) mWorld = *transform;
		else mWorld.Ident();
	}
	void SetPenWidth(float) override {}
	void SetPointSize(float size) override { mPointSize = size; }
	void SetPenColor(uint32_t color) override { mPen = color; }
	void DrawLine(float x0, float y0, float x1, float y1) override { Add("line", mPen, {x0, y0, 0.0f, x1, y1, 0.0f}, 2); }
	void DrawPoint(float x, float y) override { Add("point", mPen, {x, y, 0.0f}, 1); }
	void DrawVertices(const float* xyz, uint32_t count, uint32_t color, Primitive primitive) override {
		// Indexed by the numeric value of Primitive, so the order here must match that enum.
		const char* kinds[] = {"points", "lines", "loop", "strip", "fan"};
		Add(kinds[primitive], color, std::vector<float>(xyz, xyz + 3 * count), count);
	}

	// The pointers lead into mDraws: they hold only while the canvas lives and records nothing
	// more. Draw order is kept.
	std::vector<const Draw*> Of(const std::string& kind) const {
		std::vector<const Draw*> out;
		for (const Draw& d : mDraws) if (d.mKind == kind) out.push_back(&d);
		return out;
	}

private:
	void Add(const char* kind, uint32_t color, const std::vector<float>& xyz, uint32_t count) {
		Draw d{kind, color, mPointSize, {}};
		for (uint32_t i = 0; i < count; ++i) {
			USMetaVec3D<float> v(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
			mWorld.Transform(v);
			d.mXY.push_back(v.mX);
			d.mXY.push_back(v.mY);
		}
		mDraws.push_back(d);
	}
};

using CpDebugDrawTest = CpRig;

// Starts a new canvas on each call, so counts cover one frame. The space is looked up as the Lua
// global "space", which SetUp must have created.
RecordingCanvas DrawSpace() {
	RecordingCanvas canvas;
	CpRig::Space()->DrawDebug(canvas);
	return canvas;
}

TEST_F(CpDebugDrawTest, ShapesGetColoursOfTheirOwnAndSensorsOnlyOutlines) {
	ASSERT_EQ(Run(R"lua(
		a, as = ball(-50, 50, 5)
		b, bs = ball(50, 50, 5)
		sensor = space:getStaticBody():addRect(100, 0, 110, 10)
		sensor:setIsSensor(true)
		space:insertPrim(sensor)
	)lua"), 0);
	RecordingCanvas first = DrawSpace();
	ASSERT_TRUE(first.mBegun);
	auto fans = first.Of("fan");
	auto loops = first.Of("loop");
	// Two balls and the ground pill are filled; the sensor rectangle is outlined only.
	ASSERT_EQ(fans.size(), 3u);
	// Each filled shape is outlined too: 3 outlines plus the sensor's make 4 loops.
	ASSERT_EQ(loops.size(), 4u);
	for (const auto* loop : loops) EXPECT_EQ(loop->mColor, KOVACpDebugDraw::BLACK);
	const auto* sensorLoop = loops.back();
	for (const auto* loop : loops) {
		// Four corners of two floats each make 8, which tells the rectangle from the rounder
		// shapes without relying on draw order.
		if (loop->mXY.size() == 8) sensorLoop = loop;
	}
	EXPECT_EQ(sensorLoop->mXY.size(), 8u);
	for (const auto* fan : fans) {
		uint32_t c = fan->mColor;
		EXPECT_EQ(c >> 24, 0xffu);
		// The three bytes below alpha share one range, so the check does not depend on which of
		// them is red.
		for (int shift : {0, 8, 16}) {
			uint32_t channel = (c >> shift) & 0xff;
			EXPECT_GE(channel, 63u);
			EXPECT_LE(channel, 190u);
		}
	}
	EXPECT_NE(fans[0]->mColor, fans[1]->mColor);
	// The same shapes keep their colours from frame to frame.
	Step(1);
	RecordingCanvas second = DrawSpace();
	ASSERT_EQ(second.Of("fan").size(), 3u);
	// Compared by index, so the shapes must also be drawn in the same order in both frames.
	for (size_t i = 0; i < 3; ++i) EXPECT_EQ(second.Of("fan")[i]->mColor, fans[i]->mColor);
}

TEST_F(CpDebugDrawTest, TheRadiusLineTurnsWithTheBody) {
	ASSERT_EQ(Run("a = ball(0, 50, 5) a:setAngle(math.pi / 2)"), 0);
	RecordingCanvas canvas = DrawSpace();
	const RecordingCanvas::Draw* circle = nullptr;
	for (const auto* loop : canvas.Of("loop")) {
		// Floats 50 and 51 are vertex 25, the last one, which ties these indices to CIRCLE_VERTS.
		// The size is tested first to keep the index in range; the height of 50 rules out the
		// ground.
		if (loop->mXY.size() == 2 * KOVACpDebugDraw::CIRCLE_VERTS && std::fabs(loop->mXY[51] - 50.0f) < 1e-3f) circle = loop;
	}
	ASSERT_NE(circle, nullptr);
	// The last vertex is the centre; the first, (0, 1) of the unit circle, is turned a
	// quarter turn: it lies to the left of the centre.
	EXPECT_NEAR(circle->mXY[50], 0.0f, 1e-3f);
	// A quarter turn takes (0, 1) to (-1, 0); times radius 5 and moved to (0, 50), that is (-5,
	// 50).
	EXPECT_NEAR(circle->mXY[0], -5.0f, 1e-3f);
	EXPECT_NEAR(circle->mXY[1], 50.0f, 1e-3f);
}

TEST_F(CpDebugDrawTest, SleepingShapesAreGreyAndContactsRed) {
	// The ball's bottom is at 5.5 - 5 = 0.5 and the ground's surface at 1, so they overlap from
	// the start and need no fall.
	ASSERT_EQ(Run("space:setSleepTimeThreshold(0.2) a = ball(0, 5.5, 5)"), 0);
	Step(3);
	RecordingCanvas touching = DrawSpace();
	auto points = touching.Of("point");
	ASSERT_FALSE(points.empty());
	EXPECT_EQ(points.back()->mColor, KOVACpDebugDraw::PackColor(1.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(points.back()->mPointSize, 4.0f);
	EXPECT_NEAR(points.back()->mXY[1], 1.0f, 0.5f) << "on the ground's surface";

	// 240 steps are 4 seconds, leaving time to settle before the 0.2 second threshold counts.
	Step(240);
	ASSERT_EQ(String("tostring(a:isSleeping())"), "true");
	RecordingCanvas asleep = DrawSpace();
	bool grey = false;
	for (const auto* fan : asleep.Of("fan")) {
		if (fan->mColor == KOVACpDebugDraw::PackColor(0.25f, 0.25f, 0.25f, 1.0f)) grey = true;
	}
	EXPECT_TRUE(grey);
}

TEST_F(CpDebugDrawTest, JointsDrawTheirAnchorsAndMotorsNothing) {
	// Nothing is stepped in this test and the balls are clear of each other and the ground, so no
	// contact points add to the counts.
	ASSERT_EQ(Run(R"lua(
		space:setGravity(0, 0)
		a = ball(0, 50, 2) b = ball(20, 50, 2)
		space:insertPrim(KOVACpConstraint.newSimpleMotor(a, b, 1))
		space:insertPrim(KOVACpConstraint.newGearJoint(a, b, 0, 1))
	)lua"), 0);
	RecordingCanvas motors = DrawSpace();
	EXPECT_TRUE(motors.Of("point").empty());
	EXPECT_TRUE(motors.Of("line").empty());

	ASSERT_EQ(Run("space:insertPrim(KOVACpConstraint.newPinJoint(a, b, 0, 0, 0, 0))"), 0);
	RecordingCanvas pin = DrawSpace();
	auto points = pin.Of("point");
	ASSERT_EQ(points.size(), 2u);
	EXPECT_EQ(points[0]->mPointSize, 5.0f);
	EXPECT_EQ(points[0]->mColor, KOVACpDebugDraw::PackColor(0.5f, 1.0f, 0.5f, 1.0f));
	ASSERT_EQ(pin.Of("line").size(), 1u);
	// Zero offsets put the anchors at the body centres. With no step taken the coordinates are
	// exact, so plain equality works.
	EXPECT_EQ(pin.Of("line")[0]->mXY, (std::vector<float>{0.0f, 50.0f, 20.0f, 50.0f}));

	ASSERT_EQ(Run("space:insertPrim(KOVACpConstraint.newDampedSpring(a, b, 0, 0, 0, 0, 20, 1, 1))"), 0);
	RecordingCanvas spring = DrawSpace();
	auto strips = spring.Of("strip");
	// The pin, motor and gear are still in the space but draw no strip, so the one found is the
	// spring's.
	ASSERT_EQ(strips.size(), 1u);
	ASSERT_EQ(strips[0]->mXY.size(), 2u * KOVACpDebugDraw::SPRING_VERTS);
	EXPECT_NEAR(strips[0]->mXY.back(), 50.0f, 1e-4f);
	EXPECT_NEAR(strips[0]->mXY[strips[0]->mXY.size() - 2], 20.0f, 1e-4f) << "the zigzag ends at anchor b";
	// Float 5 is the y of the third vertex (2 * 2 + 1): 50 + 3 = 53.
	EXPECT_NEAR(strips[0]->mXY[5], 53.0f, 1e-4f) << "its third point is 3 units off the line";
}

} // namespace
