// AnimCurveTest.cpp: key curves: the value table of every wrap mode, ease modes and weights
// between keys, curves with no key, one key or all keys at one time, deltas, the quaternion
// and vector curves, and a curve driven through its ATTR_TIME by a timer.
#include "TimersRig.h"
#include <core/math/USEaseCurve.h>
#include <sim/animation/KOVAAnimCurve.h>
#include <sim/animation/KOVAAnimCurveQuat.h>
#include <sim/animation/KOVAAnimCurveVec.h>
#include <sim/animation/KOVATimer.h>

#include <cmath>

namespace {

using Attr = KOVAAttrRecord;

/// A float curve owned by the test (no Lua side).
struct CurveHolder {
	KOVAAnimCurve* mCurve = new KOVAAnimCurve();
	CurveHolder() { mCurve->AddRef(); }
	~CurveHolder() { mCurve->DropRef(); }
	KOVAAnimCurve* operator->() { return mCurve; }
	/// Keys (time, value) with one mode and weight.
	void Keys(std::initializer_list<std::pair<float, float>> keys, uint32_t mode = USEaseCurve::LINEAR, float weight = 1.0f) {
		mCurve->ReserveKeys((uint32_t)keys.size());
		uint32_t i = 0;
		for (const auto& key : keys) mCurve->SetKey(i++, key.first, key.second, mode, weight);
	}
};

} // namespace

TEST(AnimCurveTest, WrapModesFoldTimesOutsideTheKeys) {
	struct WrapCase {
		float mTime;
		float mClamp, mWrap, mMirror, mAppend;
	};
	const WrapCase cases[] = {
		{0.5f, 5, 5, 5, 5},
		{2.0f, 10, 0, 0, 20},
		{1.5f, 10, 5, 5, 15},
		{1.0f, 10, 0, 10, 10},
		{-0.5f, 0, 5, 0, -5},   // MIRROR does not fold times before the first key
		{-1.25f, 0, 7.5f, 0, -12.5f},
		{3.25f, 10, 2.5f, 7.5f, 32.5f},
		{INFINITY, 10, 0, 0, 0},
		{NAN, 0, 0, 0, 0},
	};
	TimersRig rig;
	CurveHolder curve;
	curve.Keys({{0.0f, 0.0f}, {1.0f, 10.0f}});
	for (const WrapCase& c : cases) {
		SCOPED_TRACE(c.mTime);
		const float expected[] = {c.mClamp, c.mWrap, c.mMirror, c.mAppend};
		for (uint32_t mode = 0; mode < 4; ++mode) {
			curve->SetWrapMode(mode);
			EXPECT_NEAR(curve->ValueAt(c.mTime), expected[mode], 1e-5) << "wrap mode " << mode;
		}
	}
	// A wrap mode above 3 folds every time onto the first key.
	curve->SetWrapMode(9);
	EXPECT_EQ(curve->ValueAt(0.75f), 0.0f);
}

TEST(AnimCurveTest, EaseModeAndWeightOfTheEarlierKeyShapeTheWay) {
	TimersRig rig;
	CurveHolder curve;
	curve.Keys({{0.0f, 0.0f}, {1.0f, 10.0f}}, USEaseCurve::FLAT);
	for (float t : {0.0f, 0.25f, 0.999f}) EXPECT_EQ(curve->ValueAt(t), 0.0f) << t;
	for (float t : {1.0f, 1.5f}) EXPECT_EQ(curve->ValueAt(t), 10.0f) << t;

	curve.Keys({{0.0f, 0.0f}, {1.0f, 10.0f}}, USEaseCurve::EASE_IN, 0.0f);
	EXPECT_FLOAT_EQ(curve->ValueAt(0.5f), 5.0f);  // weight 0: a straight line
	curve.Keys({{0.0f, 0.0f}, {1.0f, 10.0f}}, USEaseCurve::EASE_IN, 1.0f);
	EXPECT_FLOAT_EQ(curve->ValueAt(0.5f), 9.375f);  // 1 - 0.5^4
	curve.Keys({{0.0f, 0.0f}, {1.0f, 10.0f}}, USEaseCurve::EASE_IN, 0.5f);
	EXPECT_FLOAT_EQ(curve->ValueAt(0.5f), 7.1875f);

	// Three keys: each stretch uses its own first key.
	curve->ReserveKeys(3);
	curve->SetKey(0, 0.0f, 0.0f, USEaseCurve::LINEAR, 1.0f);
	curve->SetKey(1, 2.0f, 4.0f, USEaseCurve::FLAT, 1.0f);
	curve->SetKey(2, 4.0f, 8.0f, USEaseCurve::LINEAR, 1.0f);
	EXPECT_FLOAT_EQ(curve->ValueAt(1.0f), 2.0f);
	EXPECT_FLOAT_EQ(curve->ValueAt(3.0f), 4.0f);
	EXPECT_FLOAT_EQ(curve->GetLength(), 4.0f);
	EXPECT_EQ(curve->FindKeyIndex(2.0f), 1u);
	EXPECT_EQ(curve->FindKeyIndex(1.99f), 0u);
	EXPECT_EQ(curve->FindKeyIndex(9.0f), 2u);
	EXPECT_EQ(curve->FindKeyIndex(-9.0f), 0u);
}

