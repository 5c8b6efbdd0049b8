// KOVANodeMgr.cpp: the intrusive update queue and its once-per-step run.
#include <sim/nodes/KOVANodeMgr.h>
#include <sim/nodes/KOVANode.h>

KOVANodeMgr::KOVANodeMgr() {
	RTTI_BEGIN(KOVANodeMgr)
		RTTI_EXTEND(KOVAObjectBase)
	RTTI_END
}

KOVANodeMgr::~KOVANodeMgr() {
	ReleaseAll();
	mReleased.Clear();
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
	node->AddRef();
	Link(nullptr, node);
}

void KOVANodeMgr::Prepend(KOVANode* node) {
	node->AddRef();
	Link(mHead, node);
}

void KOVANodeMgr::PlaceBefore(KOVANode* other, KOVANode* node) {
	node->AddRef();
	Link(other ? other : mHead, node);
}

void KOVANodeMgr::PlaceAfter(KOVANode* other, KOVANode* node) {
	node->AddRef();
	Link(other ? other->mNext : nullptr, node);
}

void KOVANodeMgr::Unqueue(KOVANode* node) {
	Unlink(node);
	node->mState = KOVANode::STATE_IDLE;
	node->DropRef();
}

void KOVANodeMgr::ReleaseAll() {
	// Everything leaves the queue before anything is released: a release may destroy a
	// node, and what its destructor reaches may schedule other nodes into a fresh queue.
	mReleased.Reset();
	KOVANode* node = mHead;
	mHead = nullptr;
	mTail = nullptr;
	while (node) {
		KOVANode* next = node->mNext;
		node->mPrev = nullptr;
		node->mNext = nullptr;
		node->mState = KOVANode::STATE_IDLE;
		mReleased.Push(node);
		node = next;
	}
	uint32_t count = mReleased.GetTop();
	for (uint32_t i = 0; i < count; ++i) mReleased[i]->DropRef();
	mReleased.Reset();
}

void KOVANodeMgr::RunQueue() {
	// A run from inside a node's hook (a script forcing a collection) or from a destructor
	// reached by the releases would free the nodes the outer walk stands on.
	if (mRunning) return;
	mRunning = true;
	for (KOVANode* node = mHead; node; node = node->mNext) node->RunNodeUpdate();
	ReleaseAll();
	mRunning = false;
}
