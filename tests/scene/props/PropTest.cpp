// PropTest.cpp: where a prop's bounds file it (levels, the three special lists), priorities
// from the partition's counter, visibility through parents, and the prop attributes (the
// whole index word, the shader as a dependency, reads that schedule nothing), and the
// changes of decks and grids that schedule their props.
#include "PropRig.h"
#include <scene/decks/KOVABoundsDeck.h>
#include <scene/decks/KOVAGfxQuad2D.h>
#include <scene/grids/KOVAGrid.h>
#include <scene/partitions/KOVAPartitionResultList.h>
#include <gfx/resources/KOVAGfxState.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// A shader stand-in: a graphics state whose uniforms are node attributes.
class FakeShader : public KOVAGfxState, public KOVANode {
public:
	FakeShader() {
		RTTI_BEGIN(FakeShader)
			RTTI_EXTEND(KOVAGfxState)
			RTTI_EXTEND(KOVANode)
		RTTI_END
	}
	const char* GetClassName() const override { return "FakeShader"; }
};

// A prop that counts its bounds measurements, i.e. its node updates.
class CountingProp : public KOVAProp {
public:
	int mMeasured = 0;
	CountingProp() {
		RTTI_BEGIN(CountingProp)
			RTTI_EXTEND(KOVAProp)
		RTTI_END
	}
	uint32_t MeasureLocalBounds(USBox& bounds) override {
		++mMeasured;
		return KOVAProp::MeasureLocalBounds(bounds);
	}
};

using Attr = KOVAAttrRecord;

} // namespace

struct PropTest : PropRig, testing::Test {};

