// ObjectBaseTest.cpp: type-record casts over virtual diamonds, canaries, their pool and weak pointers.
#include <core/registry/KOVAObjectBase.h>
#include <core/registry/KOVACanaryPool.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>

namespace {

// A virtual diamond like the engine's: Root is a virtual base of Left and Right.
class Root : public virtual KOVAObjectBase {
public:
	int mRoot = 1;
	Root() { RTTI_BEGIN(Root) RTTI_EXTEND(RTTIBase) RTTI_END }
	const char* GetClassName() const override { return "Root"; }
};
class Left : public virtual Root {
public:
	int mLeft = 2;
	Left() { RTTI_BEGIN(Left) RTTI_EXTEND(Root) RTTI_END }
};
class Right : public virtual Root {
public:
	double mRight = 3;
	Right() { RTTI_BEGIN(Right) RTTI_EXTEND(Root) RTTI_END }
};
class Plain {
public:
	virtual ~Plain() = default;
	int mPlain = 4;
};
class Bottom : public Plain, public virtual Left, public virtual Right {
public:
	int mBottom = 5;
	Bottom() { RTTI_BEGIN(Bottom) RTTI_EXTEND(Left) RTTI_EXTEND(Right) RTTI_END }
	const char* GetClassName() const override { return "Bottom"; }
};
class Unrelated : public virtual KOVAObjectBase {
public:
	Unrelated() { RTTI_BEGIN(Unrelated) RTTI_EXTEND(RTTIBase) RTTI_END }
};

struct Counted : public KOVAObjectBase {
	static int sAlive;
	Counted() { ++sAlive; RTTI_BEGIN(Counted) RTTI_EXTEND(RTTIBase) RTTI_END }
	~Counted() override { --sAlive; }
};
int Counted::sAlive = 0;

} // namespace

TEST(RTTIRecordTest, CastsMatchStaticCastThroughVirtualDiamond) {
	Bottom b;
	RTTIBase* base = static_cast<RTTIBase*>(static_cast<KOVAObjectBase*>(&b));
	EXPECT_EQ(base->GetRTTI(), &RTTIRecord::Get<Bottom>());
	EXPECT_STREQ(base->GetClassName(), "Bottom");
	EXPECT_EQ(base->AsType<Bottom>(), &b);
	EXPECT_EQ(base->AsType<Left>(), static_cast<Left*>(&b));
	EXPECT_EQ(base->AsType<Right>(), static_cast<Right*>(&b));
	EXPECT_EQ(base->AsType<Root>(), static_cast<Root*>(&b));
	EXPECT_EQ(base->AsType<RTTIBase>(), base);
	EXPECT_EQ(base->AsType<Unrelated>(), nullptr);

	// A second object of the same class reuses the offsets of the first.
	Bottom b2;
	RTTIBase* base2 = static_cast<RTTIBase*>(static_cast<KOVAObjectBase*>(&b2));
	EXPECT_EQ(base2->AsType<Right>(), static_cast<Right*>(&b2));
	EXPECT_EQ(static_cast<Right*>(&b2)->mRight, 3.0);
}

TEST(RTTIRecordTest, CastToOwnClassReturnsSelfAndIntermediateClassesWork) {
	Left l;
	RTTIBase* base = static_cast<RTTIBase*>(static_cast<KOVAObjectBase*>(&l));
	EXPECT_EQ(base->AsType<Left>(), &l);
	EXPECT_EQ(base->AsType<Root>(), static_cast<Root*>(&l));
	EXPECT_EQ(base->AsType<Bottom>(), nullptr);
	EXPECT_STREQ(base->GetClassName(), "Root");
}

// A chain of classes, each deriving from the one before: Chain<N> reaches N bases.
template <int N>
struct Chain : Chain<N - 1> {};
template <>
struct Chain<0> {};

template <int N>
void LinkChain() {
	if constexpr (N > 0) {
		RTTIRecord::Get<Chain<N>>().template AddLink<Chain<N>, Chain<N - 1>>();
		LinkChain<N - 1>();
	}
}

