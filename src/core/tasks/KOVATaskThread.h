// KOVATaskThread.h: a task queue served by its own worker thread, started by the first
// enqueue. An idle worker sleeps on a condition variable until work or a stop arrives
// (seen from outside it behaves like a worker that polls its list, without a busy core).
#pragma once
#include <core/registry/KOVAGlobals.h>
#include <core/tasks/KOVATaskQueue.h>
#include <core/tasks/USWorkerThread.h>
#include <condition_variable>

class KOVATaskThread : public KOVATaskQueue, public KOVAContextWatcher {
	USWorkerThread mWorker;
	std::condition_variable mWake; ///< waits on mLock's mutex
	bool mStopRequested = false;   ///< guarded by mLock
	bool mClosed = false;          ///< main thread: the context is going away, start no worker

	static void WorkerLoop(void* param, USWorkerThread& worker);
	void WaitForWork();
	void StopWorker();

public:
	KOVA_DECL_LUA_FACTORY(KOVATaskThread)

	/// The worker is not started here: the first enqueue starts it.
	KOVATaskThread();
	/// Stops and joins the worker before the queue part goes away.
	~KOVATaskThread() override;

	/// The queue's enqueue, then wakes the worker, starting it on first use.
	void EnqueueTask(KOVATask& task) override;
	/// The context is being destroyed: join the worker now, before the simulation (and the
	/// subscriber its tasks deliver to) is released. Tasks still listed stay unrun.
	void OnContextDestroyed() override;

	bool IsWorkerRunning() { return mWorker.IsRunning(); }
};
