// RThread.h: a joinable thread object whose body is a virtual run(). The audio library's
// streaming thread derives from it.
#pragma once
#include <atomic>
#include <thread>

namespace ORVO {

class RThread {
	std::thread mThread;
	std::atomic<bool> mRunning{false};

	static void Starter(RThread* thread);

protected:
	std::atomic<bool> mStopRequested{false};

	/// The thread body.
	virtual void run() = 0;
	/// Waits for the body to return. A subclass whose body uses its own members asks it to
	/// stop and joins in its destructor, before those members go.
	void join();

public:
	RThread() = default;
	RThread(const RThread&) = delete;
	RThread& operator=(const RThread&) = delete;
	/// Joins the thread while it runs: a subclass asks its body to stop before this runs.
	virtual ~RThread();

	/// Starts the body on a new thread and returns at once; false when it already runs or the
	/// thread cannot be made (then "<errno> <text>" goes to standard output).
	bool start();
	bool isRunning() const { return mRunning.load(); }
	bool stopRequested() const { return mStopRequested.load(); }
};

} // namespace ORVO
