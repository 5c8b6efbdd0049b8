// SpinLockQueue.h: a two-lock FIFO of pointers (a dummy node in front, one spin lock for each
// end), so that one producer thread and one consumer thread never wait on each other. Used by
// the asynchronous image loader to pass jobs to its workers and back.
#pragma once
#include <atomic>

/// A lock for a few instructions' worth of work: spins, yielding the processor while taken.
class USSpinLock {
	std::atomic_flag mFlag = ATOMIC_FLAG_INIT;

public:
	void Lock();
	void Unlock() { mFlag.clear(std::memory_order_release); }
};

struct SpinLockQueueNode {
	/// Written by Push (tail side) and read by Pop (head side) under different locks: when
	/// the queue is empty both ends are the dummy, so the link itself carries the ordering.
	std::atomic<SpinLockQueueNode*> mNext;
	void* mValue;
};

struct SpinLockQueue {
	SpinLockQueueNode* mHead;  ///< the dummy node in front of the first value; taken by Pop
	SpinLockQueueNode* mTail;  ///< the last node; taken by Push
	USSpinLock mHeadLock;
	USSpinLock mTailLock;
};

/// Called by SpinLockQueueFree with each node still in the queue (the dummy's value is null).
typedef void (*SpinLockQueueFreeFunc)(SpinLockQueueNode* node);

/// A new empty queue (one dummy node); null when out of memory.
SpinLockQueue* SpinLockQueueCreate();
/// Appends value; false when out of memory (nothing queued).
bool SpinLockQueuePush(SpinLockQueue* queue, void* value);
/// Removes and returns the first value; null when the queue is empty.
void* SpinLockQueuePop(SpinLockQueue* queue);
/// Frees the queue and every node, calling callback (when given) with each node first.
/// Nothing may use the queue meanwhile.
void SpinLockQueueFree(SpinLockQueue* queue, SpinLockQueueFreeFunc callback);
