// TransformTest.cpp: the matrix rebuild (wrap, pivot, shear, parents), the world read-backs,
// the attribute operations, parent loops, serialisation and eased moves under fixed steps.
#include "TransformTestRig.h"
#include <support/CompiledCallsCompare.h>
#include <sim/animation/KOVAEaseDriver.h>
#include <sim/animation/USQuatOps_private.h>
#include <core/lua/KOVALuaArgs.h>
#include <core/math/USTrig.h>
#include <core/registry/KOVAShortCuts.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

namespace {

using Attr = KOVAAttrRecord;
using Vec = USMetaVec3D<float>;
using XF = KOVATransform;

uint32_t ID(uint32_t index) { return XF::AttrID(index); }
uint32_t WorldID(uint32_t index) { return KOVATransformBase::AttrID(index); }

Vec Through(const USMetaAffine3D<float>& m, float x, float y, float z) {
	Vec p(x, y, z);
	m.Transform(p);
	return p;
}

void ExpectVec(const Vec& v, float x, float y, float z, float tolerance = 1e-4f) {
	EXPECT_NEAR(v.mX, x, tolerance);
	EXPECT_NEAR(v.mY, y, tolerance);
	EXPECT_NEAR(v.mZ, z, tolerance);
}

float GetFloat(KOVANode* node, uint32_t id) {
	Attr attr;
	EXPECT_TRUE(node->AccessAttribute(id, attr, Attr::ATTR_GET));
	EXPECT_TRUE(attr.Holds<float>());
	return attr.GetValue<float>(-12345.0f);
}

} // namespace

TEST(TransformTest, ZRotationWrapsAtEachUpdateOnly) {
	TransformRig rig;
	struct Case {
		float mZ;
		float mFirst;   ///< after one update
		float mSecond;  ///< after another
	};
	// -360 gives fmod -0, plus 360: 360, which the next update takes to 0.
	const Case cases[] = {{370, 10, 10}, {-30, 330, 330}, {360, 0, 0}, {-360, 360, 0}, {725.5f, 5.5f, 5.5f}, {359.5f, 359.5f, 359.5f}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mZ);
		XF* t = rig.Make();
		t->SetRot(720.0f, -800.0f, c.mZ);
		EXPECT_EQ(t->GetRot().mZ, c.mZ) << "stored as given until the update";
		rig.Update();
		EXPECT_FLOAT_EQ(t->GetRot().mZ, c.mFirst);
		t->RequestUpdate();
		rig.Update();
		EXPECT_FLOAT_EQ(t->GetRot().mZ, c.mSecond);
		EXPECT_EQ(t->GetRot().mX, 720.0f) << "x is never wrapped";
		EXPECT_EQ(t->GetRot().mY, -800.0f) << "y is never wrapped";
	}
}

TEST(TransformTest, WorldReadBacks) {
	TransformRig rig;
	// The world z rotation reads atan2(element 0, element 1): 90 - z within (-180, 180].
	// Kept as it always was: scripts rely on it.
	struct Case {
		float mZ;
		float mWorldRot;
	};
	const Case cases[] = {{0, 90}, {30, 60}, {90, 0}, {180, -90}, {270, 180}, {300, 150}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mZ);
		XF* t = rig.Make();
		t->SetRot(0, 0, c.mZ);
		rig.Update();
		EXPECT_NEAR(t->GetWorldZRot(), c.mWorldRot, 1e-3);
		EXPECT_NEAR(GetFloat(t, WorldID(KOVATransformBase::ATTR_WORLD_Z_ROT)), c.mWorldRot, 1e-3);
	}

	XF* t = rig.Make();
	t->SetLoc(3, 4, 0);
	EXPECT_EQ(GetFloat(t, WorldID(KOVATransformBase::ATTR_WORLD_X_LOC)), 0.0f) << "matrices lag until the update";
	rig.Update();
	EXPECT_FLOAT_EQ(GetFloat(t, WorldID(KOVATransformBase::ATTR_WORLD_X_LOC)), 3.0f);
	EXPECT_FLOAT_EQ(GetFloat(t, WorldID(KOVATransformBase::ATTR_WORLD_Y_LOC)), 4.0f);

	t->SetRot(0, 0, 90);
	t->SetScl(2, 2, 1);
	rig.Update();
	ExpectVec(t->GetWorldDir(), 0, 1, 0);
	EXPECT_NEAR(GetFloat(t, WorldID(KOVATransformBase::ATTR_WORLD_X_SCL)), 2.0f, 1e-5);
	EXPECT_NEAR(GetFloat(t, WorldID(KOVATransformBase::ATTR_WORLD_Y_SCL)), 2.0f, 1e-5);
	EXPECT_NEAR(GetFloat(t, WorldID(KOVATransformBase::ATTR_WORLD_Z_SCL)), 1.0f, 1e-5);

	// A zero-length x axis leaves the direction as it is (no NaNs).
	t->SetScl(0, 1, 1);
	rig.Update();
	ExpectVec(t->GetWorldDir(), 0, 0, 0);
}

TEST(TransformTest, PivotScaleRotationLocationCompose) {
	TransformRig rig;
	XF* t = rig.Make();
	t->SetPiv(1, 0, 0);
	t->SetLoc(5, 5, 0);
	t->SetRot(0, 0, 90);
	rig.Update();
	ExpectVec(Through(t->ModelToWorldMatrix(), 1, 0, 0), 5, 5, 0);
	ExpectVec(Through(t->ModelToWorldMatrix(), 2, 0, 0), 5, 6, 0);

	// R·S·(p - pivot) + location with every part in play, and world-to-local its inverse.
	t->SetPiv(1, 2, 3);
	t->SetLoc(-4, 7, 2);
	t->SetScl(2, 3, 0.5f);
	t->SetRot(0, 0, 30);
	rig.Update();
	float c = std::cos(30.0f * 0.017453292f), s = std::sin(30.0f * 0.017453292f);
	Vec q(2 * (5 - 1), 3 * (1 - 2), 0.5f * (-1 - 3));
	ExpectVec(Through(t->ModelToWorldMatrix(), 5, 1, -1), c * q.mX - s * q.mY - 4, s * q.mX + c * q.mY + 7, q.mZ + 2);
	ExpectVec(Through(t->WorldToModelMatrix(), c * q.mX - s * q.mY - 4, s * q.mX + c * q.mY + 7, q.mZ + 2), 5, 1, -1);

	// A singular matrix: world-to-local is a copy of local-to-world.
	t->SetScl(0, 1, 1);
	rig.Update();
	for (int i = 0; i < 12; ++i) EXPECT_EQ(t->WorldToModelMatrix().m[i], t->ModelToWorldMatrix().m[i]);
}

