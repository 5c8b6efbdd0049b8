// RSyncEvent.cpp: the pending flag turns a condition variable into an event that keeps
// signals given while its thread was busy.
#include <audio/threads/RSyncEvent.h>

namespace ORVO {

void RSyncEvent::wait() {
	std::unique_lock<std::mutex> lock(mMutex);
	mCondition.wait(lock, [this] { return mPending; });
	mPending = false;
}

void RSyncEvent::signal() {
	{
		std::lock_guard<std::mutex> lock(mMutex);
		mPending = true;
	}
	mCondition.notify_all();
}

} // namespace ORVO
