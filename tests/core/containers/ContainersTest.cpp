// ContainersTest.cpp: lean array, list, stack, pointer set and type ids.
#include <core/containers/USLeanArray.h>
#include <core/containers/USLeanList.h>
#include <core/containers/USLeanStack.h>
#include <core/containers/USPointerSet.h>
#include <core/registry/USTypeID.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>
#include <string>

TEST(USLeanArrayTest, ResizeKeepsPrefixAndDestroysDropped) {
	USLeanArray<std::shared_ptr<int>> a;
	a.Init(4);
	auto tracked = std::make_shared<int>(3);
	for (int i = 0; i < 4; ++i) a[i] = std::make_shared<int>(i);
	a[3] = tracked;
	EXPECT_EQ(tracked.use_count(), 2);
	a.Resize(2);
	EXPECT_EQ(a.Size(), 2u);
	EXPECT_EQ(*a[0], 0);
	EXPECT_EQ(*a[1], 1);
	EXPECT_EQ(tracked.use_count(), 1);  // the dropped element was destroyed
	a.Resize(4);
	EXPECT_EQ(*a[1], 1);
	EXPECT_EQ(a[2], nullptr);
	EXPECT_EQ(a[3], nullptr);
	a.Resize(0);
	EXPECT_EQ(a.Size(), 0u);
	EXPECT_EQ(a.Data(), nullptr);
}

// Regression: a resize whose allocation failed dropped the old contents.
TEST(USLeanArrayTest, FailedResizeKeepsOldContents) {
	USLeanArray<uint64_t> a;
	a.Init(3);
	a[0] = 7;
	a[2] = 9;
	EXPECT_FALSE(a.Resize(0x40000000u));  // 8 GiB: refused
	ASSERT_EQ(a.Size(), 3u);
	EXPECT_EQ(a[0], 7u);
	EXPECT_EQ(a[2], 9u);
	EXPECT_TRUE(a.Resize(5));
	EXPECT_EQ(a[2], 9u);
}

TEST(USLeanArrayTest, CopyIsDeep) {
	USLeanArray<std::string> a;
	a.Init(2);
	a[0] = "x";
	USLeanArray<std::string> b = a;
	b[0] = "y";
	EXPECT_EQ(a[0], "x");
	EXPECT_NE(a.Data(), b.Data());
	a = b;
	EXPECT_EQ(a[0], "y");
}

struct Item {
	USLeanLink<Item*> mLink;
	Item() : mLink(this) {}
};

TEST(USLeanListTest, PushBackMovesBetweenListsAndRemoveChecksOwner) {
	USLeanList<Item*> a, b;
	Item i1, i2;
	a.PushBack(i1.mLink);
	a.PushBack(i2.mLink);
	EXPECT_EQ(a.Count(), 2u);
	b.PushBack(i1.mLink);
	EXPECT_EQ(a.Count(), 1u);
	EXPECT_EQ(b.Count(), 1u);
	EXPECT_EQ(a.Head()->Data(), &i2);
	a.Remove(i1.mLink);  // not a's: nothing
	EXPECT_EQ(b.Count(), 1u);
	EXPECT_EQ(i1.mLink.List(), &b);
	b.Remove(i1.mLink);
	EXPECT_EQ(b.Count(), 0u);
	EXPECT_EQ(b.Head(), nullptr);
	EXPECT_EQ(i1.mLink.List(), nullptr);
}

TEST(USLeanListTest, JoinTakesBothOrSelfOnce) {
	Item items[4];
	USLeanList<Item*> a, b, joined;
	a.PushBack(items[0].mLink);
	a.PushBack(items[1].mLink);
	b.PushBack(items[2].mLink);
	b.PushBack(items[3].mLink);
	joined.Join(a, b);
	EXPECT_EQ(joined.Count(), 4u);
	EXPECT_EQ(a.Count(), 0u);
	EXPECT_EQ(b.Count(), 0u);
	int n = 0;
	for (auto* l = joined.Head(); l; l = l->Next(), ++n) {
		EXPECT_EQ(l->Data(), &items[n]);
		EXPECT_EQ(l->List(), &joined);
	}
	EXPECT_EQ(n, 4);

	USLeanList<Item*> self;
	self.Join(joined, joined);
	EXPECT_EQ(self.Count(), 4u);
	EXPECT_EQ(self.Tail()->Data(), &items[3]);
	EXPECT_EQ(self.Tail()->Next(), nullptr);
}

