// RSyncEvent.h: a wake-up signal between threads. A signal given while nobody waits stays
// pending and ends the next wait at once, so no wake-up is ever lost.
#pragma once
#include <condition_variable>
#include <mutex>

namespace ORVO {

class RSyncEvent {
	std::mutex mMutex;
	std::condition_variable mCondition;
	bool mPending = false;

public:
	/// Blocks until a signal is pending, then consumes it.
	void wait();
	/// Makes a signal pending and wakes every waiter.
	void signal();
};

} // namespace ORVO
