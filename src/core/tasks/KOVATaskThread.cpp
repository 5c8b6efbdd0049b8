// KOVATaskThread.cpp: the worker's loop and its shutdown.
#include <core/tasks/KOVATaskThread.h>
#include <mutex>

/// Lua class: KOVATaskThread : KOVATaskQueue
/// Area: Core
/// A task queue with a worker thread of its own that runs the tasks given to it (a data
/// buffer's loadAsync and saveAsync); the thread stops when the object is collected.
/// Made by: KOVATaskThread.new()
/// Example:
///     local thread = KOVATaskThread.new()
///     buffer:loadAsync("level.dat", thread, function(buffer) print(buffer:getSize()) end)
KOVATaskThread::KOVATaskThread() {
	RTTI_BEGIN(KOVATaskThread)
		RTTI_EXTEND(KOVATaskQueue)
	RTTI_END
}

KOVATaskThread::~KOVATaskThread() {
	StopWorker();
}

void KOVATaskThread::EnqueueTask(KOVATask& task) {
	KOVATaskQueue::EnqueueTask(task);
	mWake.notify_one();
	if (!mClosed) mWorker.Start(WorkerLoop, this, 0);
}

void KOVATaskThread::OnContextDestroyed() {
	mClosed = true;
	StopWorker();
}

void KOVATaskThread::StopWorker() {
	mWorker.Stop();
	{
		// Under the lock, so a worker between its check and its wait cannot miss the wake-up.
		USLockGuard guard(mLock);
		mStopRequested = true;
	}
	mWake.notify_all();
	mWorker.Join();
	USLockGuard guard(mLock);
	mStopRequested = false;
}

void KOVATaskThread::WaitForWork() {
	std::unique_lock<std::mutex> lock(mLock.Mutex());
	mWake.wait(lock, [this] { return mTasks.Count() > 0 || mStopRequested; });
}

void KOVATaskThread::WorkerLoop(void* param, USWorkerThread& worker) {
	KOVATaskThread* self = static_cast<KOVATaskThread*>(param);
	while (worker.IsRunning()) {
		self->RunPending();
		self->WaitForWork();
	}
}
