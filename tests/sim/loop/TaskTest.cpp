// TaskTest.cpp: task queues, task threads, the subscriber's delivery by priority and budget,
// shutdown order, and the worker-thread wrappers. Run under ThreadSanitizer as well.
#include <support/FakeTimeSource.h>
#include <support/TestWait.h>
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <core/tasks/KOVATask.h>
#include <core/tasks/KOVATaskQueue.h>
#include <core/tasks/KOVATaskSubscriber.h>
#include <core/tasks/KOVATaskThread.h>
#include <core/tasks/USWorkerThread.h>
#include <core/tasks/WorkerLoopThread.h>
#include <sim/loop/KOVASim.h>
#include <gtest/gtest.h>

#include <sys/time.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

/// What the fake tasks did, shared between the worker and the test.
struct Probe {
	// Guards the fields below. The worker and the test thread both touch them, so a test reads
	// them without the lock only after a wait or a join has ordered the accesses.
	std::mutex mMutex;
	std::condition_variable mChanged;
	std::vector<std::thread::id> mRanOn;
	std::vector<std::string> mDelivered;
	std::vector<std::thread::id> mDeliveredOn;
	int mDestroyed = 0;
	bool mRunStarted = false;
	bool mRunFinished = false;

	// The predicate runs with mMutex held, so it must read the fields directly: calling
	// Delivered() or Note() from it would lock the mutex twice. The result is false when the
	// predicate still fails after kTestHangSeconds, which turns a hang into a failed assertion.
	template <typename PRED>
	bool WaitFor(PRED pred) {
		std::unique_lock<std::mutex> lock(mMutex);
		return mChanged.wait_for(lock, std::chrono::duration<double>(kTestHangSeconds), pred);
	}
	// The change is made under the lock that WaitFor tests its predicate with, so a waiter cannot
	// miss it. Notifying after the unlock spares the woken thread from blocking on the mutex at
	// once.
	void Note(const std::function<void()>& change) {
		{
			std::lock_guard<std::mutex> lock(mMutex);
			change();
		}
		mChanged.notify_all();
	}
};

// Writes its life into the probe, up to and including its destructor. The probe therefore has to
// outlive the queues, threads and subscribers that may drop the last reference, which is why the
// tests declare it first.
class FakeTask : public KOVATask {
	Probe& mProbe;
	std::string mName;
	FakeTimeSource* mClock;         ///< main-thread delivery cost, when set
	// In device seconds; without mClock it has no effect.
	double mDeliverCost;
	std::chrono::milliseconds mRunTime;

public:
	// The name is copied into a string, so callers may pass the c_str() of a temporary.
	FakeTask(Probe& probe, const char* name, int32_t priority, FakeTimeSource* clock = nullptr,
	         double deliverCost = 0.0, std::chrono::milliseconds runTime = 0ms)
		: mProbe(probe), mName(name), mClock(clock), mDeliverCost(deliverCost), mRunTime(runTime) {
		RTTI_BEGIN(FakeTask)
			RTTI_EXTEND(KOVATask)
		RTTI_END
		mPriority = priority;
	}
	// Counted through Note() because the last reference can be dropped on a thread other than the
	// test's.
	~FakeTask() override {
		mProbe.Note([&] { ++mProbe.mDestroyed; });
	}

	// mRanOn grows when a run begins, not when it ends, so its size says nothing about whether a
	// task has been handed on. Tests that need the hand-over join the thread or poll the
	// subscriber.
	void Run() override {
		mProbe.Note([&] {
			mProbe.mRanOn.push_back(std::this_thread::get_id());
			mProbe.mRunStarted = true;
		});
		// Sleeps between the two notes with the mutex free, so a test can see mRunStarted and act
		// while the task is still running.
		if (mRunTime.count() > 0) std::this_thread::sleep_for(mRunTime);
		mProbe.Note([&] { mProbe.mRunFinished = true; });
	}

	// The clock moves before the method returns, so a subscriber that looks at the time after a
	// delivery sees its cost.
	void Deliver() override {
		if (mClock) mClock->Advance(mDeliverCost);
		mProbe.Note([&] {
			mProbe.mDelivered.push_back(mName);
			mProbe.mDeliveredOn.push_back(std::this_thread::get_id());
		});
	}
};

