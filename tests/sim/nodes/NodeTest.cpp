// NodeTest.cpp: the dependency graph and its update queue with recording nodes: chains,
// diamonds and cycles with their visit order, link bookkeeping, self-links, nodes dying
// around the queue and the attribute operation convention.
#include <support/TestContext.h>
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <sim/nodes/KOVANode.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <core/registry/KOVAShortCuts.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Attr = KOVAAttrRecord;
using Strings = std::vector<std::string>;

class TestNode : public KOVANode {
public:
	std::string mName;
	Strings* mVisits = nullptr;
	float mAttrs[4] = {};
	uint32_t mFlags[4] = {Attr::ATTR_READ_WRITE, Attr::ATTR_READ_WRITE, Attr::ATTR_READ_WRITE, Attr::ATTR_READ_WRITE};
	std::function<void(TestNode*)> mOnUpdate;
	std::function<void(TestNode*)> mOnDestroy;

	~TestNode() override {
		if (mOnDestroy) mOnDestroy(this);
	}
	static uint32_t Id(uint32_t index) { return PackAttrID<TestNode>(index); }

	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override {
		uint32_t index = UnpackAttrID<TestNode>(attrID);
		if (index >= 4) return KOVANode::AccessAttribute(attrID, attr, op);
		mAttrs[index] = attr.ApplyFloat(mAttrs[index], op, mFlags[index]);
		return true;
	}

protected:
	void OnGraphUpdate() override {
		if (mVisits) mVisits->push_back(mName);
		if (mOnUpdate) mOnUpdate(this);
	}
};

struct NodeRig : TestContext {
	KOVANodeMgr* mMgr;
	Strings mVisits;
	std::vector<TestNode*> mHeld;

	NodeRig() : TestContext(TestSubsystems::CORE_SIM) {
		mMgr = KOVANodeMgr::GetPtr();
	}
	~NodeRig() {
		for (TestNode* n : mHeld) n->DropRef();
	}

	TestNode* Make(const char* name) {
		TestNode* n = new TestNode();
		n->mName = name;
		n->mVisits = &mVisits;
		n->AddRef();
		mHeld.push_back(n);
		return n;
	}
	/// dest.attr[d] <- source.attr[s]
	static void Link(TestNode* dest, uint32_t d, TestNode* source, uint32_t s) {
		dest->LinkAttribute(TestNode::Id(d), source, TestNode::Id(s));
	}
	Strings Run() {
		mVisits.clear();
		mMgr->RunQueue();
		return mVisits;
	}
	Strings Queue() const {
		Strings out;
		for (KOVANode* n = mMgr->GetHead(); n; n = n->GetQueueNext()) out.push_back(static_cast<TestNode*>(n)->mName);
		return out;
	}
};

uint32_t CountPullLinks(KOVANode* node) {
	uint32_t count = 0;
	for (KOVANodeLink* l = node->GetPullLinks(); l; l = l->mNextInDest) ++count;
	return count;
}

uint32_t CountPushLinks(KOVANode* node) {
	uint32_t count = 0;
	for (KOVANodeLink* l = node->GetPushLinks(); l; l = l->mNextInSource) ++count;
	return count;
}

} // namespace

