// KOVATask.h: a unit of background work. Started on a queue, run on that queue's worker
// thread, then handed to a subscriber that delivers it on the main thread.
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <core/containers/USLeanList.h>
#include <cstdint>

class KOVATaskQueue;
class KOVATaskSubscriber;

class KOVATask : public virtual KOVALuaObject {
	friend class KOVATaskQueue;
	friend class KOVATaskSubscriber;

public:
	enum : int32_t {
		PRIORITY_IMMEDIATE = 0, ///< delivered at once on the worker thread
		PRIORITY_FRAME = 1,     ///< delivered in full on the next frame
		PRIORITY_BUDGETED = 2,  ///< delivered while that frame's delivery budget lasts
	};

protected:
	/// Set to PRIORITY_FRAME by the constructor; every engine task keeps it.
	int32_t mPriority = PRIORITY_FRAME;

private:
	KOVATaskQueue* mQueue = nullptr;           ///< not owned
	KOVATaskSubscriber* mSubscriber = nullptr; ///< not owned
	/// In at most one list at a time: a queue's, or one of the subscriber's two.
	USLeanLink<KOVATask*> mLink;

public:
	KOVATask();
	/// Takes the link out of any list that still holds it.
	~KOVATask() override;

	/// Remembers both, then enqueues itself (the queue takes a strong reference).
	void StartOn(KOVATaskQueue& queue, KOVATaskSubscriber& subscriber);

	/// The work; runs on the queue's worker thread.
	virtual void Run() = 0;
	/// Hands the result over; main thread (worker thread for PRIORITY_IMMEDIATE).
	virtual void Deliver() {}

	/// Lua classes of tasks refuse "new": only the engine makes tasks.
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	int32_t GetPriority() const { return mPriority; }
	KOVATaskQueue* GetQueue() const { return mQueue; }
	KOVATaskSubscriber* GetSubscriber() const { return mSubscriber; }
};
