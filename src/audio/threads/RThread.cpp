// RThread.cpp: starting and joining. The running flag is raised before the thread exists, so
// two quick starts can never make two threads.
#include <audio/threads/RThread.h>
#include <cstdio>
#include <system_error>

namespace ORVO {

RThread::~RThread() {
	join();
}

void RThread::join() {
	if (mThread.joinable()) mThread.join();
}

bool RThread::start() {
	if (mRunning.exchange(true)) return false;
	// A body that ended before leaves a finished thread to collect.
	if (mThread.joinable()) mThread.join();
	try {
		mThread = std::thread(Starter, this);
	} catch (const std::system_error& error) {
		mRunning = false;
		printf("%d %s\n", error.code().value(), error.code().message().c_str());
		return false;
	}
	return true;
}

void RThread::Starter(RThread* thread) {
	thread->mStopRequested = false;
	thread->run();
	thread->mRunning = false;
}

} // namespace ORVO