TEST_F(PropTest, FilesEachPropByItsSizeAndCentre) {
	// Levels in this order: 64, 32, 32 and a level of 40 without cells (skipped).
	KOVAPartition* partition = MakePartition({64.0f, 32.0f, 32.0f, 40.0f});
	partition->SetLevel(3, 40.0f, 0, 0);

	KOVAGfxQuad2D* pointDeck = Hold(new KOVAGfxQuad2D());
	KOVAQuadBrush brush = pointDeck->GetQuad();
	USMetaRect<float> dot;
	dot.Init(3.0f, 3.0f, 3.0f, 3.0f);
	brush.SetVertexRect(dot);
	pointDeck->SetQuad(brush);
	KOVAGrid* repeating = Hold(new KOVAGrid());
	repeating->InitRectGrid(2, 2, 10.0f, 10.0f, 0.0f, 0.0f);
	repeating->SetRepeat(true, false);
	KOVAGrid* plain = Hold(new KOVAGrid());
	plain->InitRectGrid(2, 2, 10.0f, 10.0f, 0.0f, 0.0f);

	enum Place { LEVEL_64, LEVEL_FIRST_32, OVERSIZE, GLOBAL, EMPTY };
	struct Case {
		const char* mName;
		KOVAProp* mProp;
		Place mPlace;
	};
	float nan = std::nanf("");
	auto deckProp = [&](KOVADeck* deck) {
		KOVAProp* prop = Hold(new KOVAProp());
		prop->SetDeck(deck);
		return prop;
	};
	auto gridProp = [&](KOVAGrid* grid) {
		KOVAProp* prop = Hold(new KOVAProp());
		prop->SetGrid(grid);
		return prop;
	};
	const Case cases[] = {
		{"size 20", MakeProp(MakeBox(0, 0, 20, 20)), LEVEL_FIRST_32},
		{"size 32 equals a cell", MakeProp(MakeBox(0, 0, 32, 10)), LEVEL_FIRST_32},
		{"size 40 skips the level without cells", MakeProp(MakeBox(0, 0, 10, 40)), LEVEL_64},
		{"size 64", MakeProp(MakeBox(-32, -32, 32, 32)), LEVEL_64},
		{"just above every cell", MakeProp(MakeBox(0, 0, 64.5f, 1)), OVERSIZE},
		{"flat in y", MakeProp(MakeBox(0, 5, 10, 5)), LEVEL_FIRST_32},
		{"deck item of a single point", deckProp(pointDeck), EMPTY},
		{"no deck, no grid", Hold(new KOVAProp()), EMPTY},
		{"repeating grid", gridProp(repeating), GLOBAL},
		{"plain grid: its frame", gridProp(plain), LEVEL_FIRST_32},
		{"NaN in x", MakeProp(MakeBox(nan, 0, 1, 1)), EMPTY},
		{"NaN in y", MakeProp(MakeBox(0, 0, 1, nan)), EMPTY},
		{"depth only: nothing in the plane", MakeProp(MakeBox(2, 2, 2, 2, 0, 10)), EMPTY},
	};
	for (const Case& c : cases) partition->AddProp(*c.mProp);
	for (const Case& c : cases) {
		EXPECT_EQ(c.mProp->GetCell(), &partition->GetEmptyList()) << c.mName << ": nowhere before its update";
	}
	Update();

	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		const KOVAProp* p = c.mProp;
		switch (c.mPlace) {
			case LEVEL_64: EXPECT_EQ(p->GetLevel(), &partition->GetLevel(0)); break;
			case LEVEL_FIRST_32: EXPECT_EQ(p->GetLevel(), &partition->GetLevel(1)); break;
			case OVERSIZE: EXPECT_EQ(p->GetCell(), &partition->GetOversizeList()); break;
			case GLOBAL: EXPECT_EQ(p->GetCell(), &partition->GetGlobalList()); break;
			case EMPTY: EXPECT_EQ(p->GetCell(), &partition->GetEmptyList()); break;
		}
		if (c.mPlace >= OVERSIZE) {
			EXPECT_EQ(p->GetLevel(), nullptr);
		}
	}

	// The cell holds the centre, wrapped into the level's 4 x 4 cells.
	KOVAProp* east = MakeProp(MakeBox(80, 20, 120, 60), partition);      // centre (100, 40), size 40
	KOVAProp* wrapped = MakeProp(MakeBox(-20, 290, 0, 310), partition);  // centre (-10, 300), size 20
	Update();
	EXPECT_EQ(east->GetCell(), &partition->GetLevel(0).GetCell(1));
	EXPECT_EQ(wrapped->GetCell(), &partition->GetLevel(1).GetCell(3 + 4 * 1));

	// Without levels every bounded prop is oversize; moving it refiles it at once.
	KOVAPartition* flat = Hold(new KOVAPartition());
	flat->AddProp(*east);
	Update();
	EXPECT_EQ(east->GetPartition(), flat);
	EXPECT_EQ(east->GetCell(), &flat->GetOversizeList());
	EXPECT_EQ(partition->GetLevel(0).GetCell(1).Count(), 0u);
}

TEST_F(PropTest, LevelChangesAreRefusedOrRefileEverything) {
	KOVAPartition* partition = MakePartition({32.0f});
	KOVAProp* prop = MakeProp(MakeBox(0, 0, 10, 10), partition);
	Update();
	ASSERT_EQ(prop->GetLevel(), &partition->GetLevel(0));

	// Refused: an index past the reserved levels, too many cells (counted in 64 bits, so
	// 2^16 x 2^16 does not wrap to 0), too many levels. Nothing moves.
	EXPECT_FALSE(partition->SetLevel(1, 32.0f, 4, 4));
	EXPECT_FALSE(partition->SetLevel(0, 32.0f, 65536, 65536));
	EXPECT_FALSE(partition->ReserveLevels(KOVAPartition::MAX_LEVELS + 1));
	EXPECT_EQ(prop->GetLevel(), &partition->GetLevel(0));
	EXPECT_EQ(partition->GetLevel(0).GetCellCount(), 16u);

	// Accepted: every prop waits in the empty list for its next update.
	EXPECT_TRUE(partition->SetLevel(0, 8.0f, 2, 2));
	EXPECT_EQ(prop->GetCell(), &partition->GetEmptyList());
	Update();
	EXPECT_EQ(prop->GetCell(), &partition->GetOversizeList());

	// In the x-z plane the prop measures 10 by 0, and the same again in z-y.
	partition->SetLevel(0, 10.0f, 2, 2);
	Update();
	ASSERT_EQ(prop->GetLevel(), &partition->GetLevel(0));
	partition->SetPlane(KOVAPartition::PLANE_XZ);
	EXPECT_EQ(prop->GetCell(), &partition->GetEmptyList());
	Update();
	EXPECT_EQ(prop->GetLevel(), &partition->GetLevel(0));
	USBox deep = MakeBox(0, 0, 10, 10, 0, 20);
	prop->SetBoundsOverride(&deep);
	partition->SetPlane(KOVAPartition::PLANE_YZ);
	Update();
	EXPECT_EQ(prop->GetCell(), &partition->GetOversizeList()) << "20 deep";
}

