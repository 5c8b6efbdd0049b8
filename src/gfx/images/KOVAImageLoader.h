// KOVAImageLoader.h: background image decoding for one simulation. Two worker-loop threads take
// jobs from a spin-locked queue, decode them into their images and queue them back; the main
// thread hands finished jobs to their images once per frame update (EVENT_LOAD_END).
#pragma once
#include <core/registry/KOVAObjectBase.h>
#include <core/strings/STLString.h>
#include <atomic>
#include <cstdint>

class KOVADataBuffer;
class KOVAImage;
struct SpinLockQueue;
struct WorkerLoopThread;

/// A per-context singleton (KOVAGlobals), made and started by the simulation's constructor
/// and stopped by its destructor or its own, whichever comes first. Every method is called
/// on the main thread; the workers never look at the context (a file that does not open is
/// reported at the hand-back, on the main thread).
class KOVAImageLoader : public virtual KOVAObjectBase {
public:
	static constexpr uint32_t WORKER_COUNT = 2;
	static constexpr int32_t WAIT_INTERVAL_MS = 500;  ///< the workers' longest sleep

private:
	/// One load. Between queueing and hand-back only the worker that took it touches the
	/// image and mOpened; the image is referenced (its userdata held strongly) so that Lua
	/// cannot collect it meanwhile. A buffer's bytes are copied when the load is queued: a
	/// worker never waits for a buffer that the main thread holds open (a stream over it).
	struct Job {
		KOVAImage* mImage = nullptr;
		bool mFromBuffer = false;
		STLString mBytes;                   ///< the buffer's bytes
		STLString mPath;                    ///< absolute (fixed on the main thread)
		STLString mGivenPath;               ///< as the caller gave it, for the message
		uint32_t mTransform = 0;
		bool mOpened = true;                ///< false when the file did not open
	};

	SpinLockQueue* mPending = nullptr;      ///< main thread pushes, workers pop
	SpinLockQueue* mDone = nullptr;         ///< workers push, main thread pops
	WorkerLoopThread* mWorkers[WORKER_COUNT] = {};
	std::atomic<bool> mRunning{false};      ///< read by the workers
	uint32_t mNextWorker = 0;               ///< the worker to wake for the next job
	uint32_t mJobCount = 0;                 ///< queued and not yet handed back

	/// Starts the workers unless they run. They start with the first job rather than with the
	/// loader: most contexts never load in the background, and a process that forks (test
	/// harnesses do) must not own threads its child would wait for at exit.
	bool AffirmWorkers();
	/// A worker's work: decodes every pending job (or, once stopped, passes it on undecoded).
	static void RunJobs(WorkerLoopThread* worker);
	/// Clears the image's loading mark, drops the job's reference and frees it.
	void ReleaseJob(Job* job);

public:
	KOVAImageLoader();
	/// Stops the workers first.
	~KOVAImageLoader() override;
	const char* GetClassName() const override { return "KOVAImageLoader"; }

	/// Makes the queues; true when running.
	bool Start();
	/// Stops and joins the workers (a decode under way finishes first), then drops every job
	/// not handed back: its image is left unloaded, its references released.
	void Stop();
	bool IsRunning() const { return mRunning.load(std::memory_order_relaxed); }

	/// Queues a load of the file (path) or of the buffer's bytes as they are now into image,
	/// clears the image and marks it loading. False (nothing queued) when not running, without an image or a source, or
	/// while the image is already loading.
	bool Queue(KOVAImage* image, const char* path, KOVADataBuffer* buffer, uint32_t transform);
	/// Hands every finished job back: the image's loading mark is cleared, message 2 is logged
	/// for a file that did not open, and the image's EVENT_LOAD_END listener is called. While
	/// jobs remain, the workers are woken again (a signal that came while a worker was not
	/// waiting is otherwise only noticed at the end of its interval).
	void FinishJobs();
	uint32_t GetJobCount() const { return mJobCount; }
};