void OverfillLinks() {
	struct Many {};
	RTTIRecord& record = RTTIRecord::Get<Many>();
	for (uint32_t i = 0; i <= RTTIRecord::MAX; ++i) record.AddLink<Bottom, Left>();
}

void OverfillCasts() {
	constexpr int N = RTTIRecord::MAX + 1;
	LinkChain<N>();
	Chain<N> deep;
	RTTIRecord::Get<Chain<N>>().Cast(&RTTIRecord::Get<Plain>(), &deep);
}

// A full table used to drop the extra base and leave later casts to it silently null.
TEST(RTTIRecordDeathTest, FullTablesAreFatalWithAClearMessage) {
	EXPECT_DEATH(OverfillLinks(), "more than 32 direct bases");
	EXPECT_DEATH(OverfillCasts(), "cast table is full");
	// At the limit the chain still casts all the way down.
	LinkChain<RTTIRecord::MAX>();
	Chain<RTTIRecord::MAX> ok;
	EXPECT_EQ(RTTIRecord::Get<Chain<RTTIRecord::MAX>>().Cast(&RTTIRecord::Get<Chain<0>>(), &ok), (void*)&ok);
}

TEST(CanaryTest, RetainReleaseDestroysAndFreesCanary) {
	Counted::sAlive = 0;
	Counted* c = new Counted();
	EXPECT_EQ(c->StrongCount(), 0u);
	EXPECT_EQ(c->GetCanary(), nullptr);
	c->AddRef();
	EXPECT_EQ(c->StrongCount(), 1u);
	c->AddRef();
	c->DropRef();
	EXPECT_EQ(Counted::sAlive, 1);
	c->DropRef();
	EXPECT_EQ(Counted::sAlive, 0);  // canary freed with it (checked by the sanitizer build)
}

// An object that outlives its last strong reference (as a Lua-bound one does) keeps its
// canary: retaining and releasing it every frame allocates nothing after the first time.
TEST(CanaryTest, SurvivingOwnerKeepsItsCanaryAcrossRetains) {
	struct Kept : public Counted {
		int mDrops = 0;
		void AfterDropRef(uint32_t strongCount) override { mDrops += strongCount == 0; }
	};
	Counted::sAlive = 0;
	Kept* k = new Kept();
	k->AddRef();
	KOVACanary* canary = k->GetCanary();
	k->DropRef();
	EXPECT_EQ(k->mDrops, 1);
	EXPECT_EQ(k->GetCanary(), canary);
	EXPECT_EQ(canary->mTotal, 0u);
	EXPECT_EQ(k->StrongCount(), 0u);
	k->AddRef();
	k->AddRef();
	EXPECT_EQ(k->GetCanary(), canary);
	EXPECT_EQ(k->StrongCount(), 2u);
	k->DropRef();
	k->DropRef();
	EXPECT_EQ(k->mDrops, 2);
	{
		// A weak pointer that outlives the owner still frees the canary at its last drop.
		KOVAWeakPtr<Counted> weak(k);
		EXPECT_EQ(canary->mTotal, 1u);
		delete k;
		EXPECT_FALSE(canary->HasOwner());
	}
	Kept* alone = new Kept();
	alone->AddRef();
	alone->DropRef();
	delete alone;  // total 0: the destructor frees the canary
	EXPECT_EQ(Counted::sAlive, 0);
}

TEST(CanaryTest, DropWithoutReferencesIsNoOp) {
	Counted::sAlive = 0;
	Counted* c = new Counted();
	c->DropRef();  // no canary: nothing
	EXPECT_EQ(Counted::sAlive, 1);

	// A weak reference gives a canary with strong count 0: a strong drop must not free twice.
	KOVAWeakPtr<Counted> weak(c);
	c->GetCanary()->DropRef(true);
	EXPECT_EQ(Counted::sAlive, 1);
	EXPECT_EQ(weak.Get(), c);
	delete c;
	EXPECT_EQ(weak.Get(), nullptr);
}

