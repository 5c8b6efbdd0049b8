// KOVATask.cpp: start-up of a task on a queue.
#include <core/tasks/KOVATask.h>
#include <core/tasks/KOVATaskQueue.h>
#include <core/log/KOVAMessageCatalog.h>

KOVATask::KOVATask() {
	RTTI_BEGIN(KOVATask)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mLink.mData = this;
}

KOVATask::~KOVATask() {
	if (mLink.List()) mLink.List()->Remove(mLink);
}

void KOVATask::StartOn(KOVATaskQueue& queue, KOVATaskSubscriber& subscriber) {
	mQueue = &queue;
	mSubscriber = &subscriber;
	queue.EnqueueTask(*this);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua type: KOVATask
/// Area: Core
/// The base of the engine's background tasks; only the engine makes them, so their class's
/// new logs the "new is unsupported" message and returns nothing.
/// Made by: the engine (a data buffer's loadAsync and saveAsync)
void KOVATask::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "new", &KOVAMessageCatalog::RejectNew);
}

void KOVATask::FillMethodTable(KOVALuaState& state) {}