TEST(TransformTest, RebuildMatchesTheGeneralConstructionBitForBit) {
	// The rebuild skips the trigonometry of zero angles and the parent lookup of unlinked
	// transforms: the matrices must keep the exact bits of the general construction
	// (scale-rotate-translate with every angle's cosine and sine, then the pivot), signed
	// zeros included.
	struct Case {
		Vec mPiv, mLoc, mScl, mRot;
	};
	const float nz = -0.0f;
	const Case cases[] = {
		{{0, 0, 0}, {3, 4, 0}, {1, 1, 1}, {0, 0, 0}},
		{{0, 0, 0}, {3.5f, -4.25f, 1}, {2, 0.5f, 1}, {0, 0, 30}},
		{{0, 0, 0}, {1, 2, 3}, {-1, 2, 1}, {nz, nz, nz}},
		{{0.5f, 0.25f, 0}, {10, 20, 0}, {1.5f, 0.5f, 1}, {0, 0, 370}},
		{{1, 2, 3}, {-4, 7, 2}, {2, 3, 0.5f}, {0, 0, -30}},
		{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {45, 0, 0}},
		{{0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, -60, 0}},
		{{0, 1, 0}, {1, 1, 1}, {1, 2, 3}, {10, 20, 30}},
		{{0, 0, 0}, {0, 0, 0}, {0, 1, 1}, {0, 0, 90}},
	};
	TransformRig rig;
	XF* t = rig.Make();
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "rot " << c.mRot.mX << " " << c.mRot.mY << " " << c.mRot.mZ);
		t->SetPiv(c.mPiv.mX, c.mPiv.mY, c.mPiv.mZ);
		t->SetLoc(c.mLoc.mX, c.mLoc.mY, c.mLoc.mZ);
		t->SetScl(c.mScl.mX, c.mScl.mY, c.mScl.mZ);
		t->SetRot(c.mRot.mX, c.mRot.mY, c.mRot.mZ);
		rig.Update();

		float z = c.mRot.mZ;
		if (z >= 360.0f) z = (float)std::fmod((double)z, 360.0);
		else if (z < 0.0f) z = (float)(std::fmod((double)z, 360.0) + 360.0);
		USMetaAffine3D<float> expected;
		expected.ScRoTr(c.mScl.mX, c.mScl.mY, c.mScl.mZ, c.mRot.mX * USTrig::D2R, c.mRot.mY * USTrig::D2R,
		                z * USTrig::D2R, c.mLoc.mX, c.mLoc.mY, c.mLoc.mZ);
		if (c.mPiv.mX != 0.0f || c.mPiv.mY != 0.0f || c.mPiv.mZ != 0.0f) {
			USMetaAffine3D<float> pivot;
			pivot.Ident();
			pivot.m[9] = -c.mPiv.mX;
			pivot.m[10] = -c.mPiv.mY;
			pivot.m[11] = -c.mPiv.mZ;
			expected.Multiply(pivot, expected);
		}
		USMetaAffine3D<float> inverse;
		inverse.Inverse(expected);
		EXPECT_EQ(memcmp(t->ModelToWorldMatrix().m, expected.m, sizeof(expected.m)), 0);
		EXPECT_EQ(memcmp(t->WorldToModelMatrix().m, inverse.m, sizeof(inverse.m)), 0);
		EXPECT_EQ(t->GetRot().mZ, z);
	}
}

