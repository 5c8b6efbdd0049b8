// RefillThread.cpp: registration and the refill loop. Lock order: list lock, then a source's
// lock; the thread never takes the mixer lock.
#include <audio/streaming/RefillThread.h>
#include <audio/sources/BufferedAudioSource.h>
#include <algorithm>

namespace ORVO {

RefillThread& RefillThread::instance() {
	// Never destroyed: streams may be pulled and released until the process ends.
	static RefillThread* thread = new RefillThread();
	return *thread;
}

RefillThread::~RefillThread() {
	mStopRequested = true;
	mWake.signal();
	join();
}

bool RefillThread::add(BufferedAudioSource* source) {
	RLockGuard guard(mListLock);
	if (std::find(mSources.begin(), mSources.end(), source) != mSources.end()) return false;
	mSources.push_back(source);
	if (mSources.size() == 1 && !isRunning()) start();
	mWake.signal();
	return true;
}

void RefillThread::remove(BufferedAudioSource* source) {
	RLockGuard guard(mListLock);
	auto found = std::find(mSources.begin(), mSources.end(), source);
	if (found != mSources.end()) mSources.erase(found);
}

size_t RefillThread::count() {
	RLockGuard guard(mListLock);
	return mSources.size();
}

void RefillThread::run() {
	while (!stopRequested()) {
		mWake.wait();
		if (stopRequested()) break;
		RLockGuard guard(mListLock);
		for (BufferedAudioSource* source : mSources) source->refill(mScratch);
	}
}

} // namespace ORVO
