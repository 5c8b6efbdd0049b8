// USWorkerThread.h: one POSIX thread with a run state guarded by its own lock. The owner
// starts it, asks it to stop and joins it; the thread's main function polls IsRunning.
#pragma once
#include <core/tasks/USLock.h>
#include <pthread.h>
#include <cstddef>
#include <cstdint>

class USWorkerThread {
public:
	/// Runs on the new thread; returns when IsRunning turns false (or earlier).
	using MainFunc = void (*)(void* param, USWorkerThread& thread);

	enum : int32_t {
		STATE_NEW = 0,
		STATE_RUNNING = 1,
		STATE_STOPPING = 3,
	};

private:
	USLock mLock;
	int32_t mState = STATE_NEW;   ///< guarded by mLock
	MainFunc mMain = nullptr;
	void* mParam = nullptr;
	pthread_t* mHandle = nullptr; ///< heap record of the thread id; null until started, and again after Join

	static void* EntryPoint(void* self);

public:
	USWorkerThread() = default;
	/// Frees the handle record; neither stops nor joins (the owner does both first).
	~USWorkerThread();
	USWorkerThread(const USWorkerThread&) = delete;
	USWorkerThread& operator=(const USWorkerThread&) = delete;

	/// Starts the thread with main(param, *this); nothing when already running. A stack size
	/// of 0 keeps the default. A thread that was stopped but not joined is joined first,
	/// so there is never more than one thread per wrapper.
	void Start(MainFunc main, void* param, size_t stackSize);
	/// Asks the thread to end (state 3); does not wait.
	void Stop();
	/// Waits for the thread when one was started and not yet joined.
	void Join();
	/// True while the state is running (1).
	bool IsRunning();
	int32_t GetState();
	/// Gives up the processor.
	static void Yield();
};
