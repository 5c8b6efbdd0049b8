// KOVATaskSubscriber.h: the main-thread receiver of finished tasks. Workers queue tasks
// here; the simulation's frame update delivers them once per frame.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/containers/USLeanList.h>
#include <core/tasks/USLock.h>
#include <cstdint>

class KOVATask;

class KOVATaskSubscriber : public virtual KOVALuaObject {
	USLeanList<KOVATask*> mEveryFrame; ///< delivered in full each frame
	USLeanList<KOVATask*> mBudgeted;   ///< delivered while the frame's budget lasts
	USLock mLock;                      ///< guards both lists
	double mLatency = 0.1;             ///< seconds of delivery per frame before the budgeted list waits

	KOVATask* TakeFirst(USLeanList<KOVATask*>& list);

public:
	KOVA_DECL_LUA_FACTORY(KOVATaskSubscriber)

	KOVATaskSubscriber();
	/// Detaches the tasks still listed and gives back their references; they are not delivered.
	~KOVATaskSubscriber() override;
	/// "new" is refused: the simulation makes the engine's one subscriber.
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Worker thread: appends the task to the every-frame list.
	void QueueForDelivery(KOVATask& task);
	/// Worker thread: appends the task to the budgeted list.
	void QueueForBudgetedDelivery(KOVATask& task);
	/// Main thread: delivers the whole every-frame list, then budgeted tasks while less than
	/// the latency has passed since the call began (device time). Each delivered task's
	/// queue reference is dropped.
	void DeliverTasks();

	double GetLatency() const { return mLatency; }
	uint32_t CountEveryFrame();
	uint32_t CountBudgeted();
};