TEST(USLeanStackTest, GrowsInChunksAndResetKeepsStorage) {
	USLeanStack<int, 8> s;
	EXPECT_EQ(s.Push(1), 0u);
	EXPECT_EQ(s.Capacity(), 8u);
	for (int i = 2; i <= 7; ++i) s.Push(i);
	EXPECT_EQ(s.Capacity(), 8u);
	s.Push(8);  // the eighth push grows it
	EXPECT_EQ(s.Capacity(), 16u);
	EXPECT_EQ(s[7], 8);
	EXPECT_EQ(s[0], 1);
	s.Reset();
	EXPECT_EQ(s.GetTop(), 0u);
	EXPECT_EQ(s.Capacity(), 16u);
}

// Against a plain list kept by hand: removing from the middle moves the last one into the
// gap, and adding twice or removing what is not there changes nothing. Pools of a few items
// and of thousands (the table grows, and removals move entries back along long probe runs),
// their addresses as close as ints and as far apart as cache lines.
TEST(USPointerSetTest, AddRemoveAndWalkOrderMatchAModel) {
	struct Line {
		alignas(64) int mValue;
	};
	struct Case {
		uint32_t mPool;
		bool mLines;
		int mSteps;
	};
	const Case cases[] = {{16, false, 400}, {16, true, 400}, {3000, false, 30000}, {3000, true, 30000}};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.mPool << (c.mLines ? " lines" : " ints"));
		std::vector<int> ints(c.mPool);
		std::vector<Line> lines(c.mPool);
		auto at = [&](uint32_t i) { return c.mLines ? &lines[i].mValue : &ints[i]; };
		USPointerSet<int> set;
		std::vector<int*> model;
		uint32_t state = 7;
		for (int step = 0; step < c.mSteps; ++step) {
			state = state * 1103515245u + 12345u;
			int* item = at((state >> 8) % c.mPool);
			const bool in = std::find(model.begin(), model.end(), item) != model.end();
			// Adding a little more often than removing: the set fills, then stays about full.
			if (((state >> 4) & 7) < 5) {
				EXPECT_EQ(set.Add(item), !in);
				if (!in) model.push_back(item);
			} else {
				EXPECT_EQ(set.Remove(item), in);
				if (in) {
					auto found = std::find(model.begin(), model.end(), item);
					*found = model.back();
					model.pop_back();
				}
			}
			ASSERT_EQ(set.Size(), model.size());
			EXPECT_EQ(set.Contains(item), std::find(model.begin(), model.end(), item) != model.end());
			if (c.mPool <= 16 || step % 997 == 0) {
				for (uint32_t i = 0; i < set.Size(); ++i) ASSERT_EQ(set[i], model[i]);
				for (uint32_t i = 0; i < c.mPool; ++i) {
					ASSERT_EQ(set.Contains(at(i)), std::find(model.begin(), model.end(), at(i)) != model.end());
				}
			}
		}
		for (uint32_t i = 0; i < set.Size(); ++i) ASSERT_EQ(set[i], model[i]);
		EXPECT_FALSE(set.Add(nullptr));
		EXPECT_FALSE(set.Remove(nullptr));
		EXPECT_FALSE(set.Contains(nullptr));
		// Emptied, it takes items again.
		while (!model.empty()) {
			EXPECT_TRUE(set.Remove(model.back()));
			model.pop_back();
		}
		EXPECT_TRUE(set.Empty());
		EXPECT_TRUE(set.Add(at(0)));
		EXPECT_TRUE(set.Contains(at(0)));
	}
}

TEST(USTypeIDTest, NumbersFollowFirstUse) {
	struct A {};
	struct B {};
	uint32_t a = USTypeID<A>::GetID();
	uint32_t b = USTypeID<B>::GetID();
	EXPECT_EQ(b, a + 1);
	EXPECT_EQ(USTypeID<A>::GetID(), a);
}
