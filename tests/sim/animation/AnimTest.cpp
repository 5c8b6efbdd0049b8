// AnimTest.cpp: animations playing curves onto transforms under fixed steps of 0.25 s:
// absolute and relative links, apply, the length and span end, ignored links, quaternion
// links, dead targets and curves kept alive by their links.
#include "TransformTestRig.h"
#include <sim/animation/KOVAAnim.h>

namespace {

// Lua helpers shared by the cases: a linear float curve through (time, value) pairs.
const char* kCurveHelpers = R"(
	function linear(...)
		local kv = { ... }
		local c = KOVAAnimCurve.new()
		c:reserveKeys(#kv / 2)
		for i = 1, #kv, 2 do c:setKey((i + 1) / 2, kv[i], kv[i + 1], KOVAEaseType.LINEAR) end
		return c
	end
)";

struct AnimRig : TransformRig {
	AnimRig() { EXPECT_EQ(Run(kCurveHelpers), 0); }
	/// Frames until expr has been sampled count times, once after each frame.
	std::vector<double> Sample(const std::string& expr, int count) {
		std::vector<double> out;
		for (int i = 0; i < count; ++i) {
			Frame();
			out.push_back(Number(expr));
		}
		return out;
	}
};

} // namespace

TEST(AnimTest, AbsoluteAndRelativeLinksStepThroughTheCurve) {
	AnimRig rig;
	// Steps of 0.5 (speed 2 over the fixed 0.25): the first, zero step sets the start value.
	ASSERT_EQ(rig.Run(R"(
		curve = linear(0, 0, 2, 100)
		abs = KOVATransform.new()
		abs:setLoc(10, 0, 0)
		rel = KOVATransform.new()
		rel:setLoc(10, 0, 0)
		anim = KOVAAnim.new()
		anim:reserveLinks(2)
		anim:setLink(1, curve, abs, KOVATransform.ATTR_X_LOC)
		anim:setLink(2, curve, rel, KOVATransform.ATTR_X_LOC, true)
		anim:setSpeed(2)
		ended = 0
		anim:setListener(KOVAAction.EVENT_STOP, function() ended = anim:getTime() end)
		anim:start()
	)"), 0);
	ExpectNear(rig.Sample("(abs:getLoc())", 5), {0, 25, 50, 75, 100});
	EXPECT_NEAR(rig.Number("(rel:getLoc())"), 110.0, 1e-4);
	EXPECT_NEAR(rig.Number("(abs:getWorldLoc())"), 100.0, 1e-4) << "targets are scheduled";
	EXPECT_EQ(rig.Number("anim:isActive() and 1 or 0"), 0);
	EXPECT_NEAR(rig.Number("ended"), 2.0, 1e-6);
}

TEST(AnimTest, ApplyAtOneTimeOrBetweenTwo) {
	AnimRig rig;
	ASSERT_EQ(rig.Run(R"(
		curve = linear(0, 0, 2, 100)
		abs = KOVATransform.new()
		rel = KOVATransform.new()
		rel:setLoc(10, 0, 0)
		anim = KOVAAnim.new()
		anim:reserveLinks(2)
		anim:setLink(1, curve, abs, KOVATransform.ATTR_X_LOC)
		anim:setLink(2, curve, rel, KOVATransform.ATTR_X_LOC, true)
		anim:apply(1)
	)"), 0);
	EXPECT_NEAR(rig.Number("(abs:getLoc())"), 50.0, 1e-4);
	EXPECT_NEAR(rig.Number("(rel:getLoc())"), 10.0, 1e-4) << "one time: relative links get nothing";
	ASSERT_EQ(rig.Run("anim:apply(0, 1.5)"), 0);
	EXPECT_NEAR(rig.Number("(abs:getLoc())"), 75.0, 1e-4);
	EXPECT_NEAR(rig.Number("(rel:getLoc())"), 85.0, 1e-4);
	ASSERT_EQ(rig.Run("anim:apply(1.5, 0.5)"), 0);
	EXPECT_NEAR(rig.Number("(rel:getLoc())"), 35.0, 1e-4) << "backwards subtracts";
}

TEST(AnimTest, LengthOnlyGrowsAndBecomesTheSpanEnd) {
	AnimRig rig;
	ASSERT_EQ(rig.Run(R"(
		t = KOVATransform.new()
		anim = KOVAAnim.new()
		anim:reserveLinks(3)
		anim:setSpan(0.5, 9)
		anim:setLink(1, linear(0, 0, 2, 1), t, KOVATransform.ATTR_X_LOC)
		len1 = anim:getLength()
		anim:setLink(2, linear(1, 0, 4, 1), t, KOVATransform.ATTR_Y_LOC)
		len2 = anim:getLength()
		anim:setLink(3, linear(0, 0, 1, 1), t, KOVATransform.ATTR_Z_LOC)
		len3 = anim:getLength()
		-- Ignored: an attribute the target lacks, an index beyond the links, a non-node target.
		anim:setLink(1, linear(0, 0, 50, 1), t, KOVATransform.ATTR_WORLD_Z_ROT + 99)
		anim:setLink(4, linear(0, 0, 50, 1), t, KOVATransform.ATTR_X_LOC)
		anim:setLink(0, linear(0, 0, 50, 1), t, KOVATransform.ATTR_X_LOC)
		anim:setLink(1, linear(0, 0, 50, 1), KOVADeserializer.new(), KOVATransform.ATTR_X_LOC)
		len4 = anim:getLength()
		anim:reserveLinks(1)
		len5 = anim:getLength()
	)"), 0);
	EXPECT_EQ(rig.Number("len1"), 2.0);
	EXPECT_EQ(rig.Number("len2"), 3.0);
	EXPECT_EQ(rig.Number("len3"), 3.0);
	EXPECT_EQ(rig.Number("len4"), 3.0);
	EXPECT_EQ(rig.Number("len5"), 3.0) << "reserving again keeps the length";
	// Kept as it always was: the span end is the length, the start untouched.
	lua_getglobal(rig.L(), "anim");
	KOVALuaState state(rig.L());
	KOVAAnim* anim = state.GetLuaObject<KOVAAnim>(-1, false);
	lua_pop(rig.L(), 1);
	ASSERT_NE(anim, nullptr);
	EXPECT_EQ(anim->GetSpanStart(), 0.5f);
	EXPECT_EQ(anim->GetSpanEnd(), 3.0f);
	EXPECT_EQ(anim->GetLinkCount(), 1u);
}

// Regression: a relative link on a quaternion attribute adds a rotation, not a component sum.
TEST(AnimTest, QuaternionLinksStayRotations) {
	AnimRig rig;
	ASSERT_EQ(rig.Run(R"(
		q = KOVAAnimCurveQuat.new()
		q:reserveKeys(2)
		q:setKey(1, 0, 0, 0, 0, KOVAEaseType.LINEAR)
		q:setKey(2, 1, 0, 0, 90, KOVAEaseType.LINEAR)
		rel = KOVATransform.new()
		rel:setRot(0, 0, 30)
		abs = KOVATransform.new()
		abs:setRot(0, 0, 30)
		anim = KOVAAnim.new()
		anim:reserveLinks(2)
		anim:setLink(1, q, rel, KOVATransform.ATTR_ROTATE_QUAT, true)
		anim:setLink(2, q, abs, KOVATransform.ATTR_ROTATE_QUAT)
		anim:start()
	)"), 0);
	std::vector<double> z = rig.Sample("select(3, rel:getRot())", 5);
	ExpectNear(z, {30, 52.5, 75, 97.5, 120}, 1e-2);
	ExpectNear(rig.Numbers("rel:getRot()", 3), {0, 0, 120}, 1e-2);
	ExpectNear(rig.Numbers("abs:getRot()", 3), {0, 0, 90}, 1e-2);

	// A vector curve sets the location as a whole.
	ASSERT_EQ(rig.Run(R"(
		v = KOVAAnimCurveVec.new()
		v:reserveKeys(2)
		v:setKey(1, 0, 1, 2, 3, KOVAEaseType.LINEAR)
		v:setKey(2, 1, 3, 4, 5, KOVAEaseType.LINEAR)
		t = KOVATransform.new()
		va = KOVAAnim.new()
		va:reserveLinks(1)
		va:setLink(1, v, t, KOVATransform.ATTR_TRANSLATE)
		va:apply(0.5)
	)"), 0);
	ExpectNear(rig.Numbers("t:getLoc()", 3), {2, 3, 4});
}

TEST(AnimTest, DeadTargetsAreDroppedAndCurvesLiveWhileLinked) {
	AnimRig rig;
	ASSERT_EQ(rig.Run(R"(
		keep = KOVATransform.new()
		anim = KOVAAnim.new()
		anim:reserveLinks(2)
		do
			local doomed = KOVATransform.new()
			anim:setLink(1, linear(0, 0, 1, 10), doomed, KOVATransform.ATTR_X_LOC)
			anim:setLink(2, linear(0, 0, 1, 10), keep, KOVATransform.ATTR_X_LOC)
		end
		collectgarbage("collect")
		collectgarbage("collect")
		anim:apply(0.5)
		anim:apply(0.25, 1)
	)"), 0);
	EXPECT_NEAR(rig.Number("(keep:getLoc())"), 10.0, 1e-4) << "the curve outlived its last script reference";
	ASSERT_EQ(rig.Run(R"(
		anim:reserveLinks(0)
		collectgarbage("collect")
		anim:apply(0.5)
	)"), 0);
	EXPECT_NEAR(rig.Number("(keep:getLoc())"), 10.0, 1e-4);
}