TEST_F(PropTest, PrioritiesComeFromTheCounterInInsertionOrder) {
	KOVAPartition* partition = MakePartition({});
	KOVAPartition* other = MakePartition({});
	KOVAProp* a = MakeProp(MakeBox(0, 0, 1, 1));
	EXPECT_EQ(a->GetPriority(), KOVAProp::PRIORITY_UNSET);

	KOVAProp* props[3];
	for (KOVAProp*& p : props) p = MakeProp(MakeBox(0, 0, 1, 1), partition);
	for (int i = 0; i < 3; ++i) EXPECT_EQ(props[i]->GetPriority(), i);

	a->SetPriority(42);
	partition->AddProp(*a);
	EXPECT_EQ(a->GetPriority(), 42) << "a set priority stays";
	EXPECT_EQ(partition->GetPriorityCounter(), 3);

	other->AddProp(*props[1]);
	EXPECT_EQ(props[1]->GetPriority(), 1) << "kept when moving";
	EXPECT_EQ(props[1]->GetPartition(), other);

	props[0]->ResetPriority();
	EXPECT_EQ(props[0]->GetPriority(), 3) << "unset inside a partition: the next value at once";
	EXPECT_EQ(partition->GetPriorityCounter(), 4);
}

TEST_F(PropTest, VisibilityColourAndTransformFollowTheParent) {
	KOVAProp* parent = MakeProp(MakeBox(0, 0, 1, 1));
	KOVAProp* child = MakeProp(MakeBox(0, 0, 1, 1));
	KOVAProp* loner = MakeProp(MakeBox(0, 0, 1, 1));
	ASSERT_TRUE(child->SetParent(parent));
	parent->SetLoc(10.0f, 0.0f, 0.0f);
	parent->KOVAColor::SetColor(0.5f, 1.0f, 1.0f, 1.0f);
	Update();
	EXPECT_TRUE(child->IsVisible());
	EXPECT_FLOAT_EQ(child->ModelToWorldMatrix().m[USMetaAffine3D<float>::C3_R0], 10.0f);
	EXPECT_FLOAT_EQ(child->GetResultingColor().mR, 0.5f);

	parent->SetVisible(false);
	loner->SetVisible(true);
	Update();
	EXPECT_FALSE(parent->IsVisible());
	EXPECT_FALSE(child->IsVisible()) << "hidden through its parent";
	EXPECT_EQ(child->GetAttributeFloat(KOVAProp::AttrID(KOVAProp::ATTR_LOCAL_VISIBLE), -1.0f), 1.0f);
	EXPECT_EQ(child->GetAttributeFloat(KOVAProp::AttrID(KOVAProp::ATTR_VISIBLE), -1.0f), 0.0f);
	EXPECT_TRUE(loner->IsVisible());

	// "ATTR_VISIBLE" is read only.
	EXPECT_TRUE(child->SetAttributeFloat(KOVAProp::AttrID(KOVAProp::ATTR_VISIBLE), 1.0f));
	EXPECT_FALSE(child->IsVisible());
	EXPECT_EQ(child->CheckAttribute(KOVAProp::AttrID(KOVAProp::ATTR_VISIBLE)), Attr::ATTR_READ);

	// A parent that would close a loop is refused; dropping the parent (the child has no
	// links left) shows the child again in its own colour and place.
	EXPECT_FALSE(parent->SetParent(child));
	child->SetParent(nullptr);
	Update();
	EXPECT_EQ(child->GetPullLinks(), nullptr);
	EXPECT_TRUE(child->IsVisible());
	EXPECT_FLOAT_EQ(child->GetResultingColor().mR, 1.0f);
	EXPECT_FLOAT_EQ(child->ModelToWorldMatrix().m[USMetaAffine3D<float>::C3_R0], 0.0f);
}

