// KOVATaskQueue.h: a lock-guarded list of tasks. A plain queue only holds its tasks; a
// task thread (KOVATaskThread) is a queue whose worker runs them.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/containers/USLeanList.h>
#include <core/tasks/USLock.h>
#include <cstdint>

class KOVATask;

class KOVATaskQueue : public virtual KOVALuaObject {
protected:
	USLock mLock;
	USLeanList<KOVATask*> mTasks; ///< guarded by mLock; each listed task holds one strong reference

public:
	KOVA_DECL_LUA_FACTORY(KOVATaskQueue)

	KOVATaskQueue();
	/// Detaches the tasks still listed and gives back their references; they never run.
	~KOVATaskQueue() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Adds a strong reference to the task and appends it under the lock. Main thread.
	virtual void EnqueueTask(KOVATask& task);
	/// Runs every listed task in order, then hands each to its subscriber by priority.
	/// Only a task thread's worker calls this; no lock is held while a task runs or is delivered.
	void RunPending();
	/// Tasks waiting to run.
	uint32_t CountPending();
};
