// KOVATaskSubscriber.cpp: the two delivery lists and the per-frame budget.
#include <core/tasks/KOVATaskSubscriber.h>
#include <core/tasks/KOVATask.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/tasks/USTimeSource.h>

KOVATaskSubscriber::KOVATaskSubscriber() {
	RTTI_BEGIN(KOVATaskSubscriber)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVATaskSubscriber::~KOVATaskSubscriber() {
	while (KOVATask* task = TakeFirst(mEveryFrame)) task->DropRef();
	while (KOVATask* task = TakeFirst(mBudgeted)) task->DropRef();
}

KOVATask* KOVATaskSubscriber::TakeFirst(USLeanList<KOVATask*>& list) {
	USLockGuard guard(mLock);
	USLeanLink<KOVATask*>* link = list.Head();
	if (!link) return nullptr;
	list.Remove(*link);
	return link->Data();
}

void KOVATaskSubscriber::QueueForDelivery(KOVATask& task) {
	USLockGuard guard(mLock);
	mEveryFrame.PushBack(task.mLink);
}

void KOVATaskSubscriber::QueueForBudgetedDelivery(KOVATask& task) {
	USLockGuard guard(mLock);
	mBudgeted.PushBack(task.mLink);
}

uint32_t KOVATaskSubscriber::CountEveryFrame() {
	USLockGuard guard(mLock);
	return mEveryFrame.Count();
}

uint32_t KOVATaskSubscriber::CountBudgeted() {
	USLockGuard guard(mLock);
	return mBudgeted.Count();
}

void KOVATaskSubscriber::DeliverTasks() {
	USTimeSource& clock = USTimeSource::Get();
	double start = clock.GetSeconds();

	while (KOVATask* task = TakeFirst(mEveryFrame)) {
		task->Deliver();
		task->DropRef();
	}

	// Time spent on the every-frame list counts against the budget.
	double now = clock.GetSeconds();
	while (now - start < mLatency) {
		KOVATask* task = TakeFirst(mBudgeted);
		if (!task) break;
		task->Deliver();
		task->DropRef();
		now = clock.GetSeconds();
	}
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua class: KOVATaskSubscriber
/// Area: Core
/// Hands finished tasks back to the main thread once per simulation step, where their
/// callbacks run; the engine has one, and new logs the "new is unsupported" message.
/// Made by: the engine (new() only logs the no-new message)
void KOVATaskSubscriber::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "new", &KOVAMessageCatalog::RejectNew);
}

void KOVATaskSubscriber::FillMethodTable(KOVALuaState& state) {}
