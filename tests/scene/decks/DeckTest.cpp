// DeckTest.cpp: index-word decoding (flips, hide, bit 28), remapped item bounds, the
// mirrored whole-deck bounds, the remapper's table and attributes, the quad brush, the
// single-quad deck, and texture setters given a source that does not load.
#include "SceneRig.h"
#include <scene/decks/KOVADeckRemapper.h>
#include <scene/decks/KOVAGfxQuad2D.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/textures/KOVATexture.h>
#include <scene/props/KOVAProp.h>
#include <cstring>
#include <vector>

namespace {

// A deck whose item n spans x 0..10 and y 0..n, recording what it is asked to draw.
class RecordingDeck : public KOVADeck {
public:
	struct Draw {
		uint32_t mItem;
		float mXScale;
		float mYScale;
	};
	std::vector<Draw> mDraws;
	int mDeckBoundsComputed = 0;
	float mXMax = 10.0f;

	RecordingDeck() {
		RTTI_BEGIN(RecordingDeck)
			RTTI_EXTEND(KOVADeck)
		RTTI_END
	}
	const char* GetClassName() const override { return "RecordingDeck"; }
	USBox ComputeDeckBounds() override {
		++mDeckBoundsComputed;
		return ComputeItemBounds(3);
	}
	USBox ComputeItemBounds(uint32_t item) override {
		USBox box;
		box.Init(0.0f, (float)item, mXMax, 0.0f, 0.0f, 0.0f);
		return box;
	}
	void RenderItem(KOVAGfxDevice&, uint32_t item, float, float, float, float xScale, float yScale, float) override {
		mDraws.push_back({item, xScale, yScale});
	}
};

void ExpectBox(const USBox& box, float x0, float y0, float x1, float y1) {
	EXPECT_FLOAT_EQ(box.mMin.mX, x0);
	EXPECT_FLOAT_EQ(box.mMin.mY, y0);
	EXPECT_FLOAT_EQ(box.mMax.mX, x1);
	EXPECT_FLOAT_EQ(box.mMax.mY, y1);
}

struct DrawCase {
	uint32_t mIndex;
	bool mDrawn;
	uint32_t mItem;
	float mXScale;
	float mYScale;
	USBox mBounds;  // remapped item bounds
};

USBox Box(float x0, float y0, float x1, float y1) {
	USBox box;
	box.Init(x0, y1, x1, y0, 0.0f, 0.0f);
	return box;
}

void RunDrawCases(RecordingDeck& deck, KOVADeckRemapper* remapper, const std::vector<DrawCase>& cases) {
	KOVAGfxDevice device;  // passed through, never drawn on: the deck only records
	for (const DrawCase& c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << "index 0x" << c.mIndex);
		deck.mDraws.clear();
		deck.RenderIndex(device, c.mIndex, remapper);
		if (!c.mDrawn) {
			EXPECT_TRUE(deck.mDraws.empty());
		} else {
			ASSERT_EQ(deck.mDraws.size(), 1u);
			EXPECT_EQ(deck.mDraws[0].mItem, c.mItem);
			EXPECT_EQ(deck.mDraws[0].mXScale, c.mXScale);
			EXPECT_EQ(deck.mDraws[0].mYScale, c.mYScale);
		}
		ExpectBox(deck.RemappedItemBounds(c.mIndex, remapper), c.mBounds.mMin.mX, c.mBounds.mMin.mY,
		          c.mBounds.mMax.mX, c.mBounds.mMax.mY);
	}
}

} // namespace