// Reading the local visibility (a link, a script's getAttr) used to schedule the prop on
// every read, so a prop whose visibility something watched updated every step forever.
TEST_F(PropTest, ReadingLocalVisibilitySchedulesNothing) {
	KOVAProp* prop = MakeProp(MakeBox(0, 0, 1, 1));
	Update();
	uint32_t attr = KOVAProp::AttrID(KOVAProp::ATTR_LOCAL_VISIBLE);
	EXPECT_EQ(prop->CheckAttribute(attr), Attr::ATTR_READ_WRITE);
	EXPECT_EQ(prop->GetAttributeFloat(attr, -1.0f), 1.0f);
	EXPECT_EQ(prop->GetUpdateState(), KOVANode::STATE_IDLE);

	EXPECT_TRUE(prop->SetAttributeFloat(attr, 1.0f));
	EXPECT_EQ(prop->GetUpdateState(), KOVANode::STATE_IDLE) << "no change, no update";
	EXPECT_TRUE(prop->SetAttributeFloat(attr, 0.0f));
	EXPECT_EQ(prop->GetUpdateState(), KOVANode::STATE_SCHEDULED);
	Update();
	EXPECT_FALSE(prop->IsVisible());
}

// A deck's or grid's change of geometry schedules exactly the filed props showing it
// (through a bounds deck too), and only while they show it: a prop that let go or died is
// never asked.
TEST_F(PropTest, DeckAndGridChangesScheduleThePropsShowingThem) {
	KOVAPartition* partition = MakePartition({64.0f});
	KOVAGfxQuad2D* deck = Hold(new KOVAGfxQuad2D());
	KOVAGfxQuad2D* other = Hold(new KOVAGfxQuad2D());
	KOVABoundsDeck* boxes = Hold(new KOVABoundsDeck());
	boxes->ReserveBounds(1);
	boxes->ReserveIndices(1);
	other->SetBoundsDeck(boxes);
	KOVAGrid* grid = Hold(new KOVAGrid());
	grid->InitRectGrid(2, 2, 10.0f, 10.0f, 0.0f, 0.0f);
	KOVAProp* shows[4];
	for (KOVAProp*& prop : shows) prop = Hold(new KOVAProp());
	shows[0]->SetDeck(deck);
	shows[1]->SetDeck(other);
	shows[2]->SetGrid(grid);
	shows[3]->SetDeck(deck);  // in no partition: nothing to refile
	for (KOVAProp* prop : {shows[0], shows[1], shows[2]}) partition->AddProp(*prop);
	KOVAProp* dies = new KOVAProp();
	dies->AddRef();
	dies->SetDeck(deck);
	dies->SetGrid(grid);
	EXPECT_EQ(deck->GetShownByCount(), 3u);
	dies->DropRef();
	EXPECT_EQ(deck->GetShownByCount(), 2u);
	Update();

	auto scheduled = [&] {
		std::string out;
		for (KOVAProp* prop : shows) out += prop->GetUpdateState() == KOVANode::STATE_SCHEDULED ? "S" : "-";
		Update();
		return out;
	};
	KOVAQuadBrush brush = deck->GetQuad();
	deck->SetQuad(brush);
	EXPECT_EQ(scheduled(), "S---");
	boxes->SetBounds(0, MakeBox(-4, -4, 4, 4));
	EXPECT_EQ(scheduled(), "-S--") << "the bounds deck's change reaches the props of the deck it measures";
	grid->SetCellSize(5.0f, 5.0f);
	EXPECT_EQ(scheduled(), "--S-");
	other->SetBoundsDeck(nullptr);
	EXPECT_EQ(scheduled(), "-S--");
	boxes->SetBounds(0, MakeBox(-2, -2, 2, 2));
	EXPECT_EQ(scheduled(), "----") << "no longer its bounds deck";
	shows[0]->SetDeck(other);
	EXPECT_EQ(scheduled(), "S---") << "a new deck refiles the prop";
	deck->SetQuad(brush);
	other->SetQuad(brush);
	EXPECT_EQ(scheduled(), "SS--");
	EXPECT_EQ(deck->GetShownByCount(), 1u);
	EXPECT_EQ(other->GetShownByCount(), 2u);
}

