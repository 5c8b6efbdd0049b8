// ResultListTest.cpp: sort keys of every mode, the radix sort against std::stable_sort
// (more results than 16-bit counters hold included), the isometric order, the top result
// and the growth of the list. Results are told apart by their sub-item.
#include <scene/partitions/KOVAPartitionResultList.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

namespace {

using List = KOVAPartitionResultList;

struct In {
	int32_t mPriority;
	float mX;
	float mY;
	float mZ;
	uint32_t mKey;
};

void Fill(List& list, const std::vector<In>& in) {
	list.Reset();
	USBox box;
	box.mMin.Init(0, 0, 0);
	box.mMax.Init(0, 0, 0);
	for (size_t i = 0; i < in.size(); ++i) {
		list.PushResult(in[i].mKey, nullptr, (int32_t)i, in[i].mPriority, USMetaVec3D<float>(in[i].mX, in[i].mY, in[i].mZ), box);
	}
}

std::vector<int32_t> Order(const List& list) {
	std::vector<int32_t> order;
	for (uint32_t i = 0; i < list.GetCount(); ++i) order.push_back(list.GetCursor()[i].mSubItem);
	return order;
}

USBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
	USBox box;
	box.mMin.Init(x0, y0, z0);
	box.mMax.Init(x1, y1, z1);
	return box;
}

} // namespace

TEST(ResultListTest, EachModeOrdersItsKey) {
	struct Case {
		const char* mName;
		uint32_t mMode;
		std::vector<In> mIn;
		std::vector<int32_t> mOrder;
		float mScales[4] = {0, 0, 0, 0};
	};
	const Case cases[] = {
		{"priority ascending", List::SORT_PRIORITY_ASCENDING, {{5, 0, 0, 0, 0}, {-2, 0, 0, 0, 0}, {7, 0, 0, 0, 0}}, {1, 0, 2}},
		{"priority descending", List::SORT_PRIORITY_DESCENDING, {{5, 0, 0, 0, 0}, {-2, 0, 0, 0, 0}, {7, 0, 0, 0, 0}}, {2, 0, 1}},
		// The lowest priority used to overflow when negated for the descending form.
		{"extreme priorities descending", List::SORT_PRIORITY_DESCENDING,
		 {{INT_MIN, 0, 0, 0, 0}, {INT_MAX, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}, {1, 2, 0}},
		{"x ascending", List::SORT_X_ASCENDING, {{0, 1.5f, 0, 0, 0}, {0, -3, 0, 0, 0}, {0, 0, 0, 0, 0}}, {1, 2, 0}},
		{"x descending", List::SORT_X_DESCENDING, {{0, 1.5f, 0, 0, 0}, {0, -3, 0, 0, 0}, {0, 0, 0, 0, 0}}, {0, 2, 1}},
		{"y ascending", List::SORT_Y_ASCENDING, {{0, 0, 2, 0, 0}, {0, 0, -1, 0, 0}, {0, 0, -0.5f, 0, 0}}, {1, 2, 0}},
		{"z descending", List::SORT_Z_DESCENDING, {{0, 0, 0, -4, 0}, {0, 0, 0, 9, 0}, {0, 0, 0, 1, 0}}, {1, 2, 0}},
		{"vector", List::SORT_VECTOR_ASCENDING, {{10, 1, 0, 0, 0}, {0, 2, 0, 0, 0}, {1, 0, 0, 0, 0}}, {2, 1, 0}, {1, 0, 0, 0.5f}},
		{"vector descending", List::SORT_VECTOR_DESCENDING, {{10, 1, 0, 0, 0}, {0, 2, 0, 0, 0}, {1, 0, 0, 0, 0}}, {0, 1, 2}, {1, 0, 0, 0.5f}},
		// A large priority times a large scale gives infinity (floats), never an overflow.
		{"vector, huge priority", List::SORT_VECTOR_ASCENDING, {{INT_MAX, 0, 0, 0, 0}, {-5, 0, 0, 0, 0}}, {1, 0}, {0, 0, 0, 1e30f}},
		{"gathering key", List::SORT_KEY, {{0, 0, 0, 0, 30}, {0, 0, 0, 0, 10}, {0, 0, 0, 0, 20}}, {1, 2, 0}},
		{"gathering key descending", List::SORT_KEY | List::SORT_DESCENDING,
		 {{0, 0, 0, 0, 30}, {0, 0, 0, 0, 10}, {0, 0, 0, 0, 20}}, {0, 2, 1}},
		{"none: gathering order", List::SORT_NONE, {{3, 3, 0, 0, 9}, {1, 1, 0, 0, 2}, {2, 2, 0, 0, 5}}, {0, 1, 2}},
		{"equal priorities stay in order", List::SORT_PRIORITY_DESCENDING, {{4, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {4, 0, 0, 0, 0}}, {0, 1, 2}},
		{"equal x stay in order", List::SORT_X_ASCENDING, {{0, 2, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 2, 0, 0, 0}, {0, 1, 0, 0, 0}}, {1, 3, 0, 2}},
	};
	List list;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		Fill(list, c.mIn);
		list.MakeSortKeys(c.mMode, c.mScales[0], c.mScales[1], c.mScales[2], c.mScales[3]);
		EXPECT_EQ(list.SortResults(c.mMode), c.mIn.size());
		EXPECT_EQ(Order(list), c.mOrder);
		// "None" leaves the keys from gathering.
		if (c.mMode == List::SORT_NONE) {
			EXPECT_EQ(list.GetCursor()[0].mKey, 9u);
		}
	}
}

TEST(ResultListTest, RadixSortMatchesStableSort) {
	std::mt19937 rng(7);
	struct Dist {
		const char* mName;
		uint32_t mMask;   // bits that vary
		uint32_t mFixed;  // bits every key has
	};
	const Dist dists[] = {
		{"full words", 0xFFFFFFFF, 0},
		{"low byte only", 0xFF, 0x80000000},
		{"high byte only", 0xFF000000, 0x00121212},
		{"few values", 0x00030003, 0},
	};
	// 70,000 results overflow counters of 16 bits, which used to limit the sort.
	const uint32_t counts[] = {2, 3, 100, 1000, 70000};
	List list;
	for (const Dist& d : dists) {
		for (uint32_t n : counts) {
			SCOPED_TRACE(testing::Message() << d.mName << ", " << n << " results");
			std::vector<In> in(n);
			for (In& e : in) e = {0, 0, 0, 0, ((uint32_t)rng() & d.mMask) | d.mFixed};
			Fill(list, in);
			list.SortByKey();
			std::vector<int32_t> expected(n);
			for (uint32_t i = 0; i < n; ++i) expected[i] = (int32_t)i;
			std::stable_sort(expected.begin(), expected.end(),
			                 [&](int32_t a, int32_t b) { return in[a].mKey < in[b].mKey; });
			EXPECT_EQ(Order(list), expected);
		}
	}

	// Keys already in order: no pass runs and the cursor stays on the results.
	Fill(list, {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 8}});
	list.SortByKey();
	EXPECT_EQ(list.GetCursor(), &list.GetResult(0));
}