TEST(WeakPtrTest, ReadsNullAfterDestructionAndReleasesCanary) {
	Counted::sAlive = 0;
	Counted* c = new Counted();
	c->AddRef();
	KOVAWeakPtr<Counted> weak;
	weak.Set(c);
	KOVACanary* canary = c->GetCanary();
	EXPECT_EQ(canary->mTotal, 2u);
	weak.Set(c);  // same target: no count changes
	EXPECT_EQ(canary->mTotal, 2u);
	EXPECT_EQ(canary->mStrong, 1u);

	c->DropRef();
	EXPECT_EQ(Counted::sAlive, 0);
	EXPECT_FALSE(canary->HasOwner());
	EXPECT_EQ(canary->mTotal, 1u);
	EXPECT_EQ(weak.Get(), nullptr);  // drops the last reference; canary freed
	EXPECT_EQ(weak.Get(), nullptr);
}

TEST(WeakPtrTest, CopiesAndResetKeepCountsBalanced) {
	Counted* c = new Counted();
	c->AddRef();
	{
		KOVAWeakPtr<Counted> a(c);
		KOVAWeakPtr<Counted> b = a;
		EXPECT_EQ(c->GetCanary()->mTotal, 3u);
		a.Set(nullptr);
		EXPECT_EQ(c->GetCanary()->mTotal, 2u);
		EXPECT_EQ(b.Get(), c);
	}
	EXPECT_EQ(c->GetCanary()->mTotal, 1u);
	c->DropRef();
}

TEST(CanaryPoolTest, ObjectsMadeInARowShareLinesAndEmptyBlocksGoBack) {
	uint32_t blocksBefore = KOVACanaryPool::CountBlocks();
	uint32_t liveBefore = KOVACanaryPool::CountLive();
	// Enough objects for several blocks; made one after another, their canaries sit side by
	// side (four to a cache line).
	std::vector<Counted*> objects;
	for (int i = 0; i < 1000; ++i) {
		objects.push_back(new Counted());
		objects.back()->AddRef();
	}
	EXPECT_EQ(KOVACanaryPool::CountLive(), liveBefore + 1000);
	uint32_t adjacent = 0;
	for (size_t i = 1; i < objects.size(); ++i) {
		uintptr_t a = reinterpret_cast<uintptr_t>(objects[i - 1]->GetCanary());
		uintptr_t b = reinterpret_cast<uintptr_t>(objects[i]->GetCanary());
		if (b == a + KOVACanaryPool::SLOT_BYTES) ++adjacent;
	}
	EXPECT_GT(adjacent, 990u);
	uint32_t blocksFull = KOVACanaryPool::CountBlocks();
	EXPECT_GE(blocksFull, blocksBefore + 3);

	// A freed slot is the next one handed out, and a weak reference keeps its canary after
	// the owner goes.
	KOVACanary* freed = objects[500]->GetCanary();
	KOVAWeakPtr<Counted> weak(objects[501]);
	objects[500]->DropRef();
	objects[501]->DropRef();
	Counted* again = new Counted();
	again->AddRef();
	EXPECT_EQ(again->GetCanary(), freed);
	EXPECT_EQ(weak.Get(), nullptr);
	objects[500] = again;
	objects[501] = nullptr;

	// All gone: the blocks go back to the heap but one.
	for (Counted* object : objects) {
		if (object) object->DropRef();
	}
	EXPECT_EQ(KOVACanaryPool::CountLive(), liveBefore);
	EXPECT_LE(KOVACanaryPool::CountBlocks(), blocksBefore + 1);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(CanaryPoolDeathTest, AFreedCanaryIsPoisonedForTheSanitizer) {
	Counted* c = new Counted();
	c->AddRef();
	KOVACanary* canary = c->GetCanary();
	c->DropRef();
	EXPECT_DEATH({ volatile uint32_t total = canary->mTotal; (void)total; }, "use-after-poison");
}
#endif