TEST(AnimCurveTest, TimesNearAKeyAreNotMovedByFolding) {
	TimersRig rig;
	CurveHolder curve;
	// The first stretch is FLAT: a folded time a rounding error below 0.2 would give 1.
	curve->ReserveKeys(3);
	curve->SetKey(0, 0.1f, 1.0f, USEaseCurve::FLAT, 1.0f);
	curve->SetKey(1, 0.2f, 2.0f, USEaseCurve::FLAT, 1.0f);
	curve->SetKey(2, 0.7f, 3.0f, USEaseCurve::FLAT, 1.0f);
	for (uint32_t mode = 0; mode < 4; ++mode) {
		curve->SetWrapMode(mode);
		EXPECT_EQ(curve->ValueAt(0.2f), 2.0f) << mode;
		float cycle;
		EXPECT_EQ(curve->WrapTime(0.2f, cycle), 0.2f) << mode;
	}
}

// No key, one key, all keys at one time: nothing reads past the keys and no NaN comes out.
TEST(AnimCurveTest, DegenerateCurvesYieldTheirOnlyValue) {
	TimersRig rig;
	CurveHolder curve;
	Attr attr;
	for (uint32_t mode = 0; mode < 4; ++mode) {
		SCOPED_TRACE(mode);
		curve->SetWrapMode(mode);
		curve.Keys({});
		for (float t : {-1.0f, 0.0f, 3.0f}) EXPECT_EQ(curve->ValueAt(t), 0.0f);
		EXPECT_EQ(curve->GetLength(), 0.0f);
		EXPECT_EQ(curve->KeyValue(0), 0.0f);
		curve->GetValueAt(attr, 1.0f);
		EXPECT_EQ(attr.GetValue<float>(-1.0f), 0.0f);

		curve.Keys({{2.0f, 7.0f}});
		for (float t : {-1.0f, 2.0f, 2.5f, 100.0f, INFINITY, NAN}) EXPECT_EQ(curve->ValueAt(t), 7.0f) << t;
		curve->GetValueDelta(attr, 0.0f, 5.0f);
		EXPECT_EQ(attr.GetValue<float>(-1.0f), 0.0f);

		curve.Keys({{2.0f, 7.0f}, {2.0f, 8.0f}, {2.0f, 9.0f}});
		for (float t : {-1.0f, 2.0f, 2.5f, 100.0f}) EXPECT_EQ(curve->ValueAt(t), 7.0f) << t;
	}
	// A refused reservation leaves neither keys nor values.
	curve->ReserveKeys(0xFFFFFFFFu);
	EXPECT_EQ(curve->KeyCount(), 0u);
	EXPECT_EQ(curve->ValueAt(1.0f), 0.0f);
}

TEST(AnimCurveTest, ValueDeltaAndAttributes) {
	TimersRig rig;
	CurveHolder curve;
	curve.Keys({{0.0f, 0.0f}, {1.0f, 10.0f}});
	Attr attr;
	curve->GetValueDelta(attr, 0.0f, 1.0f);
	EXPECT_FLOAT_EQ(attr.GetValue<float>(0.0f), 10.0f);
	curve->GetValueDelta(attr, 0.25f, 0.25f);
	EXPECT_EQ(attr.GetValue<float>(-1.0f), 0.0f);
	curve->GetValueDelta(attr, 1.0f, 0.5f);
	EXPECT_FLOAT_EQ(attr.GetValue<float>(0.0f), -5.0f);

	uint32_t timeID = KOVAAnimCurveBase::AttrID(KOVAAnimCurveBase::ATTR_TIME);
	uint32_t valueID = KOVAAnimCurveBase::AttrID(KOVAAnimCurveBase::ATTR_VALUE);
	EXPECT_EQ(curve->CheckAttribute(timeID), Attr::ATTR_READ_WRITE);
	EXPECT_EQ(curve->CheckAttribute(valueID), Attr::ATTR_READ_WRITE);
	EXPECT_FALSE(curve->HasAttribute(KOVAAnimCurveBase::AttrID(2)));
	EXPECT_FALSE(curve->HasAttribute(KOVATimer::AttrID(0)));  // another class's index 0

	// The value follows the time at the node update; a written value holds until then.
	EXPECT_TRUE(curve->SetAttributeFloat(timeID, 0.5f));
	EXPECT_TRUE(curve->SetAttributeFloat(valueID, 99.0f));
	EXPECT_EQ(curve->GetAttributeFloat(valueID, 0.0f), 99.0f);
	curve->UpdateNow();
	EXPECT_FLOAT_EQ(curve->GetAttributeFloat(valueID, 0.0f), 5.0f);
}