TEST(NodeTest, ChainRunsSourcesFirstWhicheverNodeIsScheduled) {
	// A -> B -> C; scheduling any subset runs what depends on it, sources first.
	struct Case {
		const char* mName;
		std::vector<int> mRequests;  // 0 A, 1 B, 2 C
		Strings mQueue;              // before the run
		Strings mVisits;
		float mEndValue;
	};
	// Sources placed ahead of a scheduled node are visited but not run: their current
	// values are copied ("end": B never ran, so C copies B's 0).
	const Case cases[] = {
		{"source", {0}, {"A"}, {"A", "B", "C"}, 5.0f},
		{"middle", {1}, {"A", "B"}, {"B", "C"}, 5.0f},
		{"end", {2}, {"A", "B", "C"}, {"C"}, 0.0f},
		{"end, then source", {2, 0}, {"A", "B", "C"}, {"A", "B", "C"}, 5.0f},
		{"all, reversed", {2, 1, 0}, {"A", "B", "C"}, {"A", "B", "C"}, 5.0f},
		// A node asked again while queued keeps its place and runs once.
		{"middle twice, then end", {1, 1, 2}, {"A", "B", "C"}, {"B", "C"}, 5.0f},
		{"end twice, then source twice", {2, 2, 0, 0}, {"A", "B", "C"}, {"A", "B", "C"}, 5.0f},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.mName);
		NodeRig rig;
		TestNode* n[3] = {rig.Make("A"), rig.Make("B"), rig.Make("C")};
		NodeRig::Link(n[1], 0, n[0], 0);
		NodeRig::Link(n[2], 0, n[1], 0);
		n[0]->mAttrs[0] = 5.0f;
		for (int r : test.mRequests) n[r]->RequestUpdate();
		EXPECT_EQ(rig.Queue(), test.mQueue);
		EXPECT_EQ(rig.Run(), test.mVisits);
		EXPECT_EQ(n[2]->mAttrs[0], test.mEndValue);
		EXPECT_EQ(rig.mMgr->GetHead(), nullptr);
		for (TestNode* node : n) EXPECT_EQ(node->GetUpdateState(), KOVANode::STATE_IDLE);
	}
}

TEST(NodeTest, DiamondRunsTheJoinOnceAfterBothBranches) {
	NodeRig rig;
	TestNode* a = rig.Make("A");
	TestNode* b = rig.Make("B");
	TestNode* c = rig.Make("C");
	TestNode* d = rig.Make("D");
	NodeRig::Link(b, 0, a, 0);
	NodeRig::Link(c, 0, a, 0);
	NodeRig::Link(d, 0, b, 0);
	NodeRig::Link(d, 1, c, 0);
	b->mOnUpdate = [](TestNode* self) { self->mAttrs[0] *= 2.0f; };
	c->mOnUpdate = [](TestNode* self) { self->mAttrs[0] *= 3.0f; };
	a->mAttrs[0] = 1.0f;
	a->RequestUpdate();
	Strings visits = rig.Run();
	ASSERT_EQ(visits.size(), 4u);
	EXPECT_EQ(visits.front(), "A");
	EXPECT_EQ(visits.back(), "D");
	EXPECT_EQ(d->mAttrs[0], 2.0f);
	EXPECT_EQ(d->mAttrs[1], 3.0f);
}

TEST(NodeTest, CycleEndsAndRunsTheOtherNodeEarlyInsideTheInputCopy) {
	NodeRig rig;
	TestNode* a = rig.Make("A");
	TestNode* b = rig.Make("B");
	NodeRig::Link(a, 0, b, 0);
	NodeRig::Link(b, 0, a, 0);
	a->RequestUpdate();
	EXPECT_EQ(rig.Queue(), (Strings{"B", "A"}));
	b->RequestUpdate();
	// B runs first; its input copy runs A (scheduled, behind it) early; B's push schedules
	// A again, which is still ahead of the walk.
	EXPECT_EQ(rig.Run(), (Strings{"A", "B", "A"}));
	EXPECT_EQ(rig.Run(), Strings{});
}

TEST(NodeTest, ARequestForANodeThatAlreadyRanWaitsForTheNextRequest) {
	NodeRig rig;
	TestNode* a = rig.Make("A");
	TestNode* b = rig.Make("B");
	NodeRig::Link(b, 0, a, 0);
	b->mOnUpdate = [&](TestNode*) { a->RequestUpdate(); };
	a->RequestUpdate();
	EXPECT_EQ(rig.Run(), (Strings{"A", "B"}));
	EXPECT_EQ(a->GetUpdateState(), KOVANode::STATE_IDLE);
	EXPECT_EQ(rig.Run(), Strings{});
}

TEST(NodeTest, UpdateNowRunsAtOnceAndStaysQueuedUntilTheNextRun) {
	NodeRig rig;
	TestNode* a = rig.Make("A");
	a->UpdateNow();
	EXPECT_EQ(rig.mVisits, Strings{"A"});
	EXPECT_EQ(a->GetUpdateState(), KOVANode::STATE_ACTIVE);
	EXPECT_EQ(rig.Run(), Strings{});
	EXPECT_EQ(a->GetUpdateState(), KOVANode::STATE_IDLE);
}