TEST(DeckTest, IndexWordsDrawAndMeasureWithFlips) {
	RecordingDeck deck;
	RunDrawCases(deck, nullptr, {
		{0, false, 0, 0, 0, Box(0, 0, 10, 0)},
		{0x80000001, false, 0, 0, 0, Box(0, 0, 10, 1)},  // hidden, but it has bounds
		{1, true, 1, 1, 1, Box(0, 0, 10, 1)},
		{0x20000001, true, 1, -1, 1, Box(-10, 0, 0, 1)},
		{0x40000002, true, 2, 1, -1, Box(0, -2, 10, 0)},
		{0x60000002, true, 2, -1, -1, Box(-10, -2, 0, 0)},
		{0x10000002, true, 2, 1, 1, Box(0, 0, 10, 2)},  // bit 28 is dropped
		{0xE0000002, false, 0, 0, 0, Box(-10, -2, 0, 0)},
	});
	USMetaVec2D<float> inside(-5.0f, 0.5f);
	EXPECT_TRUE(deck.ItemContains(0x20000001, nullptr, inside));
	EXPECT_FALSE(deck.ItemContains(1, nullptr, inside));
	EXPECT_TRUE(deck.ItemContains(1, nullptr, USMetaVec2D<float>(10.0f, 1.0f))) << "edges count";
}

TEST(DeckTest, CachedBoundsAreMirroredAndRecomputedWhenDirty) {
	RecordingDeck deck;
	ExpectBox(deck.GetCachedDeckBounds(), -10, -3, 10, 3);
	deck.mXMax = 4.0f;
	ExpectBox(deck.GetCachedDeckBounds(), -10, -3, 10, 3);
	EXPECT_EQ(deck.mDeckBoundsComputed, 1) << "cached until marked stale";
	deck.SetBoundsDirty();
	ExpectBox(deck.GetCachedDeckBounds(), -4, -3, 4, 3);
	EXPECT_EQ(deck.mDeckBoundsComputed, 2);
}

TEST(DeckTest, BoundsDeckSuppliesItemBounds) {
	SceneRig rig;
	RecordingDeck* deck = new RecordingDeck();
	RecordingDeck* boundsDeck = new RecordingDeck();
	deck->AddRef();
	boundsDeck->mXMax = 2.0f;
	deck->SetBoundsDeck(boundsDeck);
	ExpectBox(deck->RemappedItemBounds(0x20000003, nullptr), -2, 0, 0, 3);
	// The whole-deck bounds are the deck's own.
	ExpectBox(deck->GetCachedDeckBounds(), -10, -3, 10, 3);
	deck->SetBoundsDeck(nullptr);  // releases (and here deletes) the bounds deck
	ExpectBox(deck->RemappedItemBounds(3, nullptr), 0, 0, 10, 3);
	deck->DropRef();
}

TEST(DeckTest, RemapperReplacesItemsAndCombinesFlips) {
	SceneRig rig;
	RecordingDeck deck;
	KOVADeckRemapper* remapper = new KOVADeckRemapper();
	remapper->AddRef();
	rig.mHeld.push_back(remapper);

	remapper->Reserve(4);
	RunDrawCases(deck, remapper, {
		{1, true, 1, 1, 1, Box(0, 0, 10, 1)},
		{4, true, 4, 1, 1, Box(0, 0, 10, 4)},
		{5, true, 5, 1, 1, Box(0, 0, 10, 5)},  // past the table: unchanged
		{0, false, 0, 0, 0, Box(0, 0, 10, 0)},
	});

	remapper->SetRemap(1, 3 | KOVADeck::FLIP_X);
	remapper->SetRemap(3, 2 | KOVADeck::HIDE);
	RunDrawCases(deck, remapper, {
		{2, true, 3, -1, 1, Box(-10, 0, 0, 3)},
		{2 | KOVADeck::FLIP_X, true, 3, 1, 1, Box(0, 0, 10, 3)},  // flips cancel
		{2 | KOVADeck::FLIP_Y, true, 3, -1, -1, Box(-10, -3, 0, 0)},
		{2 | KOVADeck::HIDE, false, 0, 0, 0, Box(-10, 0, 0, 3)},
		{4, false, 0, 0, 0, Box(0, 0, 10, 2)},  // the entry hides
	});

	// The base bounds the range from below; the table is still indexed by the item.
	remapper->Reserve(4);
	remapper->SetRemap(2, 1);
	remapper->SetBase(2);
	RunDrawCases(deck, remapper, {
		{1, true, 1, 1, 1, Box(0, 0, 10, 1)},
		{2, true, 2, 1, 1, Box(0, 0, 10, 2)},
		{3, true, 1, 1, 1, Box(0, 0, 10, 1)},
	});
}

