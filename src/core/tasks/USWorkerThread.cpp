// USWorkerThread.cpp: thread start with an optional stack size, state under the lock, and
// the process-wide key under which each started thread records its wrapper.
#include <core/tasks/USWorkerThread.h>
#include <core/files/heap.h>
#include <sched.h>
#include <cstring>

namespace {

// Made when static data is initialised, deleted at exit. Each worker stores its wrapper
// here before its main function runs.
struct ThreadKey {
	pthread_key_t mKey;
	ThreadKey() { pthread_key_create(&mKey, nullptr); }
	~ThreadKey() { pthread_key_delete(mKey); }
};
ThreadKey sThreadKey;

} // namespace

USWorkerThread::~USWorkerThread() {
	heap_free(mHandle);
	mHandle = nullptr;
}

void* USWorkerThread::EntryPoint(void* self) {
	USWorkerThread* thread = static_cast<USWorkerThread*>(self);
	pthread_setspecific(sThreadKey.mKey, thread);
	thread->mMain(thread->mParam, *thread);
	return nullptr;
}

void USWorkerThread::Start(MainFunc main, void* param, size_t stackSize) {
	mLock.Lock();
	int32_t state = mState;
	mLock.Unlock();
	if (state == STATE_RUNNING) return;

	// A previous thread that was asked to stop is still winding down: wait for it before
	// the state turns back to running, or it would keep going beside the new one.
	Join();

	mLock.Lock();
	mState = STATE_RUNNING;
	mLock.Unlock();

	mMain = main;
	mParam = param;
	mHandle = static_cast<pthread_t*>(heap_calloc(1, sizeof(pthread_t)));

	pthread_attr_t attr;
	pthread_attr_init(&attr);
	if (stackSize != 0) pthread_attr_setstacksize(&attr, stackSize);
	if (pthread_create(mHandle, &attr, EntryPoint, this) != 0) {
		heap_free(mHandle);
		mHandle = nullptr;
		mLock.Lock();
		mState = STATE_NEW;
		mLock.Unlock();
	}
	pthread_attr_destroy(&attr);
}

void USWorkerThread::Stop() {
	mLock.Lock();
	mState = STATE_STOPPING;
	mLock.Unlock();
}

void USWorkerThread::Join() {
	if (!mHandle) return;
	pthread_join(*mHandle, nullptr);
	heap_free(mHandle);
	mHandle = nullptr;
}

bool USWorkerThread::IsRunning() {
	return GetState() == STATE_RUNNING;
}

int32_t USWorkerThread::GetState() {
	mLock.Lock();
	int32_t state = mState;
	mLock.Unlock();
	return state;
}

void USWorkerThread::Yield() {
	sched_yield();
}