TEST(NodeTest, LinkingKeepsTheSourceAheadOfAQueuedDestination) {
	NodeRig rig;
	TestNode* a = rig.Make("A");
	TestNode* b = rig.Make("B");
	TestNode* c = rig.Make("C");
	b->RequestUpdate();
	a->RequestUpdate();
	EXPECT_EQ(rig.Queue(), (Strings{"B", "A"}));
	NodeRig::Link(b, 0, a, 0);  // both queued, destination first: it moves behind the source
	EXPECT_EQ(rig.Queue(), (Strings{"A", "B"}));
	b->LinkNode(c);  // idle source: placed ahead, not scheduled
	EXPECT_EQ(rig.Queue(), (Strings{"A", "C", "B"}));
	EXPECT_EQ(c->GetUpdateState(), KOVANode::STATE_ACTIVE);
	EXPECT_EQ(rig.Run(), (Strings{"A", "B"}));
}

TEST(NodeTest, LinkBookkeeping) {
	NodeRig rig;
	TestNode* a = rig.Make("A");
	TestNode* b = rig.Make("B");
	TestNode* c = rig.Make("C");

	// Linking the same destination twice leaves one link, from the second source.
	NodeRig::Link(c, 0, a, 1);
	NodeRig::Link(c, 0, b, 2);
	ASSERT_EQ(CountPullLinks(c), 1u);
	EXPECT_EQ(CountPushLinks(a), 0u);
	EXPECT_EQ(CountPushLinks(b), 1u);
	KOVANodeLink* link = c->FindAttrLink(TestNode::Id(0) | Attr::ATTR_READ);  // access bits are ignored
	ASSERT_NE(link, nullptr);
	EXPECT_EQ(link->mSourceNode, b);
	EXPECT_EQ(link->mSourceAttrID, TestNode::Id(2) | Attr::ATTR_READ_WRITE);

	// A missing source attribute or a null source drops the link.
	NodeRig::Link(c, 0, a, 9);
	EXPECT_EQ(CountPullLinks(c), 0u);
	EXPECT_EQ(CountPushLinks(b), 0u);
	NodeRig::Link(c, 0, a, 1);
	c->LinkAttribute(TestNode::Id(0), nullptr, TestNode::Id(1));
	EXPECT_EQ(CountPullLinks(c), 0u);

	// Dependency links: one per source; clearing attribute links leaves them alone.
	c->LinkNode(a);
	c->LinkNode(a);
	c->LinkNode(c);
	EXPECT_EQ(CountPullLinks(c), 1u);
	c->DropInputLink(Attr::NULL_ATTR);
	EXPECT_EQ(CountPullLinks(c), 1u);
	c->DropNodeLink(a);
	EXPECT_EQ(CountPullLinks(c), 0u);
	EXPECT_EQ(CountPushLinks(a), 0u);

	// Clearing a value link asks for an update of the destination.
	NodeRig::Link(c, 0, a, 1);
	rig.Run();
	c->DropInputLink(TestNode::Id(0));
	EXPECT_EQ(c->GetUpdateState(), KOVANode::STATE_SCHEDULED);
}

TEST(NodeTest, LinksBetweenUnreadableOrReadOnlyAttributesCopyNothing) {
	struct Case {
		const char* mName;
		uint32_t mSourceFlags;
		uint32_t mDestFlags;
		bool mActive;
	};
	const Case cases[] = {
		{"read-write to read-write", Attr::ATTR_READ_WRITE, Attr::ATTR_READ_WRITE, true},
		{"write-only source", Attr::ATTR_WRITE, Attr::ATTR_READ_WRITE, false},
		{"read-only destination", Attr::ATTR_READ_WRITE, Attr::ATTR_READ, false},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.mName);
		NodeRig rig;
		TestNode* a = rig.Make("A");
		TestNode* b = rig.Make("B");
		a->mFlags[0] = test.mSourceFlags;
		b->mFlags[0] = test.mDestFlags;
		a->mAttrs[0] = 7.0f;
		NodeRig::Link(b, 0, a, 0);
		ASSERT_NE(b->FindAttrLink(TestNode::Id(0)), nullptr);
		EXPECT_EQ(b->FindAttrLink(TestNode::Id(0))->mActive, test.mActive);
		a->RequestUpdate();
		EXPECT_EQ(rig.Run(), (Strings{"A", "B"}));  // it still carries the dependency
		EXPECT_EQ(b->mAttrs[0], test.mActive ? 7.0f : 0.0f);
	}
}