TEST(DeckTest, RemapperEntriesAreFloatAttributesNumberedFromOne) {
	SceneRig rig;
	KOVADeckRemapper* remapper = new KOVADeckRemapper();
	remapper->AddRef();
	rig.mHeld.push_back(remapper);
	remapper->Reserve(3);

	struct Case {
		uint32_t mAttr;
		uint32_t mOp;
		float mValue;
		bool mHandled;
		uint32_t mEntry;  // entry mAttr - 1 afterwards
	};
	const Case cases[] = {
		{2, KOVAAttrRecord::ATTR_SET, 3.7f, true, 3},
		{2, KOVAAttrRecord::ATTR_ADD, 1.5f, true, 4},
		{2, KOVAAttrRecord::ATTR_ADD, -10.0f, true, 0},  // negative results store 0
		{3, KOVAAttrRecord::ATTR_SET, 1e20f, true, 0xFFFFFFFFu},
		{0, KOVAAttrRecord::ATTR_SET, 1.0f, false, 0},
		{4, KOVAAttrRecord::ATTR_SET, 1.0f, false, 0},
		{KOVANode::PackAttrID<KOVADeckRemapper>(1), KOVAAttrRecord::ATTR_SET, 1.0f, false, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "attribute " << c.mAttr);
		KOVAAttrRecord attr;
		attr.SetValue<float>(c.mValue);
		ASSERT_EQ(remapper->AccessAttribute(c.mAttr, attr, c.mOp), c.mHandled);
		if (!c.mHandled) continue;
		EXPECT_EQ(attr.mFlags, KOVAAttrRecord::ATTR_READ_WRITE);
		EXPECT_EQ(remapper->Remap(c.mAttr), c.mEntry);
	}
	KOVAAttrRecord get;
	ASSERT_TRUE(remapper->GetAttribute(1, get));
	EXPECT_EQ(get.GetValue<float>(-1.0f), 1.0f);

	remapper->SetBase(1);
	EXPECT_FALSE(remapper->HasAttribute(1)) << "entries below the base are no attributes";
}

TEST(QuadBrushTest, RectanglesBecomeCornersInBrushOrder) {
	struct Case {
		float mRect[4];  // as read: x0, y0, x1, y1
		float mCorners[8];
	};
	const Case cases[] = {
		{{-2, -1, 2, 1}, {-2, 1, 2, 1, 2, -1, -2, -1}},
		{{0, 1, 1, 0}, {0, 0, 1, 0, 1, 1, 0, 1}},  // the default UVs
		{{0, 0, 1, 1}, {0, 1, 1, 1, 1, 0, 0, 0}},
	};
	for (const Case& c : cases) {
		USMetaRect<float> rect;
		rect.Init(c.mRect[0], c.mRect[1], c.mRect[2], c.mRect[3]);
		KOVAQuadBrush brush;
		brush.SetVertexRect(rect);
		brush.SetUVRect(rect);
		for (int i = 0; i < 4; ++i) {
			EXPECT_EQ(brush.mVtx.mV[i].mX, c.mCorners[i * 2]) << i;
			EXPECT_EQ(brush.mVtx.mV[i].mY, c.mCorners[i * 2 + 1]) << i;
			EXPECT_EQ(brush.mUV.mV[i].mX, c.mCorners[i * 2]) << i;
			EXPECT_EQ(brush.mUV.mV[i].mY, c.mCorners[i * 2 + 1]) << i;
		}
	}

	// Transforms use the 2D part of the affine: a quarter turn, then a move by (10, 0).
	KOVAQuadBrush brush;
	USMetaRect<float> rect;
	rect.Init(0, 0, 2, 1);
	brush.SetVertexRect(rect);
	USMetaAffine3D<float> mtx;
	mtx.ScRoTr(1, 1, 1, 0, 0, 1.5707963f, 10, 0, 5);
	brush.TransformVerts(mtx);
	EXPECT_NEAR(brush.mVtx.mV[0].mX, 9.0f, 1e-5);  // (0, 1) -> (-1, 0) + (10, 0)
	EXPECT_NEAR(brush.mVtx.mV[0].mY, 0.0f, 1e-5);
	EXPECT_NEAR(brush.mVtx.mV[2].mX, 10.0f, 1e-5);  // (2, 0) -> (0, 2) + (10, 0)
	EXPECT_NEAR(brush.mVtx.mV[2].mY, 2.0f, 1e-5);
	USMetaRect<float> bounds = brush.GetVtxBounds();
	EXPECT_NEAR(bounds.mXMin, 9.0f, 1e-5);
	EXPECT_NEAR(bounds.mXMax, 10.0f, 1e-5);
	EXPECT_NEAR(bounds.mYMin, 0.0f, 1e-5);
	EXPECT_NEAR(bounds.mYMax, 2.0f, 1e-5);
}

