// ColorTest.cpp: colour blending through inherited and added colours, the clamping rules of
// the colour attributes, and the colour trait read through links.
#include "SceneRig.h"
#include <scene/color/KOVAColor.h>

namespace {

using Attr = KOVAAttrRecord;

KOVAColor* MakeColor(SceneRig& rig, float r, float g, float b, float a) {
	KOVAColor* c = new KOVAColor();
	c->AddRef();
	rig.mHeld.push_back(c);
	c->SetColor(r, g, b, a);
	return c;
}

void ExpectColor(const USColorVec& c, float r, float g, float b, float a) {
	EXPECT_NEAR(c.mR, r, 1e-6);
	EXPECT_NEAR(c.mG, g, 1e-6);
	EXPECT_NEAR(c.mB, b, 1e-6);
	EXPECT_NEAR(c.mA, a, 1e-6);
}

float Component(KOVAColor* c, uint32_t index, uint32_t op, float value = 0.0f) {
	Attr attr;
	attr.SetValue<float>(value);
	EXPECT_TRUE(c->AccessAttribute(KOVAColor::AttrID(index), attr, op));
	EXPECT_EQ(attr.mFlags, Attr::ATTR_READ_WRITE);
	Attr get;
	c->AccessAttribute(KOVAColor::AttrID(index), get, Attr::ATTR_GET);
	return get.GetValue<float>(-1.0f);
}

} // namespace

