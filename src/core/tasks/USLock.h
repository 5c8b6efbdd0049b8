// USLock.h: the mutex wrapper carried by every structure that threads share (task queues,
// subscribers, worker threads, data buffers, the input queue).
#pragma once
#include <mutex>

/// A non-recursive mutex. The mutex is a plain member made with the lock: there is no
/// lazy creation, so two threads taking a new lock for the first time cannot race.
class USLock {
	std::mutex mMutex;

public:
	USLock() = default;
	USLock(const USLock&) = delete;
	USLock& operator=(const USLock&) = delete;

	void Lock() { mMutex.lock(); }
	void Unlock() { mMutex.unlock(); }
	/// The underlying mutex, for condition waits on this lock.
	std::mutex& Mutex() { return mMutex; }
};

/// Holds a USLock for the rest of a scope.
class USLockGuard {
	USLock& mLock;

public:
	explicit USLockGuard(USLock& lock) : mLock(lock) { mLock.Lock(); }
	~USLockGuard() { mLock.Unlock(); }
	USLockGuard(const USLockGuard&) = delete;
	USLockGuard& operator=(const USLockGuard&) = delete;
};