TEST(NodeTest, SelfLinkNeitherCorruptsTheQueueNorFreesTheNode) {
	// Mend: placing a node "after itself" used to unqueue (and release) it.
	NodeRig rig;
	TestNode* a = rig.Make("A");
	uint32_t strong = a->StrongCount();
	a->mAttrs[1] = 4.0f;
	a->RequestUpdate();
	NodeRig::Link(a, 0, a, 1);
	a->LinkNode(a);
	EXPECT_EQ(rig.Queue(), Strings{"A"});
	EXPECT_EQ(rig.mMgr->GetTail(), a);
	EXPECT_EQ(rig.Run(), Strings{"A"});
	EXPECT_EQ(a->mAttrs[0], 4.0f);
	EXPECT_EQ(a->StrongCount(), strong);
	a->RequestUpdate();
	EXPECT_EQ(rig.Run(), Strings{"A"});
	a->DropInputLink(TestNode::Id(0));
	EXPECT_EQ(CountPushLinks(a), 0u);
}

TEST(NodeTest, DestroyingANodeUnhooksItsLinksAndQueuesNothing) {
	NodeRig rig;
	TestNode* a = rig.Make("A");
	TestNode* c = rig.Make("C");
	TestNode* b = new TestNode();
	b->mName = "B";
	b->AddRef();
	NodeRig::Link(b, 0, a, 0);
	NodeRig::Link(c, 0, b, 0);
	NodeRig::Link(b, 1, b, 0);  // and one to itself
	// Mend: the dying node's own unlinking (and its subclass) must not queue it again.
	b->mOnDestroy = [](TestNode* self) { self->RequestUpdate(); };
	b->DropRef();
	EXPECT_EQ(CountPushLinks(a), 0u);
	EXPECT_EQ(CountPullLinks(c), 0u);
	EXPECT_EQ(rig.mMgr->GetHead(), nullptr);
	EXPECT_EQ(c->GetUpdateState(), KOVANode::STATE_IDLE);
}

TEST(NodeTest, NodesDyingAtTheEndOfARunCanScheduleOthers) {
	// Mend: the run detaches its whole list before releasing anything, so a node whose
	// release destroys it may schedule the others (into the next run's queue).
	NodeRig rig;
	TestNode* y = rig.Make("Y");
	TestNode* x = new TestNode();
	x->mName = "X";
	x->mVisits = &rig.mVisits;
	x->AddRef();
	x->mOnDestroy = [&](TestNode*) { y->RequestUpdate(); };
	y->RequestUpdate();
	x->RequestUpdate();
	x->DropRef();  // the queue holds it now
	EXPECT_EQ(rig.Run(), (Strings{"Y", "X"}));
	EXPECT_EQ(rig.Queue(), Strings{"Y"});
	EXPECT_EQ(rig.Run(), Strings{"Y"});
}