// The index attribute travels as a float. It used to convert negative floats straight to
// unsigned (undefined) and to lose the flip and hide bits on a round trip.
TEST_F(PropTest, IndexAttributeKeepsTheWholeWord) {
	KOVAProp* prop = MakeProp(MakeBox(0, 0, 1, 1));
	uint32_t attr = KOVAProp::AttrID(KOVAProp::ATTR_INDEX);
	struct Case {
		uint32_t mStart;
		uint32_t mOp;
		float mValue;
		uint32_t mExpected;
	};
	const Case cases[] = {
		{1, Attr::ATTR_SET, 7.0f, 7},
		{1, Attr::ATTR_SET, 7.9f, 7},
		{1, Attr::ATTR_SET, -1.0f, 0xFFFFFFFFu},           // a signed word below 1: nothing drawn
		{1, Attr::ATTR_SET, -3e10f, 0x80000000u},          // saturates at the lowest signed word
		{1, Attr::ATTR_SET, 5e9f, 0xFFFFFFFFu},            // saturates at the top
		{1, Attr::ATTR_SET, std::nanf(""), 0},
		{1, Attr::ATTR_SET, 3221225472.0f, 0xC0000000u},   // hide and flip y survive
		{0xA0000005u, Attr::ATTR_SET, (float)0xA0000005u, 0xA0000005u},  // read back and written: unchanged
		{0x20000003u, Attr::ATTR_ADD, 1.0f, 0x20000004u},  // added exactly, flips kept
		{3, Attr::ATTR_ADD, -5.0f, 0xFFFFFFFEu},
		{3, Attr::ATTR_ADD, 0.5f, 3},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << "start 0x" << c.mStart << " op " << c.mOp << " value " << c.mValue);
		prop->SetIndex(c.mStart);
		Attr record;
		record.SetValue<float>(c.mValue);
		EXPECT_TRUE(prop->AccessAttribute(attr, record, c.mOp));
		EXPECT_EQ(prop->GetIndex(), c.mExpected);
	}

	// A record of another type changes nothing.
	prop->SetIndex(9);
	Attr wrongType;
	wrongType.SetValue<uint32_t>(4);
	prop->AccessAttribute(attr, wrongType, Attr::ATTR_SET);
	EXPECT_EQ(prop->GetIndex(), 9u);
}

TEST_F(PropTest, OnlyTheTransformFloatsArePlain) {
	// Ease drivers add to a plain float directly, past AccessAttribute: the prop's own
	// attributes and the colour (clamped at each operation) must take the general path.
	KOVAProp* prop = MakeProp(MakeBox(0, 0, 1, 1));
	EXPECT_EQ(prop->FindPlainFloatAttr(KOVATransform::AttrID(KOVATransform::ATTR_Y_LOC)), &prop->GetLoc().mY);
	EXPECT_EQ(prop->FindPlainFloatAttr(KOVATransform::AttrID(KOVATransform::ATTR_Z_SCL)), &prop->GetScl().mZ);
	for (uint32_t id : {KOVAProp::AttrID(KOVAProp::ATTR_INDEX), KOVAProp::AttrID(KOVAProp::ATTR_LOCAL_VISIBLE),
	                    KOVAColor::AttrID(KOVAColor::ATTR_R_COL), KOVAColor::AttrID(KOVAColor::ATTR_A_COL)}) {
		EXPECT_EQ(prop->FindPlainFloatAttr(id), nullptr) << std::hex << id;
	}
}

