// KOVAImageLoader.h: background image decoding for one simulation. Two worker-loop threads take
// jobs from a spin-locked queue, decode each into an image of the job's own and queue it back;
// the main thread moves the pixels into their image and raises its EVENT_LOAD_END once per
// frame update.
#pragma once
#include <gfx/images/KOVAImage.h>
#include <core/registry/KOVAObjectBase.h>
#include <core/strings/STLString.h>
#include <atomic>
#include <cstdint>

class KOVADataBuffer;
struct SpinLockQueue;
struct WorkerLoopThread;

/// One background load. Made, handed back and freed on the main thread; between queueing and
/// hand-back the worker that took it touches only mDecoded and mOpened, never the image, so
/// that whatever the main thread does to the image meanwhile (clears it, releases its texture)
/// races with nothing. The image is referenced (its userdata held strongly) until the job is
/// freed, so that Lua cannot collect it meanwhile. A buffer's bytes are copied when the load
/// is queued: a worker never waits for a buffer that the main thread holds open (a stream).
struct KOVAImageLoadJob {
	KOVAImage* mImage = nullptr;        ///< referenced; main thread only
	KOVAImage mDecoded;                 ///< the worker's; moved into mImage at hand-back
	bool mFromBuffer = false;
	STLString mBytes;                   ///< the buffer's bytes
	STLString mPath;                    ///< absolute (fixed on the main thread)
	STLString mGivenPath;               ///< as the caller gave it, for the message
	uint32_t mTransform = 0;
	bool mOpened = true;                ///< false when the file did not open (the worker's)
	/// Set on the main thread when the image was cleared while loading (KOVAImage::Clear): the
	/// worker decodes nothing more and the hand-back leaves the image empty.
	std::atomic<bool> mCancelled{false};
};

/// A per-context singleton (KOVAGlobals), made and started by the simulation's constructor
/// and stopped by its destructor or its own, whichever comes first. Every method is called
/// on the main thread; the workers never look at the context (a file that does not open is
/// reported at the hand-back, on the main thread).
class KOVAImageLoader : public virtual KOVAObjectBase {
public:
	static constexpr uint32_t WORKER_COUNT = 2;
	static constexpr int32_t WAIT_INTERVAL_MS = 500;  ///< the workers' longest sleep

private:
	using Job = KOVAImageLoadJob;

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
	/// Clears the image's loading mark when it still names this job (a listener may have
	/// queued another load), drops the job's reference and frees it.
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
	/// Hands every finished job back: the image's loading mark is cleared; unless the load was
	/// cancelled, the decoded pixels move into the image (nothing when decoding failed) and
	/// message 2 is logged for a file that did not open; the image's EVENT_LOAD_END listener
	/// is called in every case. While
	/// jobs remain, the workers are woken again (a signal that came while a worker was not
	/// waiting is otherwise only noticed at the end of its interval).
	void FinishJobs();
	uint32_t GetJobCount() const { return mJobCount; }
	/// Main thread, from KOVAImage::Clear on a loading image: the load's result is dropped
	/// (and not decoded, when no worker has started on it yet); the hand-back still comes.
	static void Cancel(Job& job) { job.mCancelled.store(true, std::memory_order_relaxed); }
};
