// DeckKindsTest.cpp: the decks that measure rather than draw (bounds decks, surface decks),
// bounds decks standing in for another deck's item bounds, and the limits on reserves.
#include "SceneRig.h"
#include <scene/decks/KOVABoundsDeck.h>
#include <scene/decks/KOVAGfxQuad2D.h>
#include <scene/decks/KOVASurfaceDeck2D.h>

namespace {

void ExpectBox(const USBox& box, float x0, float y0, float x1, float y1) {
	EXPECT_FLOAT_EQ(box.mMin.mX, x0);
	EXPECT_FLOAT_EQ(box.mMin.mY, y0);
	EXPECT_FLOAT_EQ(box.mMax.mX, x1);
	EXPECT_FLOAT_EQ(box.mMax.mY, y1);
}

} // namespace

TEST(BoundsDeckTest, BoxesPerItemAndTheZeroBoxWhileATableIsEmpty) {
	SceneRig rig;
	rig.Exec("bd = KOVABoundsDeck.new()");
	KOVABoundsDeck* deck = SceneRig::Global<KOVABoundsDeck>("bd");
	ASSERT_NE(deck, nullptr);
	EXPECT_EQ(deck->GetContentMask(), 0xFFFFFFFFu);
	ExpectBox(deck->ComputeItemBounds(1), 0, 0, 0, 0);
	ExpectBox(deck->ComputeDeckBounds(), 0, 0, 0, 0);
	rig.Exec("bd:reserveBounds(2)");
	ExpectBox(deck->ComputeItemBounds(1), 0, 0, 0, 0);  // no indices yet

	rig.Exec("bd:reserveIndices(4)");
	// Item 3: entry 2, box 2 mod 2 = 0; every box starts as the unit cube.
	ExpectBox(deck->ComputeItemBounds(3), -0.5f, -0.5f, 0.5f, 0.5f);
	EXPECT_FLOAT_EQ(deck->ComputeItemBounds(3).mMin.mZ, -0.5f);
	rig.Exec("bd:setBounds(1, 1, 1, 1, -1, -1, -1) bd:setBounds(2, 0, 0, 0, 4, 2, 0) bd:setBounds(3, 9, 9, 9, 9, 9, 9)");
	ExpectBox(deck->ComputeItemBounds(1), -1, -1, 1, 1);
	ExpectBox(deck->ComputeItemBounds(2), 0, 0, 4, 2);
	ExpectBox(deck->ComputeDeckBounds(), -1, -1, 4, 2);
	rig.Exec("bd:setIndex(2, 1) bd:setIndex(9, 2)");
	ExpectBox(deck->ComputeItemBounds(2), -1, -1, 1, 1);

	// As another deck's bounds deck: the item's box there, flips applied; the drawing deck's
	// own whole-deck bounds stay its own.
	rig.Exec("quad = KOVAGfxQuad2D.new() quad:setBoundsDeck(bd) bd:setIndex(2, 2)");
	KOVAGfxQuad2D* quad = SceneRig::Global<KOVAGfxQuad2D>("quad");
	EXPECT_EQ(quad->GetBoundsDeck(), deck);
	ExpectBox(quad->RemappedItemBounds(0x20000002, nullptr), -4, 0, 0, 2);
	ExpectBox(quad->GetCachedDeckBounds(), -0.5f, -0.5f, 0.5f, 0.5f);
	rig.Exec("quad:setBoundsDeck(KOVAGfxQuad2D.new())");
	EXPECT_EQ(quad->GetBoundsDeck(), nullptr) << "only a bounds deck is taken";
	rig.Exec("quad:setBoundsDeck(bd) quad:setBoundsDeck(nil)");
	EXPECT_EQ(quad->GetBoundsDeck(), nullptr);

	rig.Exec("bd:reserveIndices(0)");
	ExpectBox(deck->ComputeItemBounds(2), 0, 0, 0, 0);
}

TEST(SurfaceDeckTest, ListsMeasureTheirEdges) {
	SceneRig rig;
	rig.Exec("sd = KOVASurfaceDeck2D.new()");
	KOVASurfaceDeck2D* deck = SceneRig::Global<KOVASurfaceDeck2D>("sd");
	ASSERT_NE(deck, nullptr);
	EXPECT_EQ(deck->GetContentMask(), 6u);
	ExpectBox(deck->GetCachedDeckBounds(), 0, 0, 0, 0);

	rig.Exec("sd:reserveSurfaceLists(2) sd:reserveSurfaces(2, 3)\n"
	         "sd:setSurface(2, 1, 0, 0, 10, 0) sd:setSurface(2, 2, 10, 0, 10, 5)");
	ExpectBox(deck->ComputeItemBounds(2), 0, 0, 10, 5);
	ExpectBox(deck->ComputeItemBounds(3), 0, 0, 0, 0);
	rig.Exec("sd:setSurface(2, 1, 20, 20, 30, 20)");
	ExpectBox(deck->ComputeItemBounds(2), 20, 20, 30, 20);
	// Deck bounds hold the origin (and are mirrored when cached).
	ExpectBox(deck->ComputeDeckBounds(), 0, 0, 30, 20);
	ExpectBox(deck->GetCachedDeckBounds(), -30, -20, 30, 20);
	rig.Exec("sd:setSurface(2, 9, 1, 1, 2, 2) sd:setSurface(5, 1, 1, 1, 2, 2) sd:reserveSurfaces(7, 1)");
	ExpectBox(deck->ComputeItemBounds(2), 20, 20, 30, 20);
	EXPECT_EQ(deck->GetList(1)->mEdges.Size(), 3u);
}

TEST(DeckReserveTest, ReservesBeyondTheLimitAreRefused) {
	SceneRig rig;
	const char* reserves[] = {
		"KOVAGfxQuadDeck2D.new():reserve(%s)",
		"KOVAGfxQuadListDeck2D.new():reservePairs(%s)",
		"KOVAGfxQuadListExDeck2D.new():reserveShaders(%s)",
		"KOVAGridDeck2D.new():reserveBrushes(%s)",
		"KOVAStretchPatch2D.new():reserveRows(%s)",
		"KOVASurfaceDeck2D.new():reserveSurfaceLists(%s)",
		"KOVABoundsDeck.new():reserveIndices(%s)",
		"KOVAIndexBuffer.new():reserve(%s)",
		// From reserves that were refused without a word.
		"KOVADeckRemapper.new():reserve(%s)",
		"KOVATextBox.new():reserveCurves(%s)",
	};
	for (const char* reserve : reserves) {
		for (const char* count : {"-1", "2 ^ 31", "0 / 0"}) {
			char chunk[128];
			snprintf(chunk, sizeof(chunk), reserve, count);
			SCOPED_TRACE(chunk);
			std::string out = SceneRig::RunCapture(chunk);
			EXPECT_NE(out.find("refused"), std::string::npos) << out;
		}
	}
}