TEST(ColorTest, InheritMultipliesThenAddAdds) {
	SceneRig rig;
	struct Case {
		const char* mName;
		USColorVec mOwn;
		bool mInherit;
		USColorVec mParent;
		bool mAdd;
		USColorVec mAdded;
		USColorVec mExpected;
	};
	const Case cases[] = {
		{"own only", {0.3f, 0.4f, 0.5f, 0.6f}, false, {}, false, {}, {0.3f, 0.4f, 0.5f, 0.6f}},
		{"inherited", {1, 0.5f, 1, 1}, true, {0.5f, 1, 1, 0.5f}, false, {}, {0.5f, 0.5f, 1, 0.5f}},
		{"added, not clamped", {1, 1, 1, 1}, false, {}, true, {0.2f, 0.2f, 0.2f, 0}, {1.2f, 1.2f, 1.2f, 1}},
		{"multiply before add", {1, 1, 1, 1}, true, {0.5f, 0.5f, 0.5f, 0.5f}, true, {0.25f, 0, 0, 0.5f}, {0.75f, 0.5f, 0.5f, 1}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		KOVAColor* node = MakeColor(rig, c.mOwn.mR, c.mOwn.mG, c.mOwn.mB, c.mOwn.mA);
		if (c.mInherit) node->SetParent(MakeColor(rig, c.mParent.mR, c.mParent.mG, c.mParent.mB, c.mParent.mA));
		if (c.mAdd) {
			KOVAColor* added = MakeColor(rig, c.mAdded.mR, c.mAdded.mG, c.mAdded.mB, c.mAdded.mA);
			node->LinkAttribute(KOVAColor::AttrID(KOVAColor::ADD_COLOR), added, KOVAColor::AttrID(KOVAColor::COLOR_TRAIT));
		}
		rig.Update();
		USColorVec result;
		node->GetEffectiveColor(result);
		ExpectColor(result, c.mExpected.mR, c.mExpected.mG, c.mExpected.mB, c.mExpected.mA);
	}
}

TEST(ColorTest, ChildFollowsItsParentsLatestResult) {
	SceneRig rig;
	KOVAColor* grand = MakeColor(rig, 0.5f, 0.5f, 0.5f, 0.5f);
	KOVAColor* parent = MakeColor(rig, 1, 1, 1, 1);
	KOVAColor* child = MakeColor(rig, 1, 1, 1, 1);
	parent->SetParent(grand);
	child->SetParent(parent);
	rig.Update();
	ExpectColor(child->GetResultingColor(), 0.5f, 0.5f, 0.5f, 0.5f);

	// A change of the grandparent reaches the child in the same update pass.
	grand->SetColor(0.25f, 1, 1, 1);
	rig.Update();
	ExpectColor(child->GetResultingColor(), 0.25f, 1, 1, 1);

	child->SetParent(nullptr);
	rig.Update();
	ExpectColor(child->GetResultingColor(), 1, 1, 1, 1);

	// A link to the node's own trait reads the value being rebuilt: it is ignored.
	child->SetColor(0.5f, 0.5f, 0.5f, 0.5f);
	child->SetParent(child);
	rig.Update();
	ExpectColor(child->GetResultingColor(), 0.5f, 0.5f, 0.5f, 0.5f);
}

TEST(ColorTest, ComponentAttributesClampOwnColourDoesNot) {
	SceneRig rig;
	KOVAColor* c = MakeColor(rig, 1, 1, 1, 1);
	EXPECT_EQ(Component(c, KOVAColor::ATTR_R_COL, Attr::ATTR_SET, 1.5f), 1.0f);
	EXPECT_EQ(Component(c, KOVAColor::ATTR_G_COL, Attr::ATTR_ADD, -2.0f), 0.0f);
	EXPECT_FLOAT_EQ(Component(c, KOVAColor::ATTR_B_COL, Attr::ATTR_ADD, -0.25f), 0.75f);

	// The setter stores 2 as given; the next operation on the attribute, a check included,
	// clamps it.
	c->SetColor(2, 0, 0, 1);
	EXPECT_EQ(c->GetColor().mR, 2.0f);
	Attr check;
	c->AccessAttribute(KOVAColor::AttrID(KOVAColor::ATTR_R_COL), check, Attr::ATTR_CHECK);
	EXPECT_EQ(c->GetColor().mR, 1.0f);

	// The RGB vector is stored unclamped; a record of another type changes nothing.
	using Vec = USMetaVec3D<float>;
	Attr rgb;
	rgb.SetValue<Vec>(Vec(1.5f, -1, 0.5f));
	ASSERT_TRUE(c->AccessAttribute(KOVAColor::AttrID(KOVAColor::ATTR_RGB_COL), rgb, Attr::ATTR_ADD));
	ExpectColor(c->GetColor(), 2.5f, -1, 0.5f, 1);
	rgb.SetValue<float>(0.0f);
	c->AccessAttribute(KOVAColor::AttrID(KOVAColor::ATTR_RGB_COL), rgb, Attr::ATTR_SET);
	ExpectColor(c->GetColor(), 2.5f, -1, 0.5f, 1);

	// The trait is read only; the link targets are not attributes of their own.
	Attr trait;
	trait.SetValue<KOVAColor::ColorPtr>(nullptr);
	EXPECT_TRUE(c->AccessAttribute(KOVAColor::AttrID(KOVAColor::COLOR_TRAIT), trait, Attr::ATTR_SET));
	EXPECT_EQ(trait.mFlags, Attr::ATTR_READ);
	EXPECT_TRUE(c->AccessAttribute(KOVAColor::AttrID(KOVAColor::COLOR_TRAIT), trait, Attr::ATTR_GET));
	EXPECT_EQ(trait.GetValue<KOVAColor::ColorPtr>(nullptr), &c->GetResultingColor());
	EXPECT_FALSE(c->HasAttribute(KOVAColor::AttrID(KOVAColor::ADD_COLOR)));
	EXPECT_FALSE(c->HasAttribute(KOVAColor::AttrID(KOVAColor::INHERIT_COLOR)));
	EXPECT_FALSE(c->HasAttribute(KOVAColor::AttrID(KOVAColor::TOTAL_ATTRS)));
	EXPECT_FALSE(c->HasAttribute(KOVATransform::AttrID(0))) << "another class's id";
}

TEST(ColorTest, BrightResultPacksAtFullIntensity) {
	// An added colour pushes components past 1; packed for drawing they must not wrap.
	SceneRig rig;
	KOVAColor* node = MakeColor(rig, 1, 1, 1, 1);
	node->LinkAttribute(KOVAColor::AttrID(KOVAColor::ADD_COLOR), MakeColor(rig, 0.2f, 0.2f, 0.2f, 0),
	                    KOVAColor::AttrID(KOVAColor::COLOR_TRAIT));
	rig.Update();
	EXPECT_EQ(node->GetResultingColor().PackRGBA(), 0xFFFFFFFFu);
}
