// KOVAImageLoader.cpp: the loader's queues, workers and hand-back.
#include <gfx/images/KOVAImageLoader.h>
#include <gfx/images/KOVAImage.h>
#include <core/data/KOVADataBuffer.h>
#include <core/files/USFileUtil.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/streams/USBlockStream.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaStateGuard.h>
#include <core/tasks/SpinLockQueue.h>
#include <core/tasks/WorkerLoopThread.h>

#include <new>
#include <thread>

KOVAImageLoader::KOVAImageLoader() {
	RTTI_BEGIN(KOVAImageLoader)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

KOVAImageLoader::~KOVAImageLoader() {
	Stop();
}

bool KOVAImageLoader::Start() {
	if (IsRunning()) return true;
	mPending = SpinLockQueueCreate();
	mDone = SpinLockQueueCreate();
	if (!mPending || !mDone) {
		Stop();
		return false;
	}
	mNextWorker = 0;
	mRunning.store(true, std::memory_order_release);
	return true;
}

bool KOVAImageLoader::AffirmWorkers() {
	if (mWorkers[WORKER_COUNT - 1]) return true;
	for (WorkerLoopThread*& worker : mWorkers) {
		if (!worker) worker = WorkerLoopThreadCreate(nullptr, RunJobs, nullptr, WAIT_INTERVAL_MS, this);
		if (!worker) return false;
		WorkerLoopThreadSignal(worker);
	}
	return true;
}

void KOVAImageLoader::Stop() {
	if (!mPending && !mDone) return;
	mRunning.store(false, std::memory_order_release);
	// Each worker runs its work once more on the way out, passing what is still pending to
	// the done queue without decoding it.
	for (WorkerLoopThread*& worker : mWorkers) {
		WorkerLoopThreadStop(worker);
		worker = nullptr;
	}
	for (SpinLockQueue* queue : {mDone, mPending}) {
		while (queue) {
			Job* job = static_cast<Job*>(SpinLockQueuePop(queue));
			if (!job) break;
			ReleaseJob(job);
		}
	}
	SpinLockQueueFree(mDone, nullptr);
	SpinLockQueueFree(mPending, nullptr);
	mDone = nullptr;
	mPending = nullptr;
}

bool KOVAImageLoader::Queue(KOVAImage* image, const char* path, KOVADataBuffer* buffer, uint32_t transform) {
	if (!IsRunning() || !image || (!path && !buffer) || image->mLoadJob) return false;
	if (!AffirmWorkers()) return false;
	Job* job = new (std::nothrow) Job();
	if (!job) return false;
	job->mImage = image;
	job->mTransform = transform;
	if (buffer) {
		job->mFromBuffer = true;
		void* bytes = nullptr;
		size_t size = 0;
		buffer->LockBytes(&bytes, &size);
		if (size > 0) job->mBytes.assign(static_cast<const char*>(bytes), size);
		buffer->UnlockBytes();
	} else {
		// The working directory belongs to the main thread, which may change it meanwhile.
		job->mGivenPath = path;
		if (*path) job->mPath = USFileUtil::GetAbsoluteFilePath(path);
	}
	image->AddRef();
	image->MakeUserdataRefStrong();
	image->Clear();
	image->mLoadJob = job;
	++mJobCount;
	if (!SpinLockQueuePush(mPending, job)) {
		ReleaseJob(job);
		return false;
	}
	WorkerLoopThreadSignal(mWorkers[mNextWorker]);
	mNextWorker = (mNextWorker + 1) % WORKER_COUNT;
	return true;
}

void KOVAImageLoader::RunJobs(WorkerLoopThread* worker) {
	KOVAImageLoader* loader = static_cast<KOVAImageLoader*>(worker->mUserData);
	while (Job* job = static_cast<Job*>(SpinLockQueuePop(loader->mPending))) {
		if (loader->mRunning.load(std::memory_order_acquire) && !job->mCancelled.load(std::memory_order_relaxed)) {
			if (job->mFromBuffer) {
				USBlockStream stream;
				stream.SetBuffer(&job->mBytes[0], (uint32_t)job->mBytes.size(), (uint32_t)job->mBytes.size());
				job->mDecoded.Load(stream, job->mTransform);
			} else {
				job->mDecoded.LoadFile(job->mPath.c_str(), job->mTransform, &job->mOpened);
			}
		}
		// A node is a few bytes: a push fails only when memory has run out, and dropping the
		// job here would leak its image, so wait for memory instead.
		while (!SpinLockQueuePush(loader->mDone, job)) std::this_thread::yield();
	}
}

void KOVAImageLoader::FinishJobs() {
	while (Job* job = mDone ? static_cast<Job*>(SpinLockQueuePop(mDone)) : nullptr) {
		KOVAImage* image = job->mImage;
		image->mLoadJob = nullptr;
		// A load cancelled by a clear leaves the image as the clear did.
		if (!job->mCancelled.load(std::memory_order_relaxed)) {
			if (!job->mOpened) LogByMessageID(nullptr, KOVA_FileOpenError_S, job->mGivenPath.c_str());
			job->mDecoded.MoveTo(*image);
			image->OnPixelsReplaced();
		}
		KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
		if (runtime && runtime->IsOpen()) {
			KOVALuaStateGuard state = runtime->AcquireState();
			if (image->FetchListenerWithSelf(KOVAImage::EVENT_LOAD_END, state)) state.ProtectedCall(1, 0);
		}
		ReleaseJob(job);
	}
	// A worker that was busy, or not yet waiting, when its job was queued missed the signal
	// and would sleep out its interval: while loads are under way, wake them every frame.
	if (mJobCount > 0) {
		for (WorkerLoopThread* worker : mWorkers) WorkerLoopThreadSignal(worker);
	}
}

void KOVAImageLoader::ReleaseJob(Job* job) {
	// Only this job's mark: the listener it raised may have queued the image's next load.
	if (job->mImage->mLoadJob == job) job->mImage->mLoadJob = nullptr;
	if (mJobCount > 0) --mJobCount;
	job->mImage->DropRef();  // may destroy the image
	delete job;
}
