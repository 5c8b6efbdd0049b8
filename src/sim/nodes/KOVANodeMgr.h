// KOVANodeMgr.h: the context's node update queue. The queue is intrusive (each node carries
// its neighbours) and keeps every node in it alive until the next run ends: it retains a node
// that nothing else holds when it comes in, and takes over the last reference of one whose
// other holders let go while it waits (KOVANode::AfterDropRef).
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/containers/USLeanStack.h>
#include <cstdint>

class KOVACanary;
class KOVANode;

class KOVANodeMgr : public KOVAGlobalClass<KOVANodeMgr, KOVAObjectBase> {
	friend class KOVANode;

	KOVANode* mHead = nullptr;
	KOVANode* mTail = nullptr;
	bool mRunning = false;
	/// This queue's number: a run's end takes a new one, which leaves every node queued
	/// before it idle without visiting them (KOVANode::SyncQueueState). Numbers come from one
	/// process-wide count, so no two queues, of any context, ever share one.
	uint64_t mSerial;
	static inline uint64_t sLastSerial = 0;
	/// One retain of the queue: the node (null once unqueued) and its canary, noted while
	/// the retain had it at hand so the release need not look it up through the object.
	struct Retained {
		KOVANode* mNode;
		KOVACanary* mCanary;
	};
	/// Every retain, in the order the nodes came in; each node knows its slot. Walked as an
	/// array, the releases can fetch ahead.
	USLeanStack<Retained, 1024> mRetained;
	/// The canaries of a finished run's nodes, gathered before any is released; reused.
	USLeanStack<KOVACanary*, 1024> mReleased;

	/// Retains node and records it in mRetained.
	void Retain(KOVANode* node);
	/// Retains node when it must be: with short cuts on, only when nothing else holds it.
	/// Takes a node into the queue: its queue state made current, and held as RetainIfUnheld says.
	void Admit(KOVANode* node);
	void RetainIfUnheld(KOVANode* node);
	/// Forgets node's slot in mRetained (no release).
	void ForgetRetained(KOVANode* node);
	/// Links node into the queue before other (null: at the tail); no retain.
	void Link(KOVANode* other, KOVANode* node);
	/// Unlinks node from the queue; no release.
	void Unlink(KOVANode* node);
	/// Unlinks node and links it again immediately after other; the retain stays.
	void MoveAfter(KOVANode* other, KOVANode* node);
	/// Detaches the whole queue, then returns every node to idle and releases it.
	void ReleaseAll();

public:
	KOVANodeMgr();
	/// Releases every queued node.
	~KOVANodeMgr() override;
	const char* GetClassName() const override { return "KOVANodeMgr"; }

	/// Each retains the node; placing before the first or after the last node prepends
	/// or appends. The node must not be in the queue.
	void Append(KOVANode* node);
	void Prepend(KOVANode* node);
	void PlaceBefore(KOVANode* other, KOVANode* node);
	void PlaceAfter(KOVANode* other, KOVANode* node);
	/// Takes the node out of the queue (idle again) and releases it.
	void Unqueue(KOVANode* node);
	/// Runs every scheduled node, sources first; nodes scheduled during the run are
	/// reached by the same walk. Then every queued node is idle again and released.
	void RunQueue();

	KOVANode* GetHead() const { return mHead; }
	KOVANode* GetTail() const { return mTail; }
	bool IsRunning() const { return mRunning; }
	/// The number of the queue now filling (see mSerial).
	uint64_t GetSerial() const { return mSerial; }
};