TEST(NodeTest, EveryQueuedNodeIsReleasedOnceWhicheverWayItEnteredOrLeft) {
	// The queue records its retains apart from its order: nodes placed ahead of a
	// dependant, moved behind a new source, taken out and queued again, or deleted outright
	// while queued must each end the run idle with their own references only. The general
	// path retains every queued node; the short cut only those nothing else holds.
	for (bool shortCuts : {false, true}) {
		SCOPED_TRACE(shortCuts ? "short cuts" : "general paths");
		KOVAShortCuts::Scope scope(shortCuts);
		const uint32_t queued = shortCuts ? 1u : 2u;  // references of a held node while queued
		NodeRig rig;
		TestNode* a = rig.Make("A");
		TestNode* b = rig.Make("B");
		TestNode* c = rig.Make("C");
		TestNode* d = rig.Make("D");
		NodeRig::Link(b, 0, a, 0);
		b->RequestUpdate();          // A placed ahead of B
		c->RequestUpdate();
		d->RequestUpdate();
		NodeRig::Link(b, 1, d, 0);   // B moves behind D
		EXPECT_EQ(rig.Queue(), (Strings{"A", "C", "D", "B"}));
		rig.mMgr->Unqueue(c);
		EXPECT_EQ(c->StrongCount(), 1u);
		EXPECT_EQ(c->GetUpdateState(), KOVANode::STATE_IDLE);
		c->RequestUpdate();
		TestNode* e = new TestNode();
		e->mName = "E";
		e->AddRef();
		e->RequestUpdate();
		KOVACanary* canary = e->GetCanary();
		delete e;                    // deleted outright: it leaves the queue and its record
		for (uint32_t i = 0; i < queued; ++i) canary->DropRef(true);  // the references it died with free the canary
		EXPECT_EQ(rig.Queue(), (Strings{"A", "D", "B", "C"}));
		for (TestNode* n : {a, b, c, d}) EXPECT_EQ(n->StrongCount(), queued) << n->mName;
		EXPECT_EQ(rig.Run(), (Strings{"D", "B", "C"}));
		for (TestNode* n : {a, b, c, d}) {
			EXPECT_EQ(n->StrongCount(), 1u) << n->mName;
			EXPECT_EQ(n->GetUpdateState(), KOVANode::STATE_IDLE) << n->mName;
			EXPECT_EQ(n->GetQueueNext(), nullptr);
			EXPECT_EQ(n->GetQueuePrev(), nullptr);
		}
		// The next runs start from an empty record.
		EXPECT_EQ(rig.Run(), Strings{});
		a->RequestUpdate();
		EXPECT_EQ(rig.Run(), (Strings{"A", "B"}));
		EXPECT_EQ(a->StrongCount(), 1u);
		EXPECT_EQ(b->StrongCount(), 1u);
	}
}

TEST(NodeTest, AQueuedNodeLivesToTheRunsEndWhenItsHoldersLetGo) {
	// The queue holds a node only once its other holders are gone; it must still live, be
	// updated in its turn and then go, whether they let go before the run or during it (from
	// an earlier node's update), and whether the queue held it from the start or not.
	for (bool shortCuts : {false, true}) {
		for (bool duringRun : {false, true}) {
			SCOPED_TRACE(std::string(shortCuts ? "short cuts" : "general paths") + (duringRun ? ", during the run" : ""));
			KOVAShortCuts::Scope scope(shortCuts);
			NodeRig rig;
			TestNode* first = rig.Make("first");
			TestNode* held = new TestNode();
			held->mName = "held";
			held->mVisits = &rig.mVisits;
			bool destroyed = false;
			held->mOnDestroy = [&](TestNode*) { destroyed = true; };
			held->AddRef();
			first->RequestUpdate();
			held->RequestUpdate();
			held->mOnUpdate = [&](TestNode* self) {
				EXPECT_FALSE(destroyed);
				self->RequestUpdate();   // already ran: marked, not run again
			};
			if (duringRun) {
				first->mOnUpdate = [&](TestNode*) { held->DropRef(); };
			} else {
				held->DropRef();
				EXPECT_FALSE(destroyed);
				EXPECT_EQ(held->StrongCount(), 1u);
			}
			EXPECT_EQ(rig.Run(), (Strings{"first", "held"}));
			EXPECT_TRUE(destroyed);
		}
	}
}

TEST(NodeTest, RunQueueIgnoresARunFromInsideANodeUpdate) {
	NodeRig rig;
	TestNode* a = rig.Make("A");
	TestNode* b = rig.Make("B");
	NodeRig::Link(b, 0, a, 0);
	a->mOnUpdate = [&](TestNode*) { rig.mMgr->RunQueue(); };
	a->RequestUpdate();
	EXPECT_EQ(rig.Run(), (Strings{"A", "B"}));
}

TEST(NodeTest, QueuedNodesAreReleasedWhenTheContextGoes) {
	NodeRig* rig = new NodeRig();
	TestNode* a = new TestNode();
	bool destroyed = false;
	a->mOnDestroy = [&](TestNode*) { destroyed = true; };
	a->AddRef();
	a->RequestUpdate();
	a->DropRef();
	EXPECT_FALSE(destroyed);
	delete rig;
	EXPECT_TRUE(destroyed);
}

