// DebugDrawTest.cpp: the debug view a world draws, recorded as primitives: which flags draw
// what, the units scale, and the device state each drawing call leaves behind.
#include "Box2DRig.h"
#include <particles-physics/box2d/KOVABox2DDebugRenderer.h>
#include <particles-physics/box2d/KOVABox2DDrawTarget.h>
#include <cmath>

namespace {

class RecordingTarget : public KOVABox2DDrawTarget {
public:
	struct Primitive {
		uint32_t mType;
		float mColor[4];
		bool mBlend;
		std::vector<b2Vec2> mVertices;
	};
	std::vector<Primitive> mPrimitives;
	float mPen[4] = {1, 1, 1, 1};
	bool mBlend = false;
	int mBegins = 0;

	void BeginDebugDraw() override { ++mBegins; }
	void SetPenColor(float r, float g, float b, float a) override {
		mPen[0] = r, mPen[1] = g, mPen[2] = b, mPen[3] = a;
	}
	void SetAlphaBlend() override { mBlend = true; }
	void DisableBlend() override { mBlend = false; }
	void BeginPrimitive(uint32_t primitive) override {
		mPrimitives.push_back({primitive, {}, mBlend, {}});
	}
	void WriteVertex(float x, float y) override {
		Primitive& p = mPrimitives.back();
		// A primitive takes the pen colour of its vertices (the axes set it after beginning).
		for (int i = 0; i < 4; ++i) p.mColor[i] = mPen[i];
		p.mVertices.emplace_back(x, y);
	}
	void EndPrimitive() override {}

	/// Primitives whose colour matches (r, g, b).
	int Count(uint32_t type, float r, float g, float b) const {
		int n = 0;
		for (const Primitive& p : mPrimitives) {
			if (p.mType == type && std::fabs(p.mColor[0] - r) < 1e-4f && std::fabs(p.mColor[1] - g) < 1e-4f &&
			    std::fabs(p.mColor[2] - b) < 1e-4f) {
				++n;
			}
		}
		return n;
	}
};

const char* kDebugDrawScene = R"(
	world = KOVABox2DWorld.new()
	world:setUnitsToMeters(0.5)
	ground = world:addBody(KOVABox2DBody.STATIC, 0, 0)
	ground:addRect(-10, -1, 10, 0)
	ball = world:addBody(KOVABox2DBody.DYNAMIC, 3, 4)
	ball:addCircle(0, 0, 2):setDensity(1)
	ball:resetMassData()
	world:addRevoluteJoint(ground, ball, 3, 4)
)";

} // namespace

using DebugDrawTest = Box2DRig;

TEST_F(DebugDrawTest, FlagsChooseWhatIsDrawnInScriptUnits) {
	ASSERT_EQ(Run(kDebugDrawScene), 0);
	KOVABox2DWorld* world = Object<KOVABox2DWorld>("world");
	ASSERT_NE(world, nullptr);
	EXPECT_EQ(world->GetDebugDrawFlags(), (uint32_t)KOVABox2DWorld::DEBUG_DRAW_DEFAULT);

	struct Case {
		const char* mFlags;
		int mShapes;   ///< filled shapes (fans)
		int mJoints;   ///< joint segments (0.5, 0.8, 0.8)
		int mAxes;     ///< centre-of-mass axes (red and green)
		int mBoxes;    ///< bounding boxes (0.9, 0.3, 0.9)
		int mPairs;    ///< contact pairs (0.3, 0.9, 0.9)
	};
	const Case cases[] = {
		{"world:setDebugDrawEnabled()", 0, 0, 0, 0, 0},
		{"world:setDebugDrawFlags(0)", 0, 0, 0, 0, 0},
		{"world:setDebugDrawEnabled(true)", 2, 3, 4, 0, 0},
		{"world:setDebugDrawFlags()", 2, 3, 4, 0, 0},
		{"world:setDebugDrawFlags(KOVABox2DWorld.DEBUG_DRAW_BOUNDS)", 0, 0, 0, 2, 0},
		{"world:setDebugDrawFlags(KOVABox2DWorld.DEBUG_DRAW_PAIRS)", 0, 0, 0, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mFlags);
		ASSERT_EQ(Run(c.mFlags), 0);
		RecordingTarget target;
		world->DrawDebug(target);
		EXPECT_EQ(target.mBegins, 1);
		int fans = 0;
		for (const auto& p : target.mPrimitives) fans += p.mType == KOVABox2DDrawTarget::PRIM_TRIANGLE_FAN;
		EXPECT_EQ(fans, c.mShapes);
		EXPECT_EQ(target.Count(KOVABox2DDrawTarget::PRIM_LINES, 0.5f, 0.8f, 0.8f), c.mJoints);
		EXPECT_EQ(target.Count(KOVABox2DDrawTarget::PRIM_LINES, 1, 0, 0) + target.Count(KOVABox2DDrawTarget::PRIM_LINES, 0, 1, 0),
		          c.mAxes);
		EXPECT_EQ(target.Count(KOVABox2DDrawTarget::PRIM_LINE_LOOP, 0.9f, 0.3f, 0.9f), c.mBoxes);
		EXPECT_EQ(target.Count(KOVABox2DDrawTarget::PRIM_LINES, 0.3f, 0.9f, 0.9f), c.mPairs);
	}

	// Pairs appear once a free ball overlaps the ground (one contact; the jointed ball does
	// not collide with the ground).
	ASSERT_EQ(Run("free = world:addBody(KOVABox2DBody.DYNAMIC, -5, 1) free:addCircle(0, 0, 1)"), 0);
	ASSERT_EQ(Run("world:setDebugDrawFlags(KOVABox2DWorld.DEBUG_DRAW_PAIRS)"), 0);
	Step("world", 1);
	RecordingTarget pairs;
	world->DrawDebug(pairs);
	EXPECT_EQ(pairs.Count(KOVABox2DDrawTarget::PRIM_LINES, 0.3f, 0.9f, 0.9f), 1);
}