TEST(AnimCurveTest, QuaternionAndVectorCurves) {
	TimersRig rig;
	rig.Exec(R"(
		q = KOVAAnimCurveQuat.new()
		q:reserveKeys(2)
		q:setKey(1, 0, 0, 0, 0, KOVAEaseType.LINEAR)
		q:setKey(2, 1, 0, 0, 90, KOVAEaseType.LINEAR)
		v = KOVAAnimCurveVec.new()
		v:reserveKeys(2)
		v:setKey(1, 0, 0, 0, 0, KOVAEaseType.LINEAR)
		v:setKey(2, 1, 10, 20, 30, KOVAEaseType.LINEAR)
	)");
	// Halfway spherically between no rotation and a quarter turn: an eighth turn.
	rig.Exec("x, y, z = q:getValueAtTime(0.5)");
	EXPECT_NEAR(rig.Number("x"), 0.0, 1e-3);
	EXPECT_NEAR(rig.Number("y"), 0.0, 1e-3);
	EXPECT_NEAR(rig.Number("z"), 45.0, 1e-3);
	rig.Exec("qx, qy, qz, qw = q:getValueQuatAtTime(1)");
	EXPECT_NEAR(rig.Number("qw"), std::cos(M_PI / 4), 1e-6);
	EXPECT_NEAR(rig.Number("qx*qx + qy*qy + qz*qz"), 0.5, 1e-6);

	rig.Exec("x, y, z = v:getValueAtTime(0.5)");
	EXPECT_FLOAT_EQ(rig.Number("x"), 5.0f);
	EXPECT_FLOAT_EQ(rig.Number("y"), 10.0f);
	EXPECT_FLOAT_EQ(rig.Number("z"), 15.0f);
	rig.Exec("v:setWrapMode(KOVAAnimCurveVec.APPEND) x, y, z = v:getValueAtTime(1.5)");
	EXPECT_FLOAT_EQ(rig.Number("x"), 15.0f);
	EXPECT_FLOAT_EQ(rig.Number("z"), 45.0f);

	// Deltas and the zero values of the two types; no keys give the identity and zero.
	KOVAAnimCurveQuat* quat = rig.Object<KOVAAnimCurveQuat>("q");
	KOVAAnimCurveVec* vec = rig.Object<KOVAAnimCurveVec>("v");
	Attr attr;
	vec->GetValueDelta(attr, 0.0f, 1.0f);
	KOVAAnimCurveVec::Vec d = attr.GetValue<KOVAAnimCurveVec::Vec>(KOVAAnimCurveVec::Vec(0, 0, 0));
	EXPECT_FLOAT_EQ(d.mY, 20.0f);
	quat->GetValueDelta(attr, 0.5f, 0.5f);
	USQuaternion zero = attr.GetValue<USQuaternion>(quat->ValueAt(0.0f));
	EXPECT_EQ(zero.mQ0, 0.0f);
	rig.Exec("q:reserveKeys(0) v:reserveKeys(0)");
	EXPECT_EQ(quat->ValueAt(3.0f).mQ0, 1.0f);
	EXPECT_EQ(vec->ValueAt(3.0f).mX, 0.0f);

	// ATTR_VALUE holds the curve's type; a record of another type changes nothing.
	uint32_t valueID = KOVAAnimCurveBase::AttrID(KOVAAnimCurveBase::ATTR_VALUE);
	EXPECT_TRUE(quat->GetAttribute(valueID, attr));
	EXPECT_TRUE(attr.Holds<USQuaternion>());
	EXPECT_EQ(attr.GetValue<USQuaternion>(zero).mQ0, 1.0f);  // the identity at first
	attr.SetValue<float>(3.0f);
	quat->AccessAttribute(valueID, attr, Attr::ATTR_ADD);
	quat->AccessAttribute(valueID, attr, Attr::ATTR_SET);
	EXPECT_TRUE(quat->GetAttribute(valueID, attr));
	EXPECT_EQ(attr.GetValue<USQuaternion>(zero).mQ0, 1.0f);
	attr.SetValue<KOVAAnimCurveVec::Vec>(KOVAAnimCurveVec::Vec(1, 2, 3));
	vec->AccessAttribute(valueID, attr, Attr::ATTR_ADD);
	vec->AccessAttribute(valueID, attr, Attr::ATTR_ADD);
	EXPECT_TRUE(vec->GetAttribute(valueID, attr));
	EXPECT_FLOAT_EQ(attr.GetValue<KOVAAnimCurveVec::Vec>(KOVAAnimCurveVec::Vec(0, 0, 0)).mZ, 6.0f);
}

TEST(AnimCurveTest, TimerDrivesACurveThroughItsTimeAttribute) {
	TimersRig rig;
	rig.Exec(R"(
		curve = KOVAAnimCurve.new()
		curve:reserveKeys(2)
		curve:setKey(1, 0, 100, KOVAEaseType.LINEAR)
		curve:setKey(2, 2, 200, KOVAEaseType.LINEAR)
		t = KOVATimer.new()
		t:setSpan(2)
		curve:setAttrLink(KOVAAnimCurve.ATTR_TIME, t, KOVATimer.ATTR_TIME)
		t:start()
	)");
	rig.Step(0.5f);
	for (double expected : {125.0, 150.0, 175.0, 200.0}) {
		rig.Step(0.5f);
		EXPECT_FLOAT_EQ(rig.Number("curve:getAttr(KOVAAnimCurve.ATTR_VALUE)"), expected);
	}
}