TEST(GfxQuad2DTest, LuaMethodsSetCornersAndBounds) {
	SceneRig rig;
	rig.Exec("quad = KOVAGfxQuad2D.new()");
	KOVAGfxQuad2D* quad = SceneRig::Global<KOVAGfxQuad2D>("quad");
	ASSERT_NE(quad, nullptr);
	EXPECT_EQ(quad->GetContentMask(), 1u);
	ExpectBox(quad->ComputeItemBounds(1000), -0.5f, -0.5f, 0.5f, 0.5f);
	USBox cached = quad->GetCachedDeckBounds();
	ExpectBox(cached, -0.5f, -0.5f, 0.5f, 0.5f);
	EXPECT_EQ(cached.mMin.mZ, 0.0f);
	EXPECT_EQ(cached.mMax.mZ, 0.0f);
	EXPECT_EQ(SceneRig::Number("KOVAGfxQuad2D.FILTER_POINT"), 9728);
	EXPECT_EQ(SceneRig::Number("KOVAGfxQuad2D.FILTER_BILERP"), 9729);

	rig.Exec("quad:setUVRect(0, 0, 1, 1)");
	EXPECT_EQ(quad->GetQuad().mUV.mV[0].mY, 1.0f);
	rig.Exec("quad:setRect(-2, -1, 2, 1)");
	ExpectBox(quad->GetCachedDeckBounds(), -2, -1, 2, 1);

	// Offset quads: the cached bounds stay symmetric about the origin.
	rig.Exec("quad:setQuad(1, 3, 4, 3, 4, 2, 1, 2)");
	EXPECT_EQ(quad->GetQuad().mVtx.mV[1].mX, 4.0f);
	ExpectBox(quad->ComputeItemBounds(1), 1, 2, 4, 3);
	ExpectBox(quad->GetCachedDeckBounds(), -4, -3, 4, 3);

	// transform bakes the transform as it is now (brought up to date first).
	rig.Exec("quad:setRect(-1, -1, 1, 1) t = KOVATransform.new() t:setLoc(5, 0) t:setScl(2, 1) quad:transform(t)"
	         " t:setLoc(100, 100)");
	ExpectBox(quad->ComputeItemBounds(1), 3, -1, 7, 1);
	rig.Exec("quad:transformUV(t)");
	EXPECT_EQ(quad->GetQuad().mUV.mV[0].mX, 100.0f) << "UVs (0, 1) through scale 2, 1 and move (100, 100)";
	EXPECT_EQ(quad->GetQuad().mUV.mV[0].mY, 101.0f);

	// Failed type strings and wrong classes change nothing.
	rig.Exec("quad:setRect(1, 2) quad:transform(KOVADataBuffer.new()) quad:setUVQuad(1, 2, 3)");
	ExpectBox(quad->ComputeItemBounds(1), 3, -1, 7, 1);
	EXPECT_EQ(quad->GetQuad().mUV.mV[0].mX, 100.0f);
}