// The shader attribute used to swap the held shader without moving the dependency, so
// animating the shader no longer updated the prop.
TEST_F(PropTest, ShaderAttributeMovesTheDependency) {
	CountingProp* prop = Hold(new CountingProp());
	FakeShader* first = Hold(new FakeShader());
	FakeShader* second = Hold(new FakeShader());
	uint32_t attr = KOVAProp::AttrID(KOVAProp::ATTR_SHADER);

	Attr record;
	record.SetValue<KOVAGfxState*>(first);
	EXPECT_TRUE(prop->AccessAttribute(attr, record, Attr::ATTR_SET));
	EXPECT_EQ(prop->GetShader(), first);
	Update();
	EXPECT_EQ(first->StrongCount(), 2u) << "held by the prop";

	int before = prop->mMeasured;
	first->RequestUpdate();
	Update();
	EXPECT_EQ(prop->mMeasured, before + 1) << "a change of the shader updates the prop";

	record.SetValue<KOVAGfxState*>(second);
	prop->AccessAttribute(attr, record, Attr::ATTR_SET);
	Update();
	EXPECT_EQ(first->StrongCount(), 1u);
	before = prop->mMeasured;
	first->RequestUpdate();
	Update();
	EXPECT_EQ(prop->mMeasured, before) << "the old shader no longer reaches the prop";
	second->RequestUpdate();
	Update();
	EXPECT_EQ(prop->mMeasured, before + 1);

	Attr got;
	ASSERT_TRUE(prop->GetAttribute(attr, got));
	EXPECT_EQ(got.GetValue<KOVAGfxState*>(nullptr), second);

	// A graphics state that is no node cannot be a shader.
	KOVAGfxState* plainState = Hold(new KOVAGfxState());
	prop->SetShader(plainState);
	EXPECT_EQ(prop->GetShader(), nullptr);
}

// Every move refiles the prop: queries find it where it is and not where it was, within
// one cell, across cells and across levels, and its world bounds are the bound of its
// moved corners whatever the rotation and scale.
TEST_F(PropTest, MovedPropsAreFoundWhereTheyAreWithExactBounds) {
	KOVAPartition* partition = MakePartition({32.0f, 128.0f});
	KOVAProp* prop = MakeProp(MakeBox(-4, -4, 4, 4), partition);
	struct Move {
		const char* mName;
		float mX, mY, mRot, mScale;
		int mLevel;  // -1: oversize
	};
	const Move moves[] = {
		{"start", 10, 10, 0, 1, 0},
		{"within the cell", 12, 11, 0, 1, 0},
		{"to the next cell", 50, 10, 0, 1, 0},
		{"across the wrap", -70, -90, 0, 1, 0},
		{"grown to the big level", -70, -90, 0, 6, 1},
		{"grown past every level", 300, 20, 0, 20, -1},
		{"turned and shrunk back", 5, 200, 30, 1.5f, 0},
		{"mirrored", -20, 7, 135, -2, 0},
	};
	KOVAPartitionResultList results;
	auto finds = [&](float x, float y) {
		bool point = partition->QueryPoint(results, nullptr, USMetaVec3D<float>(x, y, 0), 0) == 1;
		bool box = partition->QueryBox(results, nullptr, MakeBox(x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f), 0) == 1;
		EXPECT_EQ(point, box) << "at " << x << ", " << y;
		return point && box;
	};
	const Move* last = nullptr;
	for (const Move& m : moves) {
		SCOPED_TRACE(m.mName);
		prop->SetLoc(m.mX, m.mY, 0);
		prop->SetRot(0, 0, m.mRot);
		prop->SetScl(m.mScale, m.mScale, 1);
		Update();

		USBox want;
		const USMetaAffine3D<float>& mtx = prop->ModelToWorldMatrix();
		for (int i = 0; i < 8; ++i) {
			USMetaVec3D<float> c(i & 1 ? 4.0f : -4.0f, i & 2 ? 4.0f : -4.0f, 0.0f);
			mtx.Transform(c);
			if (i == 0) want.Init(c); else want.GrowToPoint(c);
		}
		const USBox& got = prop->GetWorldBounds();
		EXPECT_NEAR(got.mMin.mX, want.mMin.mX, 1e-3f);
		EXPECT_NEAR(got.mMin.mY, want.mMin.mY, 1e-3f);
		EXPECT_NEAR(got.mMax.mX, want.mMax.mX, 1e-3f);
		EXPECT_NEAR(got.mMax.mY, want.mMax.mY, 1e-3f);

		if (m.mLevel < 0) {
			EXPECT_EQ(prop->GetCell(), &partition->GetOversizeList());
		} else {
			EXPECT_EQ(prop->GetLevel(), &partition->GetLevel((uint32_t)m.mLevel));
		}
		EXPECT_TRUE(finds(m.mX, m.mY));
		if (last && std::max(std::fabs(last->mX - m.mX), std::fabs(last->mY - m.mY)) > 6.0f * std::fabs(m.mScale)) {
			EXPECT_FALSE(finds(last->mX, last->mY)) << "still found where it was";
		}
		last = &m;
	}
}

