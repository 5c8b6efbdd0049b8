// GlobalsTest.cpp: registry lookups, growth, ordered release and watchers.
#include <core/registry/KOVAGlobals.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

// Collects the N of each Single as its destructor runs, so a test can compare the release order
// after the objects are gone.
std::vector<int> gReleased;

// Each N makes a distinct type, with its own registry id and its own number in the release log.
template <int N>
struct Single : public virtual KOVAObjectBase {
	Single() { RTTI_BEGIN(Single) RTTI_EXTEND(RTTIBase) RTTI_END }
	~Single() override {
		gReleased.push_back(N);
		// During its own destruction a singleton's slot is already empty.
		EXPECT_EQ(KOVAGlobals::GetGlobal<Single<N>>(), nullptr);
	}
};

struct Dependent : public virtual KOVAObjectBase {
	// Affirming another singleton inside a constructor is allowed.
	Dependent() { KOVAGlobals::AffirmGlobal<Single<900>>(); }
};

// Constructing one is the only registration step the tests take. The log is borrowed, so it must
// outlive the watcher.
struct Watcher : public KOVAContextWatcher {
	std::vector<int>* mLog;
	int mId;
	Watcher(std::vector<int>* log, int id) : mLog(log), mId(id) {}
	void OnContextDestroyed() override {
		mLog->push_back(mId);
		EXPECT_TRUE(gReleased.empty());  // watchers run before any release
	}
};

// The comma fold runs left to right, so types not used before take their ids in the order of Ns.
template <int... Ns>
void AffirmAll(std::integer_sequence<int, Ns...>) {
	(KOVAGlobals::AffirmGlobal<Single<1000 + Ns>>(), ...);
}

struct GlobalsTest : ::testing::Test {
	void SetUp() override { gReleased.clear(); }
	// Destroys contexts a test left open. Those releases still append to gReleased, which is why
	// SetUp clears it before the next test.
	void TearDown() override { KOVAContextTable::FinalizeAll(); }
};

} // namespace

TEST_F(GlobalsTest, AffirmCreatesOnceAndGetFindsIt) {
	KOVAContextTable::CreateContext();
	EXPECT_EQ(KOVAGlobals::GetGlobal<Single<1>>(), nullptr);
	EXPECT_FALSE(KOVAGlobals::IsValid<Single<1>>());
	Single<1>* s = KOVAGlobals::AffirmGlobal<Single<1>>();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(KOVAGlobals::AffirmGlobal<Single<1>>(), s);
	EXPECT_EQ(KOVAGlobals::GetGlobal<Single<1>>(), s);
	EXPECT_TRUE(KOVAGlobals::IsValid<Single<1>>());
	// The second AffirmGlobal returned the same object without adding a reference.
	EXPECT_EQ(s->StrongCount(), 1u);

	Dependent* d = KOVAGlobals::AffirmGlobal<Dependent>();
	EXPECT_NE(d, nullptr);
	EXPECT_NE(KOVAGlobals::GetGlobal<Single<900>>(), nullptr);
}

TEST_F(GlobalsTest, IdsFollowFirstUseAndSlotsGrowBy32) {
	KOVAGlobals* g = KOVAContextTable::CreateContext();
	uint32_t a = KOVAGlobalID<Single<10>>::GetID();
	uint32_t b = KOVAGlobalID<Single<11>>::GetID();
	// Only the difference is checked, as the absolute ids depend on which types were used earlier
	// in the process.
	EXPECT_EQ(b, a + 1);
	EXPECT_EQ(KOVAGlobalID<Single<10>>::GetID(), a);

	// Affirm enough fresh types that ids pass 31 and 63.
	AffirmAll(std::make_integer_sequence<int, 70>());
	uint32_t first = KOVAGlobalID<Single<1000>>::GetID();
	uint32_t last = KOVAGlobalID<Single<1069>>::GetID();
	EXPECT_EQ(last, first + 69);
	// This is last + 2 rounded up to a multiple of 32. With last = 69, 102 / 32 gives 3, so 96
	// slots.
	EXPECT_EQ(g->SlotCount(), ((last + 33) / 32) * 32);
	EXPECT_EQ(g->SlotCount() % 32, 0u);
	EXPECT_GE(g->SlotCount(), 64u);
	for (int n = 0; n < 3; ++n) EXPECT_NE(KOVAGlobals::GetGlobal<Single<1000>>(), nullptr);
}

