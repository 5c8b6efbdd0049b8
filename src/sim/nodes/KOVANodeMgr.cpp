// KOVANodeMgr.cpp: the intrusive update queue and its once-per-step run.
#include <sim/nodes/KOVANodeMgr.h>
#include <sim/nodes/KOVANode.h>
#include <core/registry/KOVAShortCuts.h>

KOVANodeMgr::KOVANodeMgr() : mSerial(++sLastSerial) {
	RTTI_BEGIN(KOVANodeMgr)
		RTTI_EXTEND(KOVAObjectBase)
	RTTI_END
}

KOVANodeMgr::~KOVANodeMgr() {
	ReleaseAll();
	mRetained.Clear();
	mReleased.Clear();
}

void KOVANodeMgr::Retain(KOVANode* node) {
	KOVAObjectBase* object = static_cast<KOVAObjectBase*>(node);
	object->AddRef();
	// The queue's strong reference keeps this canary until the release drops it.
	node->mRetainedSlot = mRetained.Push({node, object->GetCanary()});
}

void KOVANodeMgr::Admit(KOVANode* node) {
	node->SyncQueueState(this);
	RetainIfUnheld(node);
}

void KOVANodeMgr::RetainIfUnheld(KOVANode* node) {
	// Held by something else (a partition holds its props, a parent action its drivers):
	// the queue need not add its own reference, and takes one only if that other goes
	// before the run ends (KOVANode::AfterDropRef).
	if (KOVAShortCuts::On() && node->StrongCount() != 0) {
		node->mRetainedSlot = KOVANode::NOT_RETAINED;
		return;
	}
	Retain(node);
}

void KOVANodeMgr::ForgetRetained(KOVANode* node) {
	uint32_t slot = node->mRetainedSlot;
	node->mRetainedSlot = KOVANode::NOT_RETAINED;
	if (slot < mRetained.GetTop() && mRetained[slot].mNode == node) mRetained[slot].mNode = nullptr;
}

void KOVANodeMgr::Link(KOVANode* other, KOVANode* node) {
	if (!other) {
		node->mPrev = mTail;
		node->mNext = nullptr;
		if (mTail) mTail->mNext = node; else mHead = node;
		mTail = node;
		return;
	}
	node->mNext = other;
	node->mPrev = other->mPrev;
	if (other->mPrev) other->mPrev->mNext = node; else mHead = node;
	other->mPrev = node;
}

void KOVANodeMgr::Unlink(KOVANode* node) {
	if (node->mPrev) node->mPrev->mNext = node->mNext; else if (mHead == node) mHead = node->mNext;
	if (node->mNext) node->mNext->mPrev = node->mPrev; else if (mTail == node) mTail = node->mPrev;
	node->mPrev = nullptr;
	node->mNext = nullptr;
}

void KOVANodeMgr::MoveAfter(KOVANode* other, KOVANode* node) {
	if (other == node) return;
	Unlink(node);
	Link(other->mNext, node);
}

void KOVANodeMgr::Append(KOVANode* node) {
	Admit(node);
	Link(nullptr, node);
}

void KOVANodeMgr::Prepend(KOVANode* node) {
	Admit(node);
	Link(mHead, node);
}

void KOVANodeMgr::PlaceBefore(KOVANode* other, KOVANode* node) {
	Admit(node);
	Link(other ? other : mHead, node);
}

void KOVANodeMgr::PlaceAfter(KOVANode* other, KOVANode* node) {
	Admit(node);
	Link(other ? other->mNext : nullptr, node);
}

void KOVANodeMgr::Unqueue(KOVANode* node) {
	node->SyncQueueState(this);
	Unlink(node);
	bool retained = node->mRetainedSlot != KOVANode::NOT_RETAINED;
	ForgetRetained(node);
	node->mState = KOVANode::STATE_IDLE;
	if (retained) node->DropRef();
}

void KOVANodeMgr::ReleaseAll() {
	// Everything leaves the queue before anything is released: a release may destroy a
	// node, and what its destructor reaches may schedule other nodes into a fresh queue.
	// The retained nodes are walked as an array (not along the queue) so the walk can
	// fetch the nodes, then their object parts, a few slots ahead.
	constexpr uint32_t AHEAD = 8;
	if (!KOVAShortCuts::On()) {
		// Every node back to idle, one by one. With short cuts on, the new queue number
		// below does it: each node finds itself idle when next touched.
		for (KOVANode* node = mHead; node;) {
			KOVANode* next = node->mNext;
			node->ResetQueueState(nullptr);
			node = next;
		}
	}
	mHead = nullptr;
	mTail = nullptr;
	mSerial = ++sLastSerial;
	mReleased.Reset();
	uint32_t count = mRetained.GetTop();
	for (uint32_t i = 0; i < count; ++i) {
		if (i + AHEAD < count && mRetained[i + AHEAD].mNode) __builtin_prefetch(mRetained[i + AHEAD].mNode, 1);
		KOVANode* node = mRetained[i].mNode;
		if (!node) continue;
		node->mRetainedSlot = KOVANode::NOT_RETAINED;
		mReleased.Push(mRetained[i].mCanary);
	}
	mRetained.Reset();
	count = mReleased.GetTop();
	for (uint32_t i = 0; i < count; ++i) {
		if (i + AHEAD < count) __builtin_prefetch(mReleased[i + AHEAD], 1);
		mReleased[i]->DropRef(true);
	}
	mReleased.Reset();
}

void KOVANodeMgr::RunQueue() {
	// A run from inside a node's hook (a script forcing a collection) or from a destructor
	// reached by the releases would free the nodes the outer walk stands on.
	if (mRunning) return;
	mRunning = true;
	// The walk follows the queue; the retained array, mostly in the same order, tells
	// which nodes to fetch ahead.
	constexpr uint32_t AHEAD = 4;
	uint32_t visited = 0;
	for (KOVANode* node = mHead; node; node = node->mNext, ++visited) {
		if (visited + AHEAD < mRetained.GetTop()) {
			if (KOVANode* soon = mRetained[visited + AHEAD].mNode) __builtin_prefetch(soon, 1);
		}
		node->RunQueuedUpdate(this);
	}
	ReleaseAll();
	mRunning = false;
}
