// SpinLockQueue.cpp: the two-lock queue. Push only touches the tail and Pop only the head;
// the dummy node keeps them apart even when the queue holds a single value.
#include <core/tasks/SpinLockQueue.h>
#include <core/files/heap.h>
#include <new>
#include <thread>

namespace {

SpinLockQueueNode* NewNode(void* value) {
	void* block = heap_malloc(sizeof(SpinLockQueueNode));
	if (!block) return nullptr;
	SpinLockQueueNode* node = new (block) SpinLockQueueNode();
	node->mNext.store(nullptr, std::memory_order_relaxed);
	node->mValue = value;
	return node;
}

void FreeNode(SpinLockQueueNode* node) {
	node->~SpinLockQueueNode();
	heap_free(node);
}

} // namespace

void USSpinLock::Lock() {
	while (mFlag.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

SpinLockQueue* SpinLockQueueCreate() {
	void* block = heap_malloc(sizeof(SpinLockQueue));
	SpinLockQueueNode* dummy = NewNode(nullptr);
	if (!block || !dummy) {
		heap_free(block);
		if (dummy) FreeNode(dummy);
		return nullptr;
	}
	SpinLockQueue* queue = new (block) SpinLockQueue();
	queue->mHead = dummy;
	queue->mTail = dummy;
	return queue;
}

bool SpinLockQueuePush(SpinLockQueue* queue, void* value) {
	// Allocating before taking the lock keeps the spin short, and a failure leaves the queue
	// unchanged.
	SpinLockQueueNode* node = NewNode(value);
	if (!node) return false;
	queue->mTailLock.Lock();
	// Pairs with Pop's acquire load: the two sides hold different locks, so this store is what
	// makes the node's value visible to the consumer.
	queue->mTail->mNext.store(node, std::memory_order_release);
	queue->mTail = node;
	queue->mTailLock.Unlock();
	return true;
}

void* SpinLockQueuePop(SpinLockQueue* queue) {
	queue->mHeadLock.Lock();
	SpinLockQueueNode* dummy = queue->mHead;
	SpinLockQueueNode* first = dummy->mNext.load(std::memory_order_acquire);
	// A dummy without a successor means empty. A pushed null also comes back as null, so callers
	// cannot tell the two apart.
	if (!first) {
		queue->mHeadLock.Unlock();
		return nullptr;
	}
	void* value = first->mValue;
	// With dummy, A, B linked, Pop returns A's value and A's node becomes the dummy; clearing it
	// keeps SpinLockQueueFree's callback from seeing a value already handed out.
	first->mValue = nullptr;
	queue->mHead = first;  // the first node becomes the dummy
	queue->mHeadLock.Unlock();
	// Needs no tail lock: Push never touches a node again after linking its successor.
	FreeNode(dummy);
	return value;
}

void SpinLockQueueFree(SpinLockQueue* queue, SpinLockQueueFreeFunc callback) {
	if (!queue) return;
	SpinLockQueueNode* node = queue->mHead;
	while (node) {
		// Read before the callback and FreeNode, since the node is gone afterwards.
		SpinLockQueueNode* next = node->mNext.load(std::memory_order_acquire);
		if (callback) callback(node);
		FreeNode(node);
		node = next;
	}
	queue->~SpinLockQueue();
	heap_free(queue);
}