TEST_F(GlobalsTest, SlotCountForFirstIds) {
	// Table of (highest id) -> slots: 0..30 -> 32, 31 -> 64, 63 -> 96.
	struct Case { uint32_t id, slots; } cases[] = {{0, 32}, {30, 32}, {31, 64}, {62, 64}, {63, 96}};
	// Checks the arithmetic alone, with no registry: id 30 gives 63 / 32 = 1 block, id 31 gives 64
	// / 32 = 2.
	for (auto& c : cases) EXPECT_EQ(((c.id + 33) / 32) * 32, c.slots) << c.id;
}

TEST_F(GlobalsTest, DestroyReleasesInDescendingIdOrderAfterWatchers) {
	KOVAGlobals* g = KOVAContextTable::CreateContext();
	KOVAGlobals::AffirmGlobal<Single<21>>();
	KOVAGlobals::AffirmGlobal<Single<22>>();
	KOVAGlobals::AffirmGlobal<Single<23>>();
	std::vector<int> watched;
	Watcher w1(&watched, 1);
	Watcher w2(&watched, 2);
	KOVAContextTable::DeleteContext(g);
	EXPECT_EQ(watched, (std::vector<int>{2, 1}));  // most recently registered first
	std::vector<int> expected;
	// The expected order is built from the actual ids rather than assumed from the order of the
	// calls above.
	std::vector<std::pair<uint32_t, int>> byId = {{KOVAGlobalID<Single<21>>::GetID(), 21},
	                                              {KOVAGlobalID<Single<22>>::GetID(), 22},
	                                              {KOVAGlobalID<Single<23>>::GetID(), 23}};
	// Sorting through reverse iterators leaves the highest id first, so ids rising from 21 to 23
	// give 23, 22, 21.
	std::sort(byId.rbegin(), byId.rend());
	for (auto& p : byId) expected.push_back(p.second);
	EXPECT_EQ(gReleased, expected);
	EXPECT_EQ(KOVAContextTable::Current(), nullptr);
}

TEST_F(GlobalsTest, WatcherDestroyedBeforeContextUnlinks) {
	KOVAGlobals* g = KOVAContextTable::CreateContext();
	std::vector<int> watched;
	{
		// Leaving this scope must unlink the watcher, or DeleteContext would call into a dead
		// stack object.
		Watcher gone(&watched, 7);
	}
	Watcher stays(&watched, 8);
	KOVAContextTable::DeleteContext(g);
	EXPECT_EQ(watched, std::vector<int>{8});
}

TEST_F(GlobalsTest, DeletingUnknownRegistryOnlyClearsCurrent) {
	KOVAGlobals* g = KOVAContextTable::CreateContext();
	KOVAGlobals::AffirmGlobal<Single<31>>();
	// The address belongs to no registry, so it may be compared but must not be dereferenced.
	KOVAContextTable::DeleteContext(reinterpret_cast<KOVAGlobals*>(0x10));
	EXPECT_EQ(KOVAContextTable::Current(), g);
	EXPECT_TRUE(gReleased.empty());
}

TEST_F(GlobalsTest, RegistriesAreIndependentAndDieWhileCurrent) {
	KOVAGlobals* a = KOVAContextTable::CreateContext();
	Single<41>* sa = KOVAGlobals::AffirmGlobal<Single<41>>();
	KOVAGlobals* b = KOVAContextTable::CreateContext();
	// The id belongs to the type but the object to a registry, so the new current context starts
	// without one.
	EXPECT_EQ(KOVAGlobals::GetGlobal<Single<41>>(), nullptr);
	Single<41>* sb = KOVAGlobals::AffirmGlobal<Single<41>>();
	EXPECT_NE(sa, sb);
	KOVAContextTable::SetCurrent(a);
	EXPECT_EQ(KOVAGlobals::GetGlobal<Single<41>>(), sa);

	// Deleting b while a is current: b is current while it dies, a is current afterwards.
	KOVAContextTable::DeleteContext(b);
	// The one entry is sb. Its destructor expects an empty slot, and with a current that lookup
	// would have found sa.
	EXPECT_EQ(gReleased, std::vector<int>{41});
	EXPECT_EQ(KOVAContextTable::Current(), a);
	EXPECT_EQ(KOVAGlobals::GetGlobal<Single<41>>(), sa);
}