// The bounds cache keeps one local box for the deck item and the world box's parts: every
// step must give the bits a fresh TransformBy of the right local box gives, whatever the
// step before left kept. A turn about x by a thousandth of a degree keeps the five linear
// entries the matrix had (its cosine rounds to 1) and adds tiny ones where it had zeros.
TEST_F(PropTest, WorldBoundsFollowEveryChangeOfWhatTheyAreMadeFrom) {
	KOVAPartition* partition = MakePartition({32.0f});
	const USBox item = MakeBox(-4, -3, 5, 6);
	const USBox other = MakeBox(-1, -2, 2, 1);
	KOVAGfxQuad2D* deck = Hold(new KOVAGfxQuad2D());
	KOVAQuadBrush brush = deck->GetQuad();
	USMetaRect<float> rect;
	rect.Init(-4.0f, -3.0f, 5.0f, 6.0f);
	brush.SetVertexRect(rect);
	deck->SetQuad(brush);
	KOVAProp* prop = Hold(new KOVAProp());
	prop->SetDeck(deck);
	partition->AddProp(*prop);
	struct Step {
		const char* mName;
		float mRotX, mSclY, mSclZ;
		bool mOverride;
	};
	const Step steps[] = {
		{"flipped in y and z", 0, -1, -1, false},
		{"moved", 0, -1, -1, false},
		{"tilted a hair about x", 0.001f, -1, -1, false},
		{"untilted", 0, -1, -1, false},
		{"bounds set", 0, -1, -1, true},
		{"bounds cleared", 0, -1, -1, false},
		{"bounds set and tilted", 0.001f, 1, 1, true},
		{"bounds cleared, flipped", 0, -1, -1, false},
	};
	float x = 3.0f;
	for (const Step& s : steps) {
		SCOPED_TRACE(s.mName);
		x += 1.0f;
		prop->SetLoc(x, 2.0f, 0.0f);
		prop->SetRot(s.mRotX, 0.0f, 30.0f);
		prop->SetScl(1.0f, s.mSclY, s.mSclZ);
		prop->SetBoundsOverride(s.mOverride ? &other : nullptr);
		Update();
		USBox want = s.mOverride ? other : item;
		want.TransformBy(prop->ModelToWorldMatrix());
		want.Bless();
		const USBox& got = prop->GetWorldBounds();
		const float* g = &got.mMin.mX;
		const float* w = &want.mMin.mX;
		for (int i = 0; i < 6; ++i) EXPECT_EQ(std::memcmp(g + i, w + i, sizeof(float)), 0) << "corner value " << i << ": " << g[i] << " != " << w[i];
	}
}