TEST_F(DebugDrawTest, ASolidCircleIsDrawnInScriptUnitsAndLeavesAnOpaquePen) {
	ASSERT_EQ(Run(kDebugDrawScene), 0);
	ASSERT_EQ(Run("world:setDebugDrawFlags(KOVABox2DWorld.DEBUG_DRAW_SHAPES)"), 0);
	KOVABox2DWorld* world = Object<KOVABox2DWorld>("world");
	RecordingTarget target;
	world->DrawDebug(target);
	EXPECT_FLOAT_EQ(world->GetDebugRenderer()->GetScale(), 2.0f);

	// The ball: physics radius 1 (script radius 2 × u 0.5), drawn with radius 2 around (3, 4).
	size_t at = target.mPrimitives.size();
	for (size_t i = 0; i < target.mPrimitives.size(); ++i) {
		const auto& p = target.mPrimitives[i];
		if (p.mType == KOVABox2DDrawTarget::PRIM_TRIANGLE_FAN && p.mVertices.size() == 16) at = i;
	}
	ASSERT_LT(at + 2, target.mPrimitives.size());
	const RecordingTarget::Primitive& fan = target.mPrimitives[at];
	EXPECT_TRUE(fan.mBlend);
	EXPECT_FLOAT_EQ(fan.mColor[3], 0.5f);
	for (const b2Vec2& v : fan.mVertices) EXPECT_NEAR(std::hypot(v.x - 3.0f, v.y - 4.0f), 2.0f, 1e-4);
	EXPECT_NEAR(fan.mVertices[0].x, 5.0f, 1e-4);  // starts at angle 0
	// Outline and axis follow, opaque and unblended.
	const RecordingTarget::Primitive& outline = target.mPrimitives[at + 1];
	const RecordingTarget::Primitive& axis = target.mPrimitives[at + 2];
	EXPECT_EQ(outline.mType, (uint32_t)KOVABox2DDrawTarget::PRIM_LINE_LOOP);
	EXPECT_FALSE(outline.mBlend);
	EXPECT_FLOAT_EQ(outline.mColor[3], 1.0f);
	EXPECT_FLOAT_EQ(outline.mColor[0], fan.mColor[0] * 2.0f);
	EXPECT_EQ(axis.mType, (uint32_t)KOVABox2DDrawTarget::PRIM_LINES);
	ASSERT_EQ(axis.mVertices.size(), 2u);
	EXPECT_NEAR(std::hypot(axis.mVertices[1].x - 3.0f, axis.mVertices[1].y - 4.0f), 2.0f, 1e-4);
	// Every call leaves blending off and the pen opaque.
	EXPECT_FALSE(target.mBlend);
	EXPECT_FLOAT_EQ(target.mPen[3], 1.0f);
}

TEST_F(DebugDrawTest, EachDrawerCallBecomesItsPrimitives) {
	KOVABox2DDebugRenderer drawer;
	RecordingTarget target;
	drawer.SetTarget(&target);
	drawer.SetScale(2.0f);
	b2Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	drawer.DrawPolygon(square, 4, b2Color(0.2f, 0.4f, 0.6f));
	drawer.DrawSolidPolygon(square, 0, b2Color(0.2f, 0.4f, 0.6f));  // nothing visible, state as listed
	drawer.DrawSegment({0, 0}, {1, 2}, b2Color(1, 1, 1));
	drawer.DrawTransform(b2Transform(b2Vec2(1, 1), b2Rot(0.0f)));
	drawer.DrawCircle({0, 0}, 1.0f, b2Color(1, 1, 1));
	drawer.DrawPoint({0, 0}, 4.0f, b2Color(1, 1, 1));  // no points in this view

	ASSERT_EQ(target.mPrimitives.size(), 7u);
	EXPECT_EQ(target.mPrimitives[0].mType, (uint32_t)KOVABox2DDrawTarget::PRIM_LINE_LOOP);
	EXPECT_FLOAT_EQ(target.mPrimitives[0].mVertices[2].y, 2.0f);
	EXPECT_EQ(target.mPrimitives[1].mType, (uint32_t)KOVABox2DDrawTarget::PRIM_TRIANGLE_FAN);
	EXPECT_TRUE(target.mPrimitives[1].mVertices.empty());
	EXPECT_FLOAT_EQ(target.mPrimitives[3].mVertices[1].y, 4.0f);
	// The axes: red along x, green along y, 0.4 m long before scaling.
	EXPECT_FLOAT_EQ(target.mPrimitives[4].mColor[0], 1.0f);
	EXPECT_NEAR(target.mPrimitives[4].mVertices[1].x, (1.0f + 0.4f) * 2.0f, 1e-5);
	EXPECT_FLOAT_EQ(target.mPrimitives[5].mColor[1], 1.0f);
	EXPECT_NEAR(target.mPrimitives[5].mVertices[1].y, (1.0f + 0.4f) * 2.0f, 1e-5);
	EXPECT_EQ(target.mPrimitives[6].mVertices.size(), 16u);
}
