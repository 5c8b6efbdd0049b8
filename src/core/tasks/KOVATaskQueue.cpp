// KOVATaskQueue.cpp: enqueue, the worker's pass over the list and detaching at destruction.
#include <core/tasks/KOVATaskQueue.h>
#include <core/tasks/KOVATask.h>
#include <core/tasks/KOVATaskSubscriber.h>

KOVATaskQueue::KOVATaskQueue() {
	RTTI_BEGIN(KOVATaskQueue)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVATaskQueue::~KOVATaskQueue() {
	// Take the links off first: giving back a reference may destroy its task.
	for (;;) {
		mLock.Lock();
		USLeanLink<KOVATask*>* link = mTasks.Head();
		if (link) mTasks.Remove(*link);
		mLock.Unlock();
		if (!link) break;
		link->Data()->DropRef();
	}
}

void KOVATaskQueue::EnqueueTask(KOVATask& task) {
	task.AddRef();
	USLockGuard guard(mLock);
	mTasks.PushBack(task.mLink);
}

uint32_t KOVATaskQueue::CountPending() {
	USLockGuard guard(mLock);
	return mTasks.Count();
}

void KOVATaskQueue::RunPending() {
	for (;;) {
		// Emptiness is checked under the same lock that takes the task off.
		mLock.Lock();
		USLeanLink<KOVATask*>* link = mTasks.Head();
		if (link) mTasks.Remove(*link);
		mLock.Unlock();
		if (!link) return;

		KOVATask* task = link->Data();
		task->Run();

		if (!task->mSubscriber && task->mPriority != KOVATask::PRIORITY_IMMEDIATE) {
			// Enqueued without StartOn: nobody to deliver to.
			task->DropRef();
			continue;
		}
		switch (task->mPriority) {
			case KOVATask::PRIORITY_BUDGETED:
				task->mSubscriber->QueueForBudgetedDelivery(*task);
				break;
			case KOVATask::PRIORITY_IMMEDIATE:
				task->Deliver();
				task->DropRef();
				break;
			default:
				task->mSubscriber->QueueForDelivery(*task);
				break;
		}
	}
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua class: KOVATaskQueue
/// Area: Core
/// A queue of background tasks. It has no methods of its own: a data buffer's loadAsync and
/// saveAsync take a KOVATaskThread (a queue with a worker thread) to run on; a plain queue
/// only holds tasks.
/// Made by: KOVATaskQueue.new()

void KOVATaskQueue::FillClassTable(KOVALuaState& state) {}

void KOVATaskQueue::FillMethodTable(KOVALuaState& state) {}