TEST(GfxQuad2DTest, ItemBoundsFollowEveryCornerChange) {
	// The quad keeps its last measurement: each way of moving a corner, made after a
	// measurement, must show in the next one with the bits of a fresh measurement.
	SceneRig rig;
	rig.Exec("quad = KOVAGfxQuad2D.new() t = KOVATransform.new() t:setLoc(-0.0, 3) t:setRot(0, 0, 90) t:forceUpdate()");
	KOVAGfxQuad2D* quad = SceneRig::Global<KOVAGfxQuad2D>("quad");
	ASSERT_NE(quad, nullptr);
	const char* changes[] = {
		"quad:setRect(-2, -1, 2, 1)",
		"quad:setRect(-2, -1, 2, 1.5)",
		"quad:setRect(0, -0.0, -0.0, 0)",
		"quad:setQuad(1, 3, 4, 3, 4, 2, 1, 2)",
		"quad:setQuad(1, 3, 4, 3, 4, 2, 1, 1e30)",
		"quad:setQuad(1, 3, 4, 3, 4, 2, 1, 0/0)",
		"quad:setRect(-1, -1, 1, 1)",
		"quad:transform(t)",
		"quad:transform(t)",
	};
	for (const char* change : changes) {
		SCOPED_TRACE(change);
		quad->ComputeItemBounds(1);
		rig.Exec(change);
		USMetaRect<float> rect = quad->GetQuad().GetVtxBounds();
		USBox fresh;
		fresh.Init(rect.mXMin, rect.mYMax, rect.mXMax, rect.mYMin, 0.0f, 0.0f);
		USBox measured = quad->ComputeItemBounds(7);
		EXPECT_EQ(memcmp(&measured, &fresh, sizeof(USBox)), 0);
	}
	// Replacing the whole brush natively counts as well.
	quad->ComputeItemBounds(1);
	KOVAQuadBrush brush = quad->GetQuad();
	USMetaRect<float> rect;
	rect.Init(-8, -8, 8, 8);
	brush.SetVertexRect(rect);
	quad->SetQuad(brush);
	ExpectBox(quad->ComputeItemBounds(1), -8, -8, 8, 8);
}

// setTexture with a source that gave no picture once set a 0 x 0 texture in place of the
// one held (and setDefaultTexture made it the default): now the holder keeps its texture.
TEST(DeckTest, TextureSettersKeepTheirTextureWhenALoadFails) {
	SceneRig rig;
	rig.Exec("image = KOVAImage.new() image:init(2, 2) good = KOVATexture.new() good:load(image)\n"
	         "quad = KOVAGfxQuad2D.new() quad:setTexture(good)\n"
	         "prop = KOVAProp.new() prop:setTexture(good) KOVAGfxDevice.setDefaultTexture(good)\n"
	         "junk = KOVADataBuffer.new() junk:setString('no picture')");
	KOVATexture* good = SceneRig::Global<KOVATexture>("good");
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	ASSERT_NE(good, nullptr);
	ASSERT_NE(device, nullptr);
	for (const char* source : {"'no-such-file.png'", "junk", "KOVAImage.new()"}) {
		rig.Exec(std::string("assert(select('#', quad:setTexture(") + source + ")) == 0)\n" +
		         "assert(select('#', prop:setTexture(" + source + ")) == 0)\n" +
		         "assert(select('#', KOVAGfxDevice.setDefaultTexture(" + source + ")) == 0)");
		EXPECT_EQ(SceneRig::Global<KOVAGfxQuad2D>("quad")->GetTexture(), good) << source;
		EXPECT_EQ(SceneRig::Global<KOVAProp>("prop")->GetTexture(), good) << source;
		EXPECT_EQ(device->GetDefaultTexture(), good) << source;
	}
	device->SetDefaultTexture(nullptr);
}