TEST(ResultListTest, IsometricOrderComparesBoxes) {
	List list;
	auto run = [&](const std::vector<USBox>& boxes) {
		list.Reset();
		for (size_t i = 0; i < boxes.size(); ++i) {
			list.PushResult(99, nullptr, (int32_t)i, 0, USMetaVec3D<float>(0, 0, 0), boxes[i]);
		}
		list.SortResults(List::SORT_ISO);
		return Order(list);
	};
	USBox low = Box(0, 0, 0, 1, 1, 1);
	USBox high = Box(2, 0, 0, 3, 1, 1);  // starts after low ends on x
	EXPECT_EQ(run({low, high}), (std::vector<int32_t>{0, 1}));
	EXPECT_EQ(run({high, low}), (std::vector<int32_t>{1, 0})) << "whatever the gathering order";

	// Mutually overlapping boxes keep their gathering order; keys become the ranks.
	EXPECT_EQ(run({Box(0, 0, 0, 2, 2, 2), Box(1, 1, 1, 3, 3, 3), Box(0.5f, 0.5f, 0.5f, 2.5f, 2.5f, 2.5f)}),
	          (std::vector<int32_t>{0, 1, 2}));
	for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(list.GetCursor()[i].mKey, i);

	// An undecided box follows the decided one it was gathered after: C, then B (overlaps
	// both), then A (precedes C on y).
	USBox c = Box(0, 5, 0, 1, 6, 0);
	USBox b = Box(0, 0, 0, 1, 6, 0);
	USBox a = Box(0, 0, 0, 1, 1, 0);
	EXPECT_EQ(run({c, b, a}), (std::vector<int32_t>{2, 0, 1}));

	// Boxes apart along x come out sorted by x, from any gathering order.
	std::vector<USBox> row;
	for (int i = 0; i < 40; ++i) row.push_back(Box((float)i * 2, 0, 0, (float)i * 2 + 1, 1, 1));
	std::vector<int32_t> perm(40);
	for (int i = 0; i < 40; ++i) perm[i] = i;
	std::shuffle(perm.begin(), perm.end(), std::mt19937(3));
	std::vector<USBox> shuffled;
	for (int i : perm) shuffled.push_back(row[i]);
	std::vector<int32_t> order = run(shuffled);
	for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(perm[order[i]], (int32_t)i);
}

TEST(ResultListTest, TopResultAndGrowth) {
	List list;
	EXPECT_EQ(list.TopProp(), nullptr);
	char tags[3];
	USBox box = Box(0, 0, 0, 0, 0, 0);
	const uint32_t keys[] = {4, 9, 9};
	for (int i = 0; i < 3; ++i) {
		list.PushResult(keys[i], reinterpret_cast<KOVAProp*>(&tags[i]), i, 0, USMetaVec3D<float>(0, 0, 0), box);
	}
	EXPECT_EQ(list.TopProp(), reinterpret_cast<KOVAProp*>(&tags[1])) << "the first of the largest keys";
	EXPECT_EQ(list.GetCapacity(), 512u);

	for (int i = 3; i < 513; ++i) list.PushResult(0, nullptr, i, 0, USMetaVec3D<float>(0, 0, 0), box);
	EXPECT_EQ(list.GetCount(), 513u);
	EXPECT_EQ(list.GetCapacity(), 1024u);
	EXPECT_EQ(list.GetResult(2).mKey, 9u) << "entries kept when growing";
	list.Reset();
	EXPECT_EQ(list.GetCount(), 0u);
	EXPECT_EQ(list.GetCursor(), nullptr);
	EXPECT_EQ(list.GetCapacity(), 1024u);
}
