// WorkerLoopThread.h: a plain thread record that sleeps on a condition with a time-out
// and runs a work callback after each wake-up once it has been signalled. Used by the
// asynchronous image loader.
#pragma once
#include <pthread.h>
#include <cstdint>

struct WorkerLoopThread;
typedef void (*WorkerLoopThreadFunc)(WorkerLoopThread* record);

struct WorkerLoopThread {
	enum : int32_t {
		STATE_IDLE = 0,
		STATE_SIGNALLED = 1,
		STATE_STOP = 2,
	};

	pthread_t mThread;
	pthread_mutex_t mMutex;
	pthread_cond_t mCondition;
	int32_t mInterval;               ///< milliseconds: the longest sleep between two wake-ups
	int32_t mState;                  ///< guarded by mMutex
	uint32_t mWakeUps;               ///< wake-ups so far, signalled or timed out; guarded by mMutex
	WorkerLoopThreadFunc mInit;      ///< may be null
	WorkerLoopThreadFunc mWork;      ///< never null
	WorkerLoopThreadFunc mExit;      ///< may be null
	void* mUserData;                 ///< read by the callbacks
};

/// Allocates the record and starts its thread idle: it wakes every interval but does not
/// work until signalled. Returns null when work is null or the thread cannot be made.
WorkerLoopThread* WorkerLoopThreadCreate(WorkerLoopThreadFunc init, WorkerLoopThreadFunc work,
                                         WorkerLoopThreadFunc exit, int32_t intervalMs, void* userData);
/// From now on the work callback runs after every wake-up; this one wakes the thread at once.
void WorkerLoopThreadSignal(WorkerLoopThread* record);
/// Stops the thread and waits until its final work call and its exit call have returned,
/// then frees the record.
void WorkerLoopThreadStop(WorkerLoopThread* record);

/// How many times the thread has woken so far (for tests and diagnostics: several idle
/// wake-ups can be waited for instead of guessed with a sleep).
uint32_t WorkerLoopThreadWakeUps(WorkerLoopThread* record);

/// The absolute CLOCK_REALTIME deadline intervalMs after the time of day now (carry-safe).
timespec WorkerLoopThreadDeadline(const timeval& now, int32_t intervalMs);