/// Engine objects are reference counted: the tests hold them like native owners do.
template <typename TYPE>
struct Held {
	TYPE* mObject;
	// Takes the owner's reference right after construction, so queues can add and drop theirs
	// without destroying the object under the test.
	template <typename... ARGS>
	explicit Held(ARGS&&... args) : mObject(new TYPE(std::forward<ARGS>(args)...)) { mObject->AddRef(); }
	~Held() { Reset(); }
	// Clearing the pointer lets a test release early: the destructor's second call then finds null
	// and does nothing. For a task thread, dropping the last reference also joins the worker.
	void Reset() {
		if (mObject) mObject->DropRef();
		mObject = nullptr;
	}
	TYPE* operator->() { return mObject; }
	TYPE& operator*() { return *mObject; }
};

// Returns a copy made under the lock, so the caller can compare it while other threads go on.
std::vector<std::string> Delivered(Probe& probe) {
	std::lock_guard<std::mutex> lock(probe.mMutex);
	return probe.mDelivered;
}

} // namespace

TEST(TaskThreadTest, OneWorkerRunsTasksAndTheSubscriberDeliversThemNextFrameInOrder) {
	Probe probe;
	Held<KOVATaskSubscriber> subscriber;
	{
		Held<KOVATaskThread> thread;
		EXPECT_FALSE(thread->IsWorkerRunning());  // started by the first enqueue, not by construction
		for (const char* name : {"a", "b", "c"}) {
			// The test keeps no reference of its own: once StartOn returns, the task may be used
			// up by the worker, so the pointer is not touched again.
			FakeTask* task = new FakeTask(probe, name, KOVATask::PRIORITY_FRAME);
			task->StartOn(*thread, *subscriber);
		}
		EXPECT_TRUE(thread->IsWorkerRunning());
		// This shows that the third run has begun. The join at the end of the scope is what
		// guarantees that all three tasks have reached the subscriber before they are counted.
		ASSERT_TRUE(probe.WaitFor([&] { return probe.mRanOn.size() == 3; }));
	}  // joins the worker

	EXPECT_EQ(subscriber->CountEveryFrame(), 3u);
	EXPECT_TRUE(Delivered(probe).empty());

	subscriber->DeliverTasks();
	EXPECT_EQ(Delivered(probe), (std::vector<std::string>{"a", "b", "c"}));
	EXPECT_EQ(probe.mDestroyed, 3);  // the queue's reference was the last one
	// A second enqueue on a running thread does not start another worker.
	EXPECT_EQ(probe.mRanOn[0], probe.mRanOn[1]);
	EXPECT_EQ(probe.mRanOn[1], probe.mRanOn[2]);
	EXPECT_NE(probe.mRanOn[0], std::this_thread::get_id());
	for (auto id : probe.mDeliveredOn) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(TaskThreadTest, ImmediatePriorityIsDeliveredOnTheWorkerAndNeverReachesTheSubscriber) {
	Probe probe;
	Held<KOVATaskSubscriber> subscriber;
	Held<KOVATaskThread> thread;
	// Held by the test, unlike the other tasks, so that its reference count can still be read
	// after the worker has let go of it.
	Held<FakeTask> task(probe, "now", KOVATask::PRIORITY_IMMEDIATE);
	task->StartOn(*thread, *subscriber);
	ASSERT_TRUE(probe.WaitFor([&] { return probe.mDelivered.size() == 1; }));
	EXPECT_NE(probe.mDeliveredOn[0], std::this_thread::get_id());
	EXPECT_EQ(probe.mDeliveredOn[0], probe.mRanOn[0]);
	thread.Reset();  // join: the worker is done with the task's reference count
	EXPECT_EQ(subscriber->CountEveryFrame() + subscriber->CountBudgeted(), 0u);
	// A delivery on the test thread must not repeat the one already made on the worker.
	subscriber->DeliverTasks();
	EXPECT_EQ(Delivered(probe).size(), 1u);
	EXPECT_EQ(task->StrongCount(), 1u);  // only ours: the worker gave back the queue's
}

TEST(TaskThreadTest, IdleWorkerPicksUpWorkEnqueuedLater) {
	Probe probe;
	Held<KOVATaskSubscriber> subscriber;
	Held<KOVATaskThread> thread;
	(new FakeTask(probe, "first", KOVATask::PRIORITY_FRAME))->StartOn(*thread, *subscriber);
	ASSERT_TRUE(probe.WaitFor([&] { return probe.mRanOn.size() == 1; }));
	// The worker is idle once it has handed the first task over.
	ASSERT_TRUE(WaitUntil([&] { return subscriber->CountEveryFrame() == 1; }));
	(new FakeTask(probe, "second", KOVATask::PRIORITY_FRAME))->StartOn(*thread, *subscriber);
	ASSERT_TRUE(probe.WaitFor([&] { return probe.mRanOn.size() == 2; }));
	// The wait above ends when the second run begins; joining makes sure the task is in the
	// subscriber before DeliverTasks looks.
	thread.Reset();
	subscriber->DeliverTasks();
	EXPECT_EQ(Delivered(probe), (std::vector<std::string>{"first", "second"}));
}

TEST(TaskThreadTest, DestroyingTheThreadMidPassWaitsForThePass) {
	Probe probe;
	Held<KOVATaskSubscriber> subscriber;
	Held<KOVATaskThread> thread;
	(new FakeTask(probe, "slow", KOVATask::PRIORITY_FRAME, nullptr, 0.0, 50ms))->StartOn(*thread, *subscriber);
	// Without this wait the reset could come before the worker has taken the task, and the test
	// would not exercise a pass in progress.
	ASSERT_TRUE(probe.WaitFor([&] { return probe.mRunStarted; }));
	thread.Reset();
	{
		std::lock_guard<std::mutex> lock(probe.mMutex);
		EXPECT_TRUE(probe.mRunFinished);
	}
	// The pass that is waited for includes handing the finished task to the subscriber, not just
	// its Run().
	EXPECT_EQ(subscriber->CountEveryFrame(), 1u);
}

TEST(TaskQueueTest, PlainQueueHoldsTasksForeverAndGivesThemBackWhenDestroyed) {
	Probe probe;
	Held<KOVATaskSubscriber> subscriber;
	Held<KOVATaskQueue> queue;
	(new FakeTask(probe, "never", KOVATask::PRIORITY_FRAME))->StartOn(*queue, *subscriber);
	subscriber->DeliverTasks();  // a plain queue has no thread of its own: nothing ever runs it
	EXPECT_EQ(queue->CountPending(), 1u);
	EXPECT_TRUE(probe.mRanOn.empty());
	EXPECT_EQ(probe.mDestroyed, 0);
	queue.Reset();
	EXPECT_EQ(probe.mDestroyed, 1);  // the queue's reference was given back
	EXPECT_TRUE(Delivered(probe).empty());
}

TEST(TaskSubscriberTest, BudgetedDeliveryStopsAtTheLatencyAndKeepsTheRestInOrder) {
	// Every-frame and budgeted tasks with a delivery cost in device seconds, queued as a
	// worker would (one reference each), then delivered frame by frame.
	struct Case {
		const char* name;
		std::vector<double> everyFrameCosts;
		std::vector<double> budgetedCosts;
		// The length of this list also sets how many frames are run, and its sum must not exceed
		// the number of budgeted tasks.
		std::vector<size_t> budgetedPerFrame;  // budgeted deliveries in each of the frames
	};
	// Costs add up until the total passes the budget. In the second row the third task brings 0.08
	// to 0.12 and ends the frame, leaving two. In the third row 0.07 + 0.02 = 0.09 still allows
	// another task, and 0.11 does not. Each DeliverTasks call starts with a fresh budget.
	const Case cases[] = {
		{"slow every-frame list leaves the budgeted list for the next frame", {0.1, 0.1}, {0.01, 0.01, 0.01}, {0, 3}},
		{"budget runs out after the delivery that passes it", {}, {0.04, 0.04, 0.04, 0.04, 0.04}, {3, 2}},
		{"every-frame time counts against the budget", {0.07}, {0.02, 0.02, 0.02}, {2, 1}},
		{"cheap tasks all go at once", {}, {0.0, 0.0, 0.0, 0.0}, {4, 0}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// Declared before the subscriber so that it is destroyed after it; the tasks keep a
		// pointer to this clock.
		FakeTimeSource clock;
		Probe probe;
		Held<KOVATaskSubscriber> subscriber;
		std::vector<std::string> order;
		// Shared by both loops, so names are unique within a case: the first row makes f0, f1, b2,
		// b3 and b4.
		int n = 0;
		for (double cost : c.everyFrameCosts) {
			FakeTask* task = new FakeTask(probe, ("f" + std::to_string(n++)).c_str(), KOVATask::PRIORITY_FRAME, &clock, cost);
			task->AddRef();
			subscriber->QueueForDelivery(*task);
		}
		for (double cost : c.budgetedCosts) {
			std::string name = "b" + std::to_string(n++);
			order.push_back(name);
			FakeTask* task = new FakeTask(probe, name.c_str(), KOVATask::PRIORITY_BUDGETED, &clock, cost);
			task->AddRef();
			subscriber->QueueForBudgetedDelivery(*task);
		}

		size_t budgetedSoFar = 0;
		// The probe is not emptied between frames, so each frame is checked against a growing
		// prefix of the queueing order. For the second row that is b0 to b2 after the first frame
		// and b0 to b4 after the second.
		for (size_t frame = 0; frame < c.budgetedPerFrame.size(); ++frame) {
			subscriber->DeliverTasks();
			budgetedSoFar += c.budgetedPerFrame[frame];
			std::vector<std::string> budgeted;
			for (const std::string& name : Delivered(probe)) {
				if (name[0] == 'b') budgeted.push_back(name);
			}
			EXPECT_EQ(budgeted, std::vector<std::string>(order.begin(), order.begin() + (long)budgetedSoFar))
				<< "frame " << frame;
			EXPECT_EQ(subscriber->CountBudgeted(), order.size() - budgetedSoFar);
			// Every-frame tasks are not held back by the budget: in the first row both run
			// although together they cost 0.2.
			EXPECT_EQ(subscriber->CountEveryFrame(), 0u);
		}
	}
}

TEST(TaskSubscriberTest, DestroyingTheSubscriberGivesBackUndeliveredTasks) {
	Probe probe;
	{
		Held<KOVATaskSubscriber> subscriber;
		for (int32_t priority : {KOVATask::PRIORITY_FRAME, KOVATask::PRIORITY_BUDGETED}) {
			FakeTask* task = new FakeTask(probe, "t", priority);
			// This reference is the sole one, so the subscriber dropping it destroys the task and
			// mDestroyed counts it.
			task->AddRef();
			if (priority == KOVATask::PRIORITY_FRAME) subscriber->QueueForDelivery(*task);
			else subscriber->QueueForBudgetedDelivery(*task);
		}
	}
	EXPECT_EQ(probe.mDestroyed, 2);
	EXPECT_TRUE(Delivered(probe).empty());
}

// Regression: a task thread whose worker is mid-task when its context goes away must be
// joined before the simulation releases the subscriber the task is delivered to, or the
// worker writes into a freed subscriber.
TEST(TaskThreadTest, ContextShutdownJoinsTaskThreadsBeforeTheSubscriberIsFreed) {
	Probe probe;
	int id = AKUNewContext();
	KOVASim* sim = KOVAGlobals::GetGlobal<KOVASim>();
	ASSERT_NE(sim, nullptr);
	// Owned by the test and not by the context, so the thread object survives the context's
	// removal and can be questioned afterwards.
	Held<KOVATaskThread> thread;
	(new FakeTask(probe, "late", KOVATask::PRIORITY_FRAME, nullptr, 0.0, 100ms))->StartOn(*thread, *sim->GetTaskSubscriber());
	// The task is now inside its 100 ms sleep, so the removal below has to wait for it.
	ASSERT_TRUE(probe.WaitFor([&] { return probe.mRunStarted; }));
	AKURemoveContext(id);
	EXPECT_FALSE(thread->IsWorkerRunning());
	{
		std::lock_guard<std::mutex> lock(probe.mMutex);
		EXPECT_TRUE(probe.mRunFinished);
	}
	EXPECT_EQ(probe.mDestroyed, 1);  // the dying subscriber gave back its reference
	EXPECT_TRUE(Delivered(probe).empty());

	// Work enqueued after the context closed is never started.
	Held<KOVATaskSubscriber> subscriber;
	(new FakeTask(probe, "orphan", KOVATask::PRIORITY_FRAME))->StartOn(*thread, *subscriber);
	// The task is accepted and stays pending, but the enqueue no longer starts a worker, even with
	// a live subscriber.
	EXPECT_FALSE(thread->IsWorkerRunning());
	EXPECT_EQ(thread->CountPending(), 1u);
	thread.Reset();
	AKUShutdown();
}

//----------------------------------------------------------------//
// Thread wrappers

namespace {

struct WrapperProbe {
	std::atomic<int> mStarts{0};
	std::atomic<int> mEnds{0};
};

// Counts the start before it first looks at IsRunning(), so a thread stopped straight after
// Start() is still counted, and mStarts equals the number of threads that really ran.
void CountingMain(void* param, USWorkerThread& thread) {
	WrapperProbe* probe = static_cast<WrapperProbe*>(param);
	++probe->mStarts;
	while (thread.IsRunning()) USWorkerThread::Yield();
	++probe->mEnds;
}

struct LoopProbe {
	std::atomic<int> mInit{0};
	std::atomic<int> mWork{0};
	std::atomic<int> mExit{0};
	std::atomic<int> mWorkAfterExit{0};
};

void LoopInit(WorkerLoopThread* record) { ++static_cast<LoopProbe*>(record->mUserData)->mInit; }
// Checks for an earlier exit before counting the work, so work done after the exit callback leaves
// a trace of its own.
void LoopWork(WorkerLoopThread* record) {
	LoopProbe* probe = static_cast<LoopProbe*>(record->mUserData);
	if (probe->mExit > 0) ++probe->mWorkAfterExit;
	++probe->mWork;
}
void LoopExit(WorkerLoopThread* record) { ++static_cast<LoopProbe*>(record->mUserData)->mExit; }

} // namespace

TEST(WorkerThreadTest, StartWhileRunningIsIgnoredAndStartAfterStopMakesANewThread) {
	WrapperProbe probe;
	USWorkerThread thread;
	thread.Start(CountingMain, &probe, 0);
	thread.Start(CountingMain, &probe, 0);
	EXPECT_TRUE(thread.IsRunning());
	thread.Stop();
	EXPECT_FALSE(thread.IsRunning());
	// Stop() just asks the thread to end, and IsRunning() is false from then on; the counters are
	// final only after the join.
	thread.Join();
	EXPECT_EQ(probe.mStarts, 1);
	EXPECT_EQ(probe.mEnds, 1);

	// Stopped but not joined: the old thread is finished before the new one begins.
	thread.Start(CountingMain, &probe, 256 * 1024);
	thread.Stop();
	thread.Start(CountingMain, &probe, 0);
	thread.Stop();
	thread.Join();
	EXPECT_EQ(probe.mStarts, 3);
	EXPECT_EQ(probe.mEnds, 3);
}

TEST(WorkerLoopThreadTest, IdleThreadNeverWorksUntilStopThenWorksOnceAndExits) {
	LoopProbe probe;
	WorkerLoopThread* record = WorkerLoopThreadCreate(LoopInit, LoopWork, LoopExit, 20, &probe);
	ASSERT_NE(record, nullptr);
	// Waits on wake-ups because the work counter is expected to stay at zero and could not show
	// that time-outs had happened.
	ASSERT_TRUE(WaitUntil([&] { return WorkerLoopThreadWakeUps(record) >= 3; }));  // several time-outs
	EXPECT_EQ(probe.mWork, 0);
	WorkerLoopThreadStop(record);  // returns after the last work and the exit callback
	EXPECT_EQ(probe.mInit, 1);
	EXPECT_EQ(probe.mWork, 1);
	EXPECT_EQ(probe.mExit, 1);
	EXPECT_EQ(probe.mWorkAfterExit, 0);
}

TEST(WorkerLoopThreadTest, SignalledThreadWorksAfterEveryWakeUp) {
	LoopProbe probe;
	// The init and exit callbacks are optional; the last line of this test shows that a thread
	// without a work callback and user data is refused.
	WorkerLoopThread* record = WorkerLoopThreadCreate(nullptr, LoopWork, nullptr, 10, &probe);
	ASSERT_NE(record, nullptr);
	WorkerLoopThreadSignal(record);
	EXPECT_TRUE(WaitUntil([&] { return probe.mWork >= 3; }));  // the signal, then each time-out
	// Read before the stop. Time-outs may add work in between, so the check below asks for at
	// least one more, not exactly one.
	int before = probe.mWork;
	WorkerLoopThreadStop(record);
	EXPECT_GE(probe.mWork, before + 1);
	EXPECT_EQ(WorkerLoopThreadCreate(nullptr, nullptr, nullptr, 10, nullptr), nullptr);
}

TEST(WorkerLoopThreadTest, DeadlineCarriesMicrosecondsIntoSeconds) {
	struct Case {
		long sec, usec;
		// In milliseconds. The fifth row adds 999000 and 2001000 microseconds, which is exactly 3
		// seconds, so the deadline is 13 s with no nanoseconds left over.
		int32_t interval;
		long wantSec, wantNsec;
	};
	const Case cases[] = {
		{10, 0, 500, 10, 500000000},
		{10, 600000, 500, 11, 100000000},
		{10, 999999, 500, 11, 499999000},
		{10, 0, 1500, 11, 500000000},
		{10, 999000, 2001, 13, 0},
		{10, 250000, 0, 10, 250000000},
	};
	for (const Case& c : cases) {
		timeval now;
		now.tv_sec = c.sec;
		now.tv_usec = c.usec;
		timespec deadline = WorkerLoopThreadDeadline(now, c.interval);
		EXPECT_EQ(deadline.tv_sec, c.wantSec) << c.usec << " + " << c.interval;
		EXPECT_EQ(deadline.tv_nsec, c.wantNsec) << c.usec << " + " << c.interval;
		// POSIX timed waits reject a timespec whose nanoseconds reach a full second.
		EXPECT_LT(deadline.tv_nsec, 1000000000L);
	}
}