TEST(NodeTest, AttributeOperationsFollowOneConvention) {
	// Mend: an add of a value of another type used to add the attribute to itself.
	struct Case {
		const char* mName;
		uint32_t mOp;
		uint32_t mFlags;
		bool mFloatRecord;
		float mExpected;
	};
	const Case cases[] = {
		{"add float", Attr::ATTR_ADD, Attr::ATTR_READ_WRITE, true, 5.0f},
		{"add other type", Attr::ATTR_ADD, Attr::ATTR_READ_WRITE, false, 3.0f},
		{"set float", Attr::ATTR_SET, Attr::ATTR_READ_WRITE, true, 2.0f},
		{"set other type", Attr::ATTR_SET, Attr::ATTR_READ_WRITE, false, 3.0f},
		{"add to read-only", Attr::ATTR_ADD, Attr::ATTR_READ, true, 3.0f},
		{"set read-only", Attr::ATTR_SET, Attr::ATTR_READ, true, 3.0f},
		{"check", Attr::ATTR_CHECK, Attr::ATTR_READ_WRITE, true, 3.0f},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.mName);
		Attr attr;
		if (test.mFloatRecord) attr.SetValue<float>(2.0f); else attr.SetValue<uint32_t>(2u);
		EXPECT_EQ(attr.ApplyFloat(3.0f, test.mOp, test.mFlags), test.mExpected);
		EXPECT_EQ(attr.mFlags, test.mFlags);
	}
	Attr get;
	get.ApplyFloat(3.0f, Attr::ATTR_GET, Attr::ATTR_READ);
	EXPECT_EQ(get.GetValue<float>(0.0f), 3.0f);
	EXPECT_EQ(get.GetValue<uint32_t>(9u), 9u);
	Attr empty;
	EXPECT_FALSE(empty.Holds<float>());
}

TEST(NodeTest, LinkedValuesAndDependentMembers) {
	NodeRig rig;
	TestNode* a = rig.Make("A");
	TestNode* b = rig.Make("B");
	TestNode* c = rig.Make("C");
	a->mAttrs[2] = 6.5f;
	NodeRig::Link(b, 0, a, 2);
	EXPECT_EQ(b->GetLinkedValue<float>(TestNode::Id(0), -1.0f), 6.5f);
	EXPECT_EQ(b->GetLinkedValue<uint32_t>(TestNode::Id(0), 3u), 3u);
	EXPECT_EQ(b->GetLinkedValue<float>(TestNode::Id(1), -1.0f), -1.0f);
	EXPECT_FALSE(b->HasAttribute(Attr::NULL_ATTR));
	EXPECT_FALSE(b->HasAttribute(TestNode::Id(4)));
	EXPECT_TRUE(b->HasAttribute(TestNode::Id(3) | Attr::ATTR_WRITE));

	// Held member: the node holds it and depends on it; itself is refused.
	TestNode* member = nullptr;
	uint32_t before = a->StrongCount();
	c->SetDependentMember(member, a);
	EXPECT_EQ(c->GetUpdateState(), KOVANode::STATE_SCHEDULED);
	EXPECT_EQ(rig.Run(), Strings{"C"});
	EXPECT_EQ(member, a);
	EXPECT_EQ(a->StrongCount(), before + 1);
	EXPECT_EQ(CountPushLinks(a), 2u);
	c->SetDependentMember(member, c);
	EXPECT_EQ(member, a);
	c->SetDependentMember(member, (TestNode*)nullptr);
	rig.Run();
	EXPECT_EQ(a->StrongCount(), before);
	EXPECT_EQ(CountPushLinks(a), 1u);

	// Weak member: only re-pointed.
	KOVAWeakPtr<TestNode> weak;
	c->SetDependentMember(weak, b);
	EXPECT_EQ(weak.Get(), b);
	EXPECT_EQ(CountPushLinks(b), 1u);
	c->SetDependentMember(weak, a);
	EXPECT_EQ(CountPushLinks(b), 0u);
	EXPECT_EQ(CountPushLinks(a), 2u);
}
