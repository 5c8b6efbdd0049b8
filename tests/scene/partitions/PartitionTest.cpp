// PartitionTest.cpp: the four queries against a brute-force walk over every prop (random
// props, levels, planes and queries), the neighbour cell of a point query, one result per
// visible tile for expanded gridded props, and queries nested inside another's walk.
#include "PropRig.h"
#include <scene/decks/KOVAGfxQuad2D.h>
#include <scene/grids/KOVAGrid.h>
#include <scene/partitions/KOVAPartitionResultList.h>
#include <scene/partitions/KOVAPartitionResultMgr.h>
#include <core/math/USGeomTest.h>
#include <core/math/USViewVolume.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// Sorting by address makes two lists comparable without regard to the order in which a query found
// the props. Duplicates are kept, so a prop reported twice still shows up as a mismatch.
std::vector<KOVAProp*> PropsOf(const KOVAPartitionResultList& results) {
	std::vector<KOVAProp*> props;
	for (uint32_t i = 0; i < results.GetCount(); ++i) props.push_back(results.GetResult(i).mProp);
	std::sort(props.begin(), props.end());
	return props;
}

// An orthographic view of the box from (x0, y0, z0) to (x1, y1, z1).
USViewVolume OrthoVolume(float x0, float y0, float z0, float x1, float y1, float z1) {
	// The matrix takes the clip cube, -1 to 1 on each axis, to the box: half the box's size as
	// scale, its centre as translation. With x0 = -120 and x1 = -40 the scale is 40 and the offset
	// -80, so clip x = -1 lands on -120 and 1 on -40.
	USMetaAffine3D<float> clipToWorld;
	clipToWorld.Ident();
	clipToWorld.m[USMetaAffine3D<float>::C0_R0] = (x1 - x0) * 0.5f;
	clipToWorld.m[USMetaAffine3D<float>::C1_R1] = (y1 - y0) * 0.5f;
	clipToWorld.m[USMetaAffine3D<float>::C2_R2] = (z1 - z0) * 0.5f;
	clipToWorld.m[USMetaAffine3D<float>::C3_R0] = (x0 + x1) * 0.5f;
	clipToWorld.m[USMetaAffine3D<float>::C3_R1] = (y0 + y1) * 0.5f;
	clipToWorld.m[USMetaAffine3D<float>::C3_R2] = (z0 + z1) * 0.5f;
	USMetaMatrix4x4<float> mtx;
	mtx.Init(clipToWorld);
	USViewVolume volume;
	volume.Init(mtx);
	return volume;
}

} // namespace

struct PartitionTest : PropRig, testing::Test {};