TEST(TransformTest, MovedTransformKeepsTheBitsOfAFullRebuild) {
	// A transform that only moved reuses the linear parts of its last rebuild: after any
	// history of pivots, rotations, scales, shears and parents, its matrices must be the
	// bits a fresh transform builds from the same members, signed zeros, infinities, NaNs
	// and singular matrices included.
	// NaNs compare as NaNs: which NaN an operation gives depends on the operand order the
	// compiler picks, which no code controls.
	auto expectSame = [](const USMetaAffine3D<float>& actual, const USMetaAffine3D<float>& expected) {
		for (int i = 0; i < 12; ++i) {
			if (std::isnan(expected.m[i])) {
				EXPECT_TRUE(std::isnan(actual.m[i])) << "element " << i;
			} else {
				EXPECT_EQ(memcmp(&actual.m[i], &expected.m[i], sizeof(float)), 0)
				    << "element " << i << ": " << actual.m[i] << " for " << expected.m[i];
			}
		}
	};
	const float nz = -0.0f;
	const float inf = INFINITY;
	const float nan = NAN;
	const Vec pivs[] = {{0, 0, 0}, {nz, 0, nz}, {16, 16, 0}, {0.5f, -2, 3}, {inf, 0, 0}};
	const Vec scls[] = {{1, 1, 1}, {2, -0.5f, 1}, {0, 1, 1}, {nz, 1, 1}, {inf, 1, 1}, {1, nan, 1}};
	const Vec rots[] = {{0, 0, 0}, {nz, nz, nz}, {0, 0, 30}, {0, 0, -90}, {0, 0, 725.5f}, {45, 0, 10}, {0, -60, 0}};
	const Vec locs[] = {{3, 4, 0}, {nz, nz, nz}, {-1e30f, 7.25f, 2}, {inf, 1, 0}, {nan, 0, 0}};

	TransformRig rig;
	XF* parent = rig.Make();
	parent->SetLoc(5, -3, 0);
	parent->SetRot(0, 0, 20);
	parent->SetScl(2, 2, 1);
	XF* moved = rig.Make();
	auto place = [&](XF* t, const Vec& piv, const Vec& scl, const Vec& rot, const Vec& loc) {
		t->SetPiv(piv.mX, piv.mY, piv.mZ);
		t->SetScl(scl.mX, scl.mY, scl.mZ);
		t->SetRot(rot.mX, rot.mY, rot.mZ);
		t->SetLoc(loc.mX, loc.mY, loc.mZ);
	};
	auto expectFresh = [&](const Vec& piv, const Vec& scl, const Vec& rot, const Vec& loc) {
		XF* fresh = rig.Make();
		place(fresh, piv, scl, rot, loc);
		rig.Update();
		expectSame(moved->ModelToWorldMatrix(), fresh->ModelToWorldMatrix());
		expectSame(moved->WorldToModelMatrix(), fresh->WorldToModelMatrix());
	};
	for (const Vec& piv : pivs) {
		for (const Vec& scl : scls) {
			for (const Vec& rot : rots) {
				SCOPED_TRACE(testing::Message() << "piv " << piv.mX << " scl " << scl.mX << "," << scl.mY << " rot "
				                                << rot.mX << "," << rot.mY << "," << rot.mZ);
				// Moved only, from a rebuild of the same members elsewhere.
				place(moved, piv, scl, rot, Vec(1, 2, 3));
				rig.Update();
				for (const Vec& loc : locs) {
					place(moved, piv, scl, rot, loc);
					rig.Update();
					expectFresh(piv, scl, rot, loc);
				}
			}
		}
	}

	// Histories where more than the location changed between two rebuilds.
	const Vec loc(3, 4, 0);
	struct Step {
		const char* mWhat;
		std::function<void()> mChange;
		Vec mPiv, mScl, mRot;
	};
	const Step steps[] = {
		{"rotated", [&] { moved->SetRot(0, 0, 31); }, {0, 0, 0}, {1, 1, 1}, {0, 0, 31}},
		{"z rotation wrapped to the same angle", [&] { moved->SetRot(0, 0, 391); }, {0, 0, 0}, {1, 1, 1}, {0, 0, 31}},
		{"scaled", [&] { moved->SetScl(3, 1, 1); }, {0, 0, 0}, {3, 1, 1}, {0, 0, 31}},
		{"pivot set", [&] { moved->SetPiv(8, 8, 0); }, {8, 8, 0}, {3, 1, 1}, {0, 0, 31}},
		{"pivot moved", [&] { moved->SetPiv(-4, 2, 0); }, {-4, 2, 0}, {3, 1, 1}, {0, 0, 31}},
		{"pivot cleared", [&] { moved->SetPiv(0, 0, 0); }, {0, 0, 0}, {3, 1, 1}, {0, 0, 31}},
		{"sheared", [&] { moved->SetShearColumn(1, 0.5f, 1, 0); moved->RequestUpdate(); }, {0, 0, 0}, {3, 1, 1}, {0, 0, 31}},
		{"shear back to identity", [&] { moved->SetShearColumn(1, 0, 1, 0); moved->RequestUpdate(); }, {0, 0, 0}, {3, 1, 1}, {0, 0, 31}},
		{"parented", [&] { moved->SetParent(parent); moved->RequestUpdate(); }, {0, 0, 0}, {3, 1, 1}, {0, 0, 31}},
		{"parent moved", [&] { parent->SetLoc(-7, 1, 0); }, {0, 0, 0}, {3, 1, 1}, {0, 0, 31}},
		{"unparented", [&] { moved->SetParent(nullptr); }, {0, 0, 0}, {3, 1, 1}, {0, 0, 31}},
		{"location parent", [&] { moved->LinkAttribute(XF::AttrID(XF::INHERIT_LOC), parent, KOVATransformBase::AttrID(KOVATransformBase::TRANSFORM_TRAIT)); moved->RequestUpdate(); }, {0, 0, 0}, {3, 1, 1}, {0, 0, 31}},
		{"location parent dropped", [&] { moved->DropInputLink(XF::AttrID(XF::INHERIT_LOC)); }, {0, 0, 0}, {3, 1, 1}, {0, 0, 31}},
	};
	place(moved, Vec(0, 0, 0), Vec(1, 1, 1), Vec(0, 0, 0), loc);
	rig.Update();
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mWhat);
		step.mChange();
		rig.Update();
		moved->SetLoc(loc.mX + 1, loc.mY, loc.mZ);
		rig.Update();
		XF* fresh = rig.Make();
		place(fresh, step.mPiv, step.mScl, step.mRot, Vec(loc.mX + 1, loc.mY, loc.mZ));
		for (uint32_t column = 0; column < 3; ++column) {
			const float* shear = moved->GetShear() + column * 3;
			fresh->SetShearColumn(column, shear[0], shear[1], shear[2]);
		}
		for (KOVANodeLink* link = moved->GetPullLinks(); link; link = link->mNextInDest) {
			fresh->LinkAttribute(link->mDestAttrID, link->mSourceNode, link->mSourceAttrID);
		}
		rig.Update();
		expectSame(moved->ModelToWorldMatrix(), fresh->ModelToWorldMatrix());
		expectSame(moved->WorldToModelMatrix(), fresh->WorldToModelMatrix());
		fresh->SetParent(nullptr);
		fresh->DropInputLink(XF::AttrID(XF::INHERIT_LOC));
	}
}

