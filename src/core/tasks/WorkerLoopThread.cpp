// WorkerLoopThread.cpp: the wait-and-work loop. The state is read and written under the
// record's mutex; callbacks run outside it.
#include <core/tasks/WorkerLoopThread.h>
#include <core/files/heap.h>
#include <sys/time.h>

namespace {

// Runs a background thread that alternates a timed wait with a work callback; the state, condition
// and wake-up count are shared under the record's mutex. Nothing here sets the state back to idle,
// so after one signal the work follows each wake-up until a stop. Stopping changes the state,
// joins the thread and then frees the record, so the pointer must not be used afterwards.
void* WorkerLoopThreadMain(void* param) {
	WorkerLoopThread* record = static_cast<WorkerLoopThread*>(param);
	if (record->mInit) record->mInit(record);

	for (;;) {
		timeval now;
		gettimeofday(&now, nullptr);
		timespec deadline = WorkerLoopThreadDeadline(now, record->mInterval);

		pthread_mutex_lock(&record->mMutex);
		// A stop that came before this wait would otherwise only be seen after the time-out.
		if (record->mState != WorkerLoopThread::STATE_STOP) {
			// The wait releases the mutex while sleeping and holds it again on return. Its result
			// is ignored because a signal, a time-out and a spurious wake-up all lead to the same
			// state check.
			pthread_cond_timedwait(&record->mCondition, &record->mMutex, &deadline);
			++record->mWakeUps;
		}
		int32_t state = record->mState;
		pthread_mutex_unlock(&record->mMutex);

		if (state == WorkerLoopThread::STATE_STOP) break;
		if (state == WorkerLoopThread::STATE_SIGNALLED) record->mWork(record);
	}

	// This last call runs even if the thread was never signalled, so the work callback must cope
	// with having nothing to do.
	record->mWork(record);
	if (record->mExit) record->mExit(record);
	return nullptr;
}

void SetState(WorkerLoopThread* record, int32_t state) {
	pthread_mutex_lock(&record->mMutex);
	record->mState = state;
	pthread_cond_signal(&record->mCondition);
	pthread_mutex_unlock(&record->mMutex);
}

} // namespace

timespec WorkerLoopThreadDeadline(const timeval& now, int32_t intervalMs) {
	if (intervalMs < 0) intervalMs = 0;
	// Example: 10 s and 900000 us plus 1250 ms gives 1150000 us here, then 10 + 1 + 1 = 12 s with
	// 150000 us left.
	long long usec = (long long)now.tv_usec + (long long)(intervalMs % 1000) * 1000;
	long long sec = (long long)now.tv_sec + intervalMs / 1000 + usec / 1000000;
	usec %= 1000000;
	timespec deadline;
	deadline.tv_sec = (time_t)sec;
	deadline.tv_nsec = (long)(usec * 1000);
	return deadline;
}

WorkerLoopThread* WorkerLoopThreadCreate(WorkerLoopThreadFunc init, WorkerLoopThreadFunc work,
                                         WorkerLoopThreadFunc exit, int32_t intervalMs, void* userData) {
	if (!work) return nullptr;
	WorkerLoopThread* record = static_cast<WorkerLoopThread*>(heap_calloc(1, sizeof(WorkerLoopThread)));
	if (!record) return nullptr;
	record->mInterval = intervalMs;
	record->mState = WorkerLoopThread::STATE_IDLE;
	record->mInit = init;
	record->mWork = work;
	record->mExit = exit;
	record->mUserData = userData;
	// The thread may lock the mutex as soon as it exists, so everything it reads is set up before
	// pthread_create.
	pthread_cond_init(&record->mCondition, nullptr);
	pthread_mutex_init(&record->mMutex, nullptr);
	if (pthread_create(&record->mThread, nullptr, WorkerLoopThreadMain, record) != 0) {
		pthread_cond_destroy(&record->mCondition);
		pthread_mutex_destroy(&record->mMutex);
		heap_free(record);
		return nullptr;
	}
	return record;
}

void WorkerLoopThreadSignal(WorkerLoopThread* record) {
	if (record) SetState(record, WorkerLoopThread::STATE_SIGNALLED);
}

uint32_t WorkerLoopThreadWakeUps(WorkerLoopThread* record) {
	if (!record) return 0;
	pthread_mutex_lock(&record->mMutex);
	uint32_t wakeUps = record->mWakeUps;
	pthread_mutex_unlock(&record->mMutex);
	return wakeUps;
}

void WorkerLoopThreadStop(WorkerLoopThread* record) {
	if (!record) return;
	SetState(record, WorkerLoopThread::STATE_STOP);
	// The thread uses the mutex and the record until it returns, so both must outlive the join.
	pthread_join(record->mThread, nullptr);
	pthread_cond_destroy(&record->mCondition);
	pthread_mutex_destroy(&record->mMutex);
	heap_free(record);
}