// Each trial fills one random partition with 60 props and puts 25 rounds of the four queries to
// it, each compared with an oracle that ignores levels and cells. The seed is fixed and all draws
// share one generator, so adding or removing a draw changes every scene and query after it.
TEST_F(PartitionTest, QueriesMatchAWalkOverEveryProp) {
	std::mt19937 rng(20240611);
	auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
	auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
	const float cellSizes[] = {4.0f, 10.0f, 25.0f, 60.0f};

	KOVAGrid* repeating = Hold(new KOVAGrid());
	repeating->InitRectGrid(3, 3, 5.0f, 5.0f, 0.0f, 0.0f);
	repeating->SetRepeat(true, true);

	int compared = 0;
	int hits = 0;
	for (int trial = 0; trial < 30; ++trial) {
		SCOPED_TRACE(testing::Message() << "trial " << trial);
		KOVAPartition* partition = Hold(new KOVAPartition());
		partition->SetPlane((uint32_t)pick(3));
		// From 0 to 3 levels, so some partitions have none at all. Cell sizes are picked
		// independently, so they may repeat and need not grow from level to level.
		uint32_t levels = (uint32_t)pick(4);
		partition->ReserveLevels(levels);
		for (uint32_t i = 0; i < levels; ++i) {
			uint32_t columns = (uint32_t)pick(7);  // 0 now and then: a level without cells
			partition->SetLevel(i, cellSizes[pick(4)], columns, columns ? (uint32_t)pick(6) + 1 : 0);
		}

		std::vector<KOVAProp*> props;
		for (int i = 0; i < 60; ++i) {
			KOVAProp* prop = nullptr;
			// One prop in ten is empty, one in ten global, and the rest are boxes.
			int kind = pick(10);
			if (kind == 0) {
				prop = Hold(new KOVAProp());  // empty
			} else if (kind == 1) {
				prop = Hold(new KOVAProp());
				prop->SetGrid(repeating);  // global
			} else {
				float h[3];
				// Half extents: one in five is zero, which gives boxes flat on that axis. The
				// others reach 35, a full size of 70, more than the largest cell size of 60.
				for (float& e : h) e = pick(5) == 0 ? 0.0f : uniform(0.5f, 35.0f);
				// MakeBox takes both x, y corners first and the z range last.
				prop = MakeProp(MakeBox(-h[0], -h[1], h[0], h[1], -h[2], h[2]));
				if (pick(4) == 0) prop->SetDeck(nullptr);  // query mask 0
			}
			prop->SetLoc(uniform(-100, 100), uniform(-100, 100), uniform(-100, 100));
			if (pick(3) == 0) prop->SetRot(0.0f, 0.0f, uniform(0, 360));
			partition->AddProp(*prop);
			props.push_back(prop);
		}
		// The oracle reads each prop's cell and world bounds directly, so this has to follow the
		// last change to a prop and precede the first query.
		Update();

		KOVAPartitionResultList results;
		// Mask 0 turns the mask test off, so props without a deck are expected only then. Props in
		// the empty list are never expected; for those in the global list the flag lets each test
		// decide whether geometry matters.
		auto oracle = [&](uint32_t mask, auto test) {
			std::vector<KOVAProp*> expected;
			for (KOVAProp* prop : props) {
				if (mask && !(mask & prop->GetQueryMask())) continue;
				if (prop->GetCell() == &partition->GetEmptyList()) continue;
				if (test(prop, prop->GetCell() == &partition->GetGlobalList())) expected.push_back(prop);
			}
			std::sort(expected.begin(), expected.end());
			return expected;
		};
		// Reads the shared results list, so it must run straight after the query it checks. It
		// expects that query's props alone, which means a query has to replace what the list held
		// before.
		auto check = [&](const std::vector<KOVAProp*>& expected, const char* what) {
			std::vector<KOVAProp*> got = PropsOf(results);
			EXPECT_EQ(got, expected) << what;
			EXPECT_EQ(std::set<KOVAProp*>(got.begin(), got.end()).size(), got.size()) << what << ": a prop found twice";
			++compared;
			hits += (int)got.size();
		};

		for (int q = 0; q < 25; ++q) {
			uint32_t mask = pick(3) == 0 ? 0u : 0xFFFFFFFFu;

			// A point, half the time inside some prop's world bounds.
			USMetaVec3D<float> point(uniform(-120, 120), uniform(-120, 120), uniform(-120, 120));
			if (pick(2) == 0) {
				const USBox& b = props[pick((int)props.size())]->GetWorldBounds();
				point.Init(uniform(b.mMin.mX, b.mMax.mX), uniform(b.mMin.mY, b.mMax.mY), uniform(b.mMin.mZ, b.mMax.mZ));
			}
			partition->QueryPoint(results, nullptr, point, mask);
			// World bounds alone are not enough: a turned box fills only part of them, so the
			// prop's own test must agree. The copy keeps the point unchanged for the next prop.
			check(oracle(mask,
			             [&](KOVAProp* prop, bool global) {
				             if (global) return true;
				             USMetaVec3D<float> local = point;
				             return prop->GetWorldBounds().ContainsPoint(point) && prop->ContainsPoint(local, 0.0f);
			             }),
			      "point");

			USBox box = MakeBox(uniform(-120, 120), uniform(-120, 120), uniform(-120, 120), uniform(-120, 120),
			                    uniform(-120, 120), uniform(-120, 120));
			partition->QueryBox(results, nullptr, box, mask);
			// The corners are drawn independently and may come in either order. The query gets the
			// box before this call, the oracle's overlap test after it.
			box.Bless();
			check(oracle(mask, [&](KOVAProp* prop, bool global) { return global || prop->GetWorldBounds().Overlaps(box); }),
			      "box");

			USMetaVec3D<float> origin(uniform(-150, 150), uniform(-150, 150), uniform(-150, 150));
			USMetaVec3D<float> direction(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
			direction.Norm();
			partition->QueryRay(results, nullptr, origin, direction, mask);
			// Unlike the other three tests, this one ignores the global flag: a global prop is
			// expected only if the ray hits its world bounds.
			check(oracle(mask,
			             [&](KOVAProp* prop, bool) {
				             float d;
				             return USGeomTest::RayBoxHit(prop->GetWorldBounds(), origin, direction, d) == USGeomTest::HIT;
			             }),
			      "ray");

			float x0 = uniform(-120, 80), y0 = uniform(-120, 80);
			// The view is at least 1 wide and high, so it never collapses. Box props lie within
			// 135 of z = 0 (100 of location, 35 of half depth), so the range of 200 either way
			// leaves x and y to decide.
			USViewVolume volume = OrthoVolume(x0, y0, -200.0f, x0 + uniform(1, 80), y0 + uniform(1, 80), 200.0f);
			partition->QueryViewVolume(results, nullptr, volume, mask);
			check(oracle(mask, [&](KOVAProp* prop, bool global) { return global || !volume.Cull(prop->GetWorldBounds()); }),
			      "view volume");
		}

		// The ignored prop is left out.
		KOVAProp* ignored = props[2];
		partition->QueryBox(results, ignored, MakeBox(-1000, -1000, 1000, 1000, -1000, 1000), 0);
		std::vector<KOVAProp*> got = PropsOf(results);
		EXPECT_EQ(std::count(got.begin(), got.end(), ignored), 0);
	}
	// Two empty lists would also compare equal. With 30 x 25 x 4 = 3000 comparisons, this demands
	// more than one prop found per query on average.
	EXPECT_GT(hits, compared) << "the random queries should find props";
}

TEST_F(PartitionTest, PointQueryReachesTheCellNextToTheCentre) {
	KOVAPartition* partition = MakePartition({32.0f, 64.0f});
	// A size of 40 is too big for the 32 cells, so the prop belongs in the 64 level, which the
	// assertion below confirms. The centre at x = 60 and the point at x = 75 fall on either side
	// of the cell border at 64.
	KOVAProp* prop = MakeProp(MakeBox(40, -10, 80, 10), partition);  // size 40, centre (60, 0)
	Update();
	ASSERT_EQ(prop->GetLevel(), &partition->GetLevel(1));
	KOVAPartitionResultList results;
	EXPECT_EQ(partition->QueryPoint(results, nullptr, USMetaVec3D<float>(75, 5, 0), 0xFFFFFFFF), 1u)
		<< "(75, 5) lies in the cell east of the centre's";
	// Just past the prop's right edge at 80: looking into neighbouring cells must not loosen the
	// bounds test.
	EXPECT_EQ(partition->QueryPoint(results, nullptr, USMetaVec3D<float>(81, 5, 0), 0xFFFFFFFF), 0u);
}

TEST_F(PartitionTest, ExpandedGridGivesOneResultPerVisibleTile) {
	// The device's view volume starts as the clip cube: x and y from -1 to 1.
	KOVAGrid* grid = Hold(new KOVAGrid());
	grid->InitRectGrid(4, 4, 0.5f, 0.5f, 0.0f, 0.0f);
	grid->SetTile(0, 0, 1);
	// Centred at 2.5 x 0.5 = 1.25, outside the view, but its item reaches back to 0.75 and so is
	// visible.
	grid->SetTile(2, 2, 3);
	grid->SetTile(0, 2, KOVADeck::HIDE | 1);  // reads below 1: no result
	grid->SetTile(3, 3, 2);                   // beyond the view
	KOVAGfxQuad2D* deck = Hold(new KOVAGfxQuad2D());
	KOVAPartition* partition = MakePartition({});
	KOVAProp* prop = Hold(new KOVAProp());
	prop->SetGrid(grid);
	prop->SetDeck(deck);
	prop->SetPriority(7);
	partition->AddProp(*prop);
	Update();

	KOVAPartitionResultList results;
	// Covers the whole grid, so it is the device's view, not this box, that leaves out tile (3,
	// 3).
	USBox everything = MakeBox(-10, -10, 10, 10, -10, 10);
	ASSERT_EQ(partition->QueryBox(results, nullptr, everything, 0), 1u);
	EXPECT_EQ(results.GetResult(0).mSubItem, -1);

	prop->SetExpandForSort(true);
	ASSERT_EQ(partition->QueryBox(results, nullptr, everything, 0), 2u);
	const KOVAPartitionResult& first = results.GetResult(0);
	const KOVAPartitionResult& second = results.GetResult(1);
	EXPECT_EQ(first.mSubItem, 0);
	// A sub-item is the tile's column plus the grid's width times its row, here 10.
	EXPECT_EQ(second.mSubItem, 2 + 4 * 2);
	EXPECT_EQ(second.mPriority, 7);
	EXPECT_FLOAT_EQ(results.LocOf(second).mX, 1.25f);
	EXPECT_FLOAT_EQ(results.LocOf(second).mY, 1.25f);
	EXPECT_FLOAT_EQ(results.BoundsOf(second).mMin.mX, 0.75f) << "the item's bounds around the tile centre";
	EXPECT_FLOAT_EQ(results.BoundsOf(second).mMax.mY, 1.75f);
}

// A query made while another query's results are still being walked (a layer drawn inside
// a layer, a script called from a walk) used to overwrite the one shared list.
TEST_F(PartitionTest, NestedQueriesLeaveTheOuterResults) {
	KOVAPartition* partition = MakePartition({16.0f});
	KOVAProp* props[4];
	for (int i = 0; i < 4; ++i) props[i] = MakeProp(MakeBox(0, 0, 5, 5), partition);
	props[3]->SetLoc(100, 100, 0);
	Update();

	KOVAPartitionResultMgr& mgr = KOVAPartitionResultMgr::Get();
	{
		KOVAPartitionResultLease outer;
		ASSERT_EQ(partition->QueryBox(outer.List(), nullptr, MakeBox(-1, -1, 200, 200), 0), 4u);
		// Keys are made before the sort that uses them. Descending priority is expected to put the
		// props in reverse order of creation, hence props[3 - i] below.
		outer.List().MakeSortKeys(KOVAPartitionResultList::SORT_PRIORITY_DESCENDING, 0, 0, 0, 0);
		outer.List().SortResults(KOVAPartitionResultList::SORT_PRIORITY_DESCENDING);
		for (uint32_t i = 0; i < 4; ++i) {
			{
				// Ends with the inner block, so the depth returns to 1 before the next pass and
				// does not grow with the loop.
				KOVAPartitionResultLease inner;
				EXPECT_NE(&inner.List(), &outer.List());
				EXPECT_EQ(mgr.GetDepth(), 2u);
				// Only props[3], moved to cover 100 to 105, contains this point; a shared list
				// would shrink from four results to one.
				partition->QueryPoint(inner.List(), nullptr, USMetaVec3D<float>(101, 101, 0), 0);
				EXPECT_EQ(inner.List().GetCount(), 1u);
			}
			EXPECT_EQ(outer.List().GetCount(), 4u);
			EXPECT_EQ(outer.List().GetCursor()[i].mProp, props[3 - i]);
		}
	}
	EXPECT_EQ(mgr.GetDepth(), 0u);
	KOVAPartitionResultLease again;
	EXPECT_EQ(again.List().GetCount(), 0u) << "a borrowed list starts empty";
}