TEST(TransformTest, ShearAppliesFirstAndSchedulesNothing) {
	TransformRig rig;
	ASSERT_EQ(rig.Run(R"(
		t = KOVATransform.new()
		t:setShearByX(1, 0)
	)"), 0);
	lua_getglobal(rig.L(), "t");
	KOVALuaState state(rig.L());
	XF* shear = state.GetLuaObject<XF>(-1, false);
	lua_pop(rig.L(), 1);
	ASSERT_NE(shear, nullptr);
	EXPECT_EQ(shear->GetUpdateState(), KOVANode::STATE_IDLE) << "shear setters schedule nothing";
	ASSERT_EQ(rig.Run("t:setLoc(0, 0, 0)"), 0);
	rig.Update();
	// The model x axis maps to (1, 1, 0) before scale and rotation.
	ExpectVec(Through(shear->ModelToWorldMatrix(), 1, 0, 0), 1, 1, 0);
	// Scale and rotation come after: scale x 2 then a quarter turn.
	ASSERT_EQ(rig.Run("t:setScl(2, 1, 1) t:setRot(0, 0, 90)"), 0);
	rig.Update();
	ExpectVec(Through(shear->ModelToWorldMatrix(), 1, 0, 0), -1, 2, 0);

	// Columns by axis number; an axis outside 1-3 changes nothing.
	ASSERT_EQ(rig.Run(R"(
		t:setShear(2, 0.5, 1, 0)
		t:setShear(4, 9, 9, 9)
		t:setShear(0, 9, 9, 9)
		t:setShearByY(0.25, 0.75)
		t:setShearByZ(0.125, 0.375)
	)"), 0);
	const float expected[9] = {1, 1, 0, 0.25f, 1, 0.75f, 0.125f, 0.375f, 1};
	for (int i = 0; i < 9; ++i) EXPECT_EQ(shear->GetShear()[i], expected[i]) << i;
}

TEST(TransformTest, InheritanceLinks) {
	TransformRig rig;
	XF* parent = rig.Make();
	XF* child = rig.Make();
	parent->SetLoc(10, 0, 0);
	parent->SetRot(0, 0, 90);

	// Location only: the child's location goes through the parent, its axes stay its own.
	child->SetLoc(1, 0, 0);
	child->LinkAttribute(ID(XF::INHERIT_LOC), parent, WorldID(KOVATransformBase::TRANSFORM_TRAIT));
	rig.Update();
	ExpectVec(Through(child->ModelToWorldMatrix(), 0, 0, 0), 10, 1, 0);
	ExpectVec(Through(child->ModelToWorldMatrix(), 1, 0, 0), 11, 1, 0);

	// Both links: only the whole-matrix parent counts.
	XF* other = rig.Make();
	other->SetLoc(0, 100, 0);
	ASSERT_TRUE(child->SetParent(other));
	child->RequestUpdate();
	rig.Update();
	ExpectVec(Through(child->ModelToWorldMatrix(), 0, 0, 0), 1, 100, 0);

	// A whole chain follows a move of its root within one queue run:
	// P(R·S·(p - pivot) + location) at each level.
	XF* a = rig.Make();
	XF* b = rig.Make();
	XF* c = rig.Make();
	ASSERT_TRUE(b->SetParent(a));
	ASSERT_TRUE(c->SetParent(b));
	b->SetLoc(1, 0, 0);
	b->SetRot(0, 0, 90);
	c->SetLoc(0, 2, 0);
	c->SetPiv(0, 1, 0);
	c->SetScl(3, 3, 1);
	rig.Update();
	ExpectVec(Through(c->ModelToWorldMatrix(), 0, 1, 0), -1, 0, 0);  // c's pivot lands on b's (0, 2)
	a->SetLoc(5, 5, 0);
	rig.Update();
	ExpectVec(Through(c->ModelToWorldMatrix(), 0, 1, 0), 4, 5, 0);
	ExpectVec(Through(c->ModelToWorldMatrix(), 1, 1, 0), 4, 8, 0);
	ExpectVec(Through(c->WorldToModelMatrix(), 4, 8, 0), 1, 1, 0);

	// Dropping the parent (null) puts the child back on its own.
	c->SetParent(nullptr);
	rig.Update();
	ExpectVec(Through(c->ModelToWorldMatrix(), 0, 1, 0), 0, 2, 0);
}

// A parent set (or given a parent) between two updates is followed by the next one, with
// nothing else asked of the child. Regression: a child queued before its parent's new parent
// read its parent's matrix before the parent ran (linking moved the parent behind the
// child in the queue, and the parent's link copies no value that would run it first).
TEST(TransformTest, ANewParentIsFollowedAtTheNextUpdate) {
	for (int order = 0; order < 3; ++order) {
		SCOPED_TRACE("order " + std::to_string(order));
		TransformRig rig;
		XF* a = rig.Make();
		XF* b = rig.Make();
		XF* c = rig.Make();
		a->SetLoc(10, 0, 0);
		b->SetLoc(0, 5, 0);
		ASSERT_TRUE(c->SetParent(b));
		rig.Update();
		ExpectVec(Through(c->ModelToWorldMatrix(), 0, 0, 0), 0, 5, 0);
		if (order == 1) c->SetLoc(1, 0, 0);  // queued first
		if (order >= 1) a->SetLoc(20, 0, 0);
		if (order == 2) b->SetLoc(0, 7, 0);
		ASSERT_TRUE(b->SetParent(a));
		rig.Update();
		const float x = (order == 1 ? 1.0f : 0.0f) + (order >= 1 ? 20.0f : 10.0f), y = order == 2 ? 7.0f : 5.0f;
		ExpectVec(Through(c->ModelToWorldMatrix(), 0, 0, 0), x, y, 0);
		c->SetParent(nullptr);
		rig.Update();
		ExpectVec(Through(c->ModelToWorldMatrix(), 0, 0, 0), order == 1 ? 1.0f : 0.0f, 0, 0);
	}
}

// Regression: a parent loop must neither alias the matrix being built nor recurse forever.
TEST(TransformTest, ParentLoopsAreRefusedOrHarmless) {
	TransformRig rig;
	XF* a = rig.Make();
	XF* b = rig.Make();
	XF* c = rig.Make();
	a->SetLoc(1, 0, 0);
	b->SetLoc(0, 1, 0);
	c->SetLoc(0, 0, 1);

	EXPECT_FALSE(a->SetParent(a)) << "a transform is not its own parent";
	EXPECT_EQ(a->FindAttrLink(ID(XF::INHERIT_TRANSFORM)), nullptr);
	ASSERT_TRUE(b->SetParent(a));
	ASSERT_TRUE(c->SetParent(b));
	EXPECT_FALSE(a->SetParent(c)) << "nor a descendant's child";
	EXPECT_FALSE(a->SetParent(b));
	EXPECT_EQ(a->FindAttrLink(ID(XF::INHERIT_TRANSFORM)), nullptr);
	EXPECT_TRUE(c->SetParent(a)) << "moving within the tree is fine";
	rig.Update();
	ExpectVec(Through(c->ModelToWorldMatrix(), 0, 0, 0), 1, 0, 1);

	// Loops made through the generic link call: an own matrix is ignored, and a two-node
	// loop reads the other's last matrix; every queue run ends.
	XF* d = rig.Make();
	d->SetLoc(2, 3, 0);
	d->SetScl(2, 2, 2);
	d->LinkAttribute(ID(XF::INHERIT_TRANSFORM), d, WorldID(KOVATransformBase::TRANSFORM_TRAIT));
	ASSERT_NE(d->FindAttrLink(ID(XF::INHERIT_TRANSFORM)), nullptr);
	for (int i = 0; i < 3; ++i) {
		d->RequestUpdate();
		rig.Update();
		ExpectVec(Through(d->ModelToWorldMatrix(), 1, 1, 1), 4, 5, 2);
	}

	XF* e = rig.Make();
	XF* f = rig.Make();
	e->LinkAttribute(ID(XF::INHERIT_TRANSFORM), f, WorldID(KOVATransformBase::TRANSFORM_TRAIT));
	f->LinkAttribute(ID(XF::INHERIT_TRANSFORM), e, WorldID(KOVATransformBase::TRANSFORM_TRAIT));
	e->SetLoc(1, 0, 0);
	f->SetLoc(0, 1, 0);
	rig.Update();
	EXPECT_EQ(e->GetUpdateState(), KOVANode::STATE_IDLE);
	EXPECT_EQ(f->GetUpdateState(), KOVANode::STATE_IDLE);
	EXPECT_FALSE(e->SetParent(f)) << "setParent sees loops made elsewhere and still ends";
}

TEST(TransformTest, AttributeOperations) {
	TransformRig rig;
	XF* t = rig.Make();

	// Float members: get, set, add; check reports read and write; nothing is scheduled.
	struct Case {
		uint32_t mIndex;
		const float* mMember;
	};
	const Case cases[] = {
		{XF::ATTR_X_PIV, &t->GetPiv().mX}, {XF::ATTR_Y_PIV, &t->GetPiv().mY}, {XF::ATTR_Z_PIV, &t->GetPiv().mZ},
		{XF::ATTR_X_LOC, &t->GetLoc().mX}, {XF::ATTR_Y_LOC, &t->GetLoc().mY}, {XF::ATTR_Z_LOC, &t->GetLoc().mZ},
		{XF::ATTR_X_ROT, &t->GetRot().mX}, {XF::ATTR_Y_ROT, &t->GetRot().mY}, {XF::ATTR_Z_ROT, &t->GetRot().mZ},
		{XF::ATTR_X_SCL, &t->GetScl().mX}, {XF::ATTR_Y_SCL, &t->GetScl().mY}, {XF::ATTR_Z_SCL, &t->GetScl().mZ},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mIndex);
		EXPECT_EQ(t->CheckAttribute(ID(c.mIndex)), Attr::ATTR_READ_WRITE);
		// The member that ease drivers add to directly is the one the operations use.
		EXPECT_EQ(t->FindPlainFloatAttr(ID(c.mIndex)), c.mMember);
		EXPECT_TRUE(t->SetAttributeFloat(ID(c.mIndex), 4.0f));
		EXPECT_EQ(*c.mMember, 4.0f);
		Attr add;
		add.SetValue<float>(1.5f);
		EXPECT_TRUE(t->AccessAttribute(ID(c.mIndex), add, Attr::ATTR_ADD));
		EXPECT_EQ(*c.mMember, 5.5f);
		EXPECT_EQ(t->GetAttributeFloat(ID(c.mIndex), 0.0f), 5.5f);
		// A record of another type changes nothing (set and add alike).
		Attr vec;
		vec.SetValue<Vec>(Vec(1, 2, 3));
		t->AccessAttribute(ID(c.mIndex), vec, Attr::ATTR_ADD);
		t->AccessAttribute(ID(c.mIndex), vec, Attr::ATTR_SET);
		EXPECT_EQ(*c.mMember, 5.5f);
	}
	EXPECT_EQ(t->GetUpdateState(), KOVANode::STATE_IDLE) << "attribute operations never schedule";

	// The location as a vector.
	Attr v;
	v.SetValue<Vec>(Vec(1, 2, 3));
	EXPECT_TRUE(t->AccessAttribute(ID(XF::ATTR_TRANSLATE), v, Attr::ATTR_SET));
	v.SetValue<Vec>(Vec(0.5f, 0.5f, 0.5f));
	EXPECT_TRUE(t->AccessAttribute(ID(XF::ATTR_TRANSLATE), v, Attr::ATTR_ADD));
	ExpectVec(t->GetLoc(), 1.5f, 2.5f, 3.5f, 0.0f);
	Attr f;
	f.SetValue<float>(7.0f);
	t->AccessAttribute(ID(XF::ATTR_TRANSLATE), f, Attr::ATTR_ADD);
	ExpectVec(t->GetLoc(), 1.5f, 2.5f, 3.5f, 0.0f);
	Attr got;
	EXPECT_TRUE(t->GetAttribute(ID(XF::ATTR_TRANSLATE), got));
	ExpectVec(got.GetValue<Vec>(Vec(0, 0, 0)), 1.5f, 2.5f, 3.5f, 0.0f);

	// World attributes are read only; the trait is the matrix itself.
	rig.Update();
	const float worldX = t->ModelToWorldMatrix().m[9];
	Attr w;
	w.SetValue<float>(100.0f);
	EXPECT_TRUE(t->AccessAttribute(WorldID(KOVATransformBase::ATTR_WORLD_X_LOC), w, Attr::ATTR_SET));
	EXPECT_TRUE(t->AccessAttribute(WorldID(KOVATransformBase::ATTR_WORLD_X_LOC), w, Attr::ATTR_ADD));
	EXPECT_EQ(w.mFlags, Attr::ATTR_READ);
	EXPECT_EQ(t->ModelToWorldMatrix().m[9], worldX);
	EXPECT_EQ(t->GetAttributeFloat(WorldID(KOVATransformBase::ATTR_WORLD_X_LOC), 0.0f), worldX);
	EXPECT_EQ(t->CheckAttribute(WorldID(KOVATransformBase::TRANSFORM_TRAIT)), Attr::ATTR_READ);
	Attr trait;
	ASSERT_TRUE(t->GetAttribute(WorldID(KOVATransformBase::TRANSFORM_TRAIT), trait));
	EXPECT_EQ(trait.GetValue<KOVATransformBase::MatrixPtr>(nullptr), &t->ModelToWorldMatrix());

	// Link destinations only; ids of other classes and out-of-range indices are not answered.
	EXPECT_EQ(t->CheckAttribute(ID(XF::INHERIT_LOC)), 0u);
	EXPECT_EQ(t->CheckAttribute(ID(XF::INHERIT_TRANSFORM)), 0u);
	EXPECT_EQ(t->CheckAttribute(WorldID(8)), 0u);
	EXPECT_EQ(t->CheckAttribute(KOVANode::PackAttrID<KOVANodeMgr>(0)), 0u);

	// Only the twelve float members are plain floats.
	for (uint32_t id : {ID(XF::ATTR_ROTATE_QUAT), ID(XF::ATTR_TRANSLATE), ID(XF::INHERIT_LOC), ID(XF::TOTAL_ATTRS),
	                    WorldID(KOVATransformBase::ATTR_WORLD_X_LOC), KOVANode::PackAttrID<KOVANodeMgr>(0),
	                    Attr::NULL_ATTR}) {
		EXPECT_EQ(t->FindPlainFloatAttr(id), nullptr) << std::hex << id;
	}
}

TEST(TransformTest, RotationQuaternionAttribute) {
	TransformRig rig;
	XF* t = rig.Make();
	t->SetRot(12.5f, -33.25f, 71.0f);
	Vec before = t->GetRot();
	Attr q;
	ASSERT_TRUE(t->GetAttribute(ID(XF::ATTR_ROTATE_QUAT), q));
	ASSERT_TRUE(q.Holds<USQuaternion>());
	EXPECT_EQ(memcmp(&before, &t->GetRot(), sizeof(Vec)), 0) << "a get leaves the rotation exactly";

	// Set takes the quaternion's angles; another type changes nothing.
	USQuaternion r;
	r.FromEulerDegrees(0, 0, 45);
	Attr set;
	set.SetValue<USQuaternion>(r);
	EXPECT_TRUE(t->AccessAttribute(ID(XF::ATTR_ROTATE_QUAT), set, Attr::ATTR_SET));
	ExpectVec(t->GetRot(), 0, 0, 45);
	Attr f;
	f.SetValue<float>(3.0f);
	t->AccessAttribute(ID(XF::ATTR_ROTATE_QUAT), f, Attr::ATTR_SET);
	t->AccessAttribute(ID(XF::ATTR_ROTATE_QUAT), f, Attr::ATTR_ADD);
	ExpectVec(t->GetRot(), 0, 0, 45);

	// Regression: add composes a rotation change, so the result stays a rotation: 30 degrees plus a
	// change of 90 about the same axis is 120 (a component sum would read about 123.7).
	t->SetRot(0, 0, 30);
	USQuaternion from, to;
	from.FromEulerDegrees(0, 0, 0);
	to.FromEulerDegrees(0, 0, 90);
	Attr delta;
	delta.SetValue<USQuaternion>(USQuatOps::Relative(from, to));
	t->AccessAttribute(ID(XF::ATTR_ROTATE_QUAT), delta, Attr::ATTR_ADD);
	ExpectVec(t->GetRot(), 0, 0, 120, 1e-3f);
	Attr zero;
	USQuaternion z;
	z.SetComponents(0, 0, 0, 0);
	zero.SetValue<USQuaternion>(z);
	t->AccessAttribute(ID(XF::ATTR_ROTATE_QUAT), zero, Attr::ATTR_ADD);
	ExpectVec(t->GetRot(), 0, 0, 120, 1e-3f);
}

TEST(TransformTest, FaceCameraKeepsThePivotInPlace) {
	TransformRig rig;
	XF* t = rig.Make();
	t->SetPiv(1, 2, 0);
	t->SetLoc(10, 20, 0);
	t->SetRot(0, 0, 30);
	t->SetScl(2, 2, 1);
	rig.Update();
	USMetaAffine3D<float> billboard;
	// The billboard's own translation does not move the pivot either.
	billboard.ScRoTr(1, 1, 1, 0, 0, 90.0f * 0.017453292f, 5, 6, 7);
	USMetaAffine3D<float> out;
	XF::FaceCameraMatrix(out, *t, billboard);
	Vec pivotWorld = Through(t->ModelToWorldMatrix(), 1, 2, 0);
	Vec pivotFaced = Through(out, 1, 2, 0);
	ExpectVec(pivotFaced, pivotWorld.mX, pivotWorld.mY, pivotWorld.mZ);
	// The rest turns with the billboard: the model x axis is the transform's, turned 90.
	Vec axis = Through(out, 2, 2, 0);
	axis.Sub(pivotFaced);
	Vec own = Through(t->ModelToWorldMatrix(), 2, 2, 0);
	own.Sub(pivotWorld);
	ExpectVec(axis, -own.mY, own.mX, 0);
}

TEST(TransformTest, SerialisationRoundTripSchedulesTheUpdate) {
	TransformRig rig;
	ASSERT_EQ(rig.Run(R"(
		local t = KOVATransform.new()
		t:setPiv(1.5, -2, 7)
		t:setLoc(3, 4, 5)
		t:setScl(2, 0.5, 9)
		t:setRot(10, 20, 33)
		script = KOVASerializer.serializeToString(t)
		copy = assert(loadstring(script))()
	)"), 0);
	lua_getglobal(rig.L(), "script");
	std::string script = lua_tostring(rig.L(), -1);
	lua_pop(rig.L(), 1);
	for (const char* field : {"mPiv.mX", "mPiv.mY", "mLoc.mX", "mLoc.mY", "mScale.mX", "mScale.mY", "mDegrees"}) {
		EXPECT_NE(script.find(std::string("\"") + field + "\""), std::string::npos) << field << "\n" << script;
	}
	ExpectNear(rig.Numbers("copy:getPiv()", 3), {1.5, -2, 0});
	ExpectNear(rig.Numbers("copy:getLoc()", 3), {3, 4, 0});
	ExpectNear(rig.Numbers("copy:getScl()", 3), {2, 0.5, 1});
	ExpectNear(rig.Numbers("copy:getRot()", 3), {0, 0, 33});
	// Regression: loading schedules the update, so the matrices follow at the next step.
	rig.Frame();
	ExpectNear(rig.Numbers("copy:modelToWorld(1.5, -2, 0)", 3), {3, 4, 0});

	// Absent fields take their defaults (scale 1).
	ASSERT_EQ(rig.Run(R"(
		bare = KOVATransform.new()
		bare:setScl(5, 5, 5)
		KOVADeserializer.new():initObject(bare, nil, { ["mLoc.mX"] = 2 })
	)"), 0);
	ExpectNear(rig.Numbers("bare:getScl()", 3), {1, 1, 5});
	ExpectNear(rig.Numbers("bare:getLoc()", 3), {2, 0, 0});
}

TEST(TransformTest, EasedMovesAndSeeksUnderFixedSteps) {
	TransformRig rig;
	ASSERT_EQ(rig.Run(R"(
		t = KOVATransform.new()
		d = t:moveLoc(10, 0, 0, 1, KOVAEaseType.LINEAR)
		assert(d:getClassName() == "KOVAEaseDriver" and d:isActive())
	)"), 0);
	// A new action's first update has step 0; then four steps of 0.25.
	std::vector<double> xs, worldXs;
	for (int i = 0; i < 5; ++i) {
		rig.Frame();
		xs.push_back(rig.Number("(t:getLoc())"));
		worldXs.push_back(rig.Number("(t:getWorldLoc())"));
	}
	ExpectNear(xs, {0, 2.5, 5, 7.5, 10});
	ExpectNear(worldXs, xs);  // the matrices follow within the same step
	EXPECT_EQ(rig.Number("d:isActive() and 1 or 0"), 0);

	// Seeks move to the target and never wrap angles: 350 to 10 turns through 180.
	ASSERT_EQ(rig.Run(R"(
		r = KOVATransform.new()
		r:setRot(0, 0, 350)
		r:seekRot(0, 0, 10, 1, KOVAEaseType.LINEAR)
	)"), 0);
	for (int i = 0; i < 3; ++i) rig.Frame();
	EXPECT_NEAR(rig.Number("select(3, r:getRot())"), 180.0, 1e-3);
	for (int i = 0; i < 3; ++i) rig.Frame();
	EXPECT_NEAR(rig.Number("select(3, r:getRot())"), 10.0, 1e-3);

	// "move" and "seek" drive location, rotation and scale together; seek's missing scale
	// targets are 1.
	ASSERT_EQ(rig.Run(R"(
		m = KOVATransform.new()
		m:setScl(3, 3, 3)
		m:seek(4, 0, 0, 0, 0, 90, nil, nil, nil, 1, KOVAEaseType.LINEAR)
		n = KOVATransform.new()
		n:move(0, 2, 0, 0, 0, 0, 1, 0, 0, 1, KOVAEaseType.LINEAR)
		z = KOVATransform.new()
		idle = z:move(0, 0, 0, 0, 0, 0, 0, 0, 0, 2)
	)"), 0);
	for (int i = 0; i < 5; ++i) rig.Frame();
	ExpectNear(rig.Numbers("m:getLoc()", 3), {4, 0, 0});
	ExpectNear(rig.Numbers("m:getRot()", 3), {0, 0, 90});
	ExpectNear(rig.Numbers("m:getScl()", 3), {1, 1, 1});
	ExpectNear(rig.Numbers("n:getLoc()", 3), {0, 2, 0});
	ExpectNear(rig.Numbers("n:getScl()", 3), {2, 1, 1});
	// A driver without links still runs its full length: 2 s is 8 steps after its first.
	EXPECT_EQ(rig.Number("idle:isActive() and 1 or 0"), 1);
	for (int i = 0; i < 4; ++i) rig.Frame();
	EXPECT_EQ(rig.Number("idle:isActive() and 1 or 0"), 0);

	// A length of 0 (or none) applies at once and returns nothing.
	ASSERT_EQ(rig.Run(R"(
		local i = KOVATransform.new()
		assert(select("#", i:moveLoc(10, 0, 0, 0)) == 0)
		assert(i:getLoc() == 10)
		i:seek(1, 2, 3, 4, 5, 6)
		local sx, sy, sz = i:getScl()
		assert(sx == 1 and sy == 1 and sz == 1, "seek without scale sets it to 1")
		i:setScl(2)
		sx, sy, sz = i:getScl()
		assert(sx == 2 and sy == 2 and sz == 1)
		i:addScl(2)
		sx, sy, sz = i:getScl()
		assert(sx == 4 and sy == 4 and sz == 1)
		i:movePiv(1, 1, 1)
		i:moveRot(0, 0, 400)
		i:moveScl(1, 0, 0, -1)
		i:seekPiv(7)
		i:seekScl(nil, 3)
		local px, py, pz = i:getPiv()
		assert(px == 7 and py == 0 and pz == 0)
		assert(select(3, i:getRot()) == 406, "no wrap before the update")
		sx, sy, sz = i:getScl()
		assert(sx == 1 and sy == 3 and sz == 1)
	)"), 0);
}

namespace {

/// A random script of the four setters on the transforms "a" and "b", each call with 0 to 5
/// arguments of every kind (float limits and past them, infinities, NaN, -0, numeric and
/// other strings, booleans, tables, functions, engine objects, nil in the middle), now and
/// then with self another transform, an object of another class, a dead object or no object;
/// after each call the location, pivot, rotation and scale of both are appended to "out" as
/// the bits of their floats.
std::string RandomSetters(uint32_t seed) {
	std::mt19937 rng(seed);
	auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
	const char* values[] = {"0", "1", "-1", "0.5", "-0.0", "1e-45", "1e-46", "3.4028234663852886e38", "3.5e38",
	                        "-3.5e38", "1/0", "-1/0", "0/0", "1e300", "2^53 + 1", "'12'", "'x'", "true", "false",
	                        "nil", "{}", "print", "a", "timer", "123.456", "-7.25"};
	const char* selves[] = {"b", "timer", "dead", "{}", "nil", "5", "io.stdout"};
	const char* setters[] = {"setLoc", "setPiv", "setRot", "setScl"};
	std::ostringstream lua;
	lua << "a = KOVATransform.new(); b = KOVATransform.new(); timer = KOVATimer.new()\n"
	       "dead = KOVATransform.new(); debug.getmetatable(dead).__gc(dead)\n"
	       "local bits = function(...) local t = {} for i = 1, select('#', ...) do\n"
	       "  t[i] = string.format('%a', (select(i, ...))) end return table.concat(t, ',') end\n"
	       "out = {}\n"
	       "local function record() for _, t in ipairs({ a, b }) do\n"
	       "  out[#out + 1] = bits(t:getLoc()) .. bits(t:getPiv()) .. bits(t:getRot()) .. bits(t:getScl()) end end\n";
	for (int call = 0; call < 60; ++call) {
		const bool otherSelf = pick(8) == 0;
		lua << "pcall(a." << setters[pick(4)] << ", " << (otherSelf ? selves[pick(7)] : "a");
		const int args = pick(6);
		for (int i = 0; i < args; ++i) lua << ", " << values[pick((int)(sizeof(values) / sizeof(*values)))];
		lua << ") record()\n";
	}
	lua << "out = table.concat(out, ';')\n";
	return lua.str();
}

} // namespace

// The setters' short cuts (self and the numbers read from the stack's row) against their
// general path (each through the C API), over random calls: the same values, to the bit.
TEST(TransformTest, SettersReadTheRowAsTheCApi) {
	ASSERT_GE(KOVALuaArgs::RowOffset(), 0);  // otherwise both runs take the same path
	TransformRig rig;
	for (uint32_t seed = 1; seed <= 40; ++seed) {
		const std::string script = RandomSetters(seed);
		std::string out[2];
		for (int shortCuts = 0; shortCuts < 2; ++shortCuts) {
			KOVAShortCuts::Scope scope(shortCuts == 1);
			TestLua::Run(script);
			out[shortCuts] = TestLua::String("out");
		}
		ASSERT_GT(out[0].size(), 100u) << script;
		EXPECT_EQ(out[1], out[0]) << script;
	}
}

// The transform's compiled calls against their C API versions, compiled and through the C
// API, with the short cuts on and off, over random calls with every kind of self and
// argument: the same values to the bit and the same log.
TEST(TransformTest, CompiledCallsRunAsTheCApi) {
	TransformRig rig;
	CompiledCallsCompare::Spec spec;
	spec.mSetup = "a = KOVATransform.new(); b = KOVATransform.new(); spare = KOVATransform.new()\n"
	              "timer = KOVATimer.new()\n"
	              "dead = KOVATransform.new(); debug.getmetatable(dead).__gc(dead)\n"
	              "a:setRot(0, 0, 1e-3); b:setScl(-2, 0.5)";
	spec.mRecord = "local t = {}\n"
	               "for _, o in ipairs({ a, b }) do for _, v in ipairs({ { o:getLoc() }, { o:getPiv() }, { o:getRot() },\n"
	               "  { o:getScl() } }) do for i = 1, 3 do t[#t + 1] = string.format('%a', v[i]) end end end\n"
	               "return table.concat(t, ',')";
	spec.mSelves = {"a", "b"};
	for (const std::string& self : CompiledCallsCompare::ForeignSelves("timer")) spec.mSelves.push_back(self);
	spec.mMethods = {"setLoc", "setPiv", "setRot", "setScl", "addLoc", "addPiv", "addRot", "addScl",
	                 "getLoc", "getPiv", "getRot", "getScl"};
	spec.mValues = CompiledCallsCompare::Values();
	spec.mValues.push_back("a");
	CompiledCallsCompare::Expect(spec, 24);
}

// What the collector sees: a compiled call makes no garbage, compiled into its caller's trace
// or run from an interpreted caller. And its native entry, taken out of the wrapper through
// the debug library and called with anything the FFI accepts for self (light userdata,
// other libraries' userdata, a proxy wearing a transform's metatable, a dead transform),
// refuses without a crash.
TEST(TransformTest, CompiledCallsMakeNoGarbageAndRefuseForgedSelves) {
	TransformRig rig;
	TestLua::Exec(std::string("a = KOVATransform.new(); spare = KOVATransform.new()\n"
	                          "dead = KOVATransform.new(); debug.getmetatable(dead).__gc(dead)\n") +
	              CompiledCallsCompare::ForeignSetup());
	TestLua::Exec("collectgarbage('stop')\n"
	              "local function moves(n) for i = 1, n do a:setLoc(i, -i) a:setScl(i) end end\n"
	              "local interpreted = function(n) moves(n) end\n"
	              "jit.off(interpreted)\n"
	              "moves(2000) interpreted(2000)  -- the traces made (LuaJIT's traces are collected objects)\n"
	              "local before = collectgarbage('count')\n"
	              "moves(2000) interpreted(2000)\n"
	              "grown = collectgarbage('count') - before\n"
	              "collectgarbage('restart')");
	EXPECT_EQ(TestLua::Number("grown"), 0.0);
	EXPECT_EQ(TestLua::Results("a:getLoc()"), "2000 -2000 0");
	EXPECT_EQ(TestLua::Results("a:getScl()"), "2000 2000 1");

	TestLua::Exec("refused, entries = 0, 0\n"
	              "for _, name in ipairs({ 'setLoc', 'setPiv', 'setRot', 'setScl' }) do\n"
	              "  local wrapper = a[name]\n"
	              "  for i = 1, math.huge do\n"
	              "    local upname, entry = debug.getupvalue(wrapper, i)\n"
	              "    if not upname then break end\n"
	              "    if type(entry) == 'cdata' then\n"
	              "      entries = entries + 1\n"
	              "      for _, self in ipairs({ light, io.stdout, closedFile, buffer, proxy, forged, dead, entry }) do\n"
	              "        local ok, status = pcall(entry, self, 1, 2, 3)\n"
	              "        if ok and status ~= 0 then refused = refused + 1 end\n"
	              "      end\n"
	              "      assert(entry(spare, 4, 5, 6) == 0)\n"
	              "    end\n"
	              "  end\n"
	              "end");
	EXPECT_EQ(TestLua::Number("entries"), 4.0);
	EXPECT_EQ(TestLua::Number("refused"), 4.0 * 8.0);
	EXPECT_EQ(TestLua::Results("spare:getLoc()"), "4 5 6");
}
