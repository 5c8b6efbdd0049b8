// heap.cpp: the engine's heap functions over the system allocator, the C heap's limits, and
// handing a freed peak back to the system.
#include <core/files/heap.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

// The sanitizers replace the C library's heap: its limits and lists are not theirs.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KOVA_GLIBC_HEAP 1
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#undef KOVA_GLIBC_HEAP
#endif
#endif
#endif

namespace {

#if defined(KOVA_GLIBC_HEAP)
// Large blocks freed since the last look, less those taken again (never below 0: a block
// taken while nothing was freed comes from fresh memory): a buffer made and freed each frame
// keeps it at its size, a loading peak let go adds its whole size.
std::atomic<int64_t> sLargeFreed{0};
std::mutex sLookMutex;
size_t sFreeAtLastLook = 0;  ///< free bytes the heap held after the last look; under sLookMutex

void NoteLargeTaken(void* block) {
	if (!block) return;
	int64_t size = (int64_t)malloc_usable_size(block);
	if (size < (int64_t)HEAP_LARGE_BLOCK) return;
	int64_t freed = sLargeFreed.load(std::memory_order_relaxed);
	while (freed > 0 && !sLargeFreed.compare_exchange_weak(freed, freed > size ? freed - size : 0,
	                                                       std::memory_order_relaxed)) {
	}
}

/// The frames' watch over their page faults (heap_frame_ended); main thread only, reset by
/// heap_set_limits.
struct FrameWatch {
	unsigned mFrames = 0;            ///< frames since the last look
	bool mStarted = false;           ///< false until the first look took its marks
	uint64_t mFaults = 0;            ///< the process's minor page faults at the last look
	size_t mHeapBytes = 0;           ///< the heap's memory from the system at the last look
	bool mFrameMarked = false;       ///< false until the first frame took its marks
	uint64_t mFrameFaults = 0;       ///< the process's minor page faults at the last frame's end
	uintptr_t mFrameBreak = 0;       ///< the end of the heap's main part at the last frame's end
	unsigned mRefaultingFrames = 0;  ///< frames since the last look past HEAP_REFAULTS_A_FRAME
	uint64_t mMostInAFrame = 0;      ///< the most pages a frame since the last look faulted
	size_t mKeptAtOnce = HEAP_KEPT_FREE;  ///< the freed top the C library keeps before it trims
	double mFaultsBeforeRaise = 0.0; ///< faults a frame before the last look's raise; 0: none
	double mLastFaults = 0.0;        ///< faults a frame at the last look
	unsigned mLooksToTrial = 0;      ///< looks left before a raised kept top is tried lower
	unsigned mTrialGap = HEAP_TRIAL_FIRST_GAP;  ///< looks from a trial that found the top needed to the next
	size_t mKeptBeforeTrial = 0;     ///< the kept top the running trial lowered; 0: no trial
	unsigned mTrialLooksLeft = 0;    ///< looks the running trial still lasts
	double mTrialAllowance = 0.0;    ///< the running trial's faults a frame at the raised top
	unsigned mTrialFrames = 0;       ///< frames of the running trial so far
	uint64_t mTrialFaults = 0;       ///< their faults, less the heap's growth
};
FrameWatch sWatch;

/// Hands every free page of the heap back to the system; under sLookMutex.
void GiveBackFree() {
	malloc_trim(0);
	sFreeAtLastLook = mallinfo2().fordblks;
}

void KeepAtOnce(size_t bytes) {
	sWatch.mKeptAtOnce = bytes;
	mallopt(M_TRIM_THRESHOLD, (int)bytes);
}

uint64_t MinorFaults() {
	struct rusage usage;
	return getrusage(RUSAGE_SELF, &usage) == 0 ? (uint64_t)usage.ru_minflt : 0;
}

/// A trial of a raised kept top a quarter as high, for HEAP_TRIAL_LOOKS looks: once its frames
/// have faulted HEAP_REFAULTS_A_FRAME pages more than they did at the raised top (less the
/// pages the heap's main part grew by), they are taking back what the lower top handed to
/// the system, and the top goes back up at once (the next trial comes twice as many looks
/// later). A trial that lasts its looks keeps the lower top: frames drawn headless re-fault
/// in a few frames of most looks, not of every look. The heap is trimmed to the lower top as
/// the trial starts.
void StartTrial() {
	sWatch.mKeptBeforeTrial = sWatch.mKeptAtOnce;
	sWatch.mTrialLooksLeft = HEAP_TRIAL_LOOKS;
	sWatch.mTrialAllowance = sWatch.mLastFaults;
	sWatch.mTrialFrames = 0;
	sWatch.mTrialFaults = 0;
	KeepAtOnce(sWatch.mKeptAtOnce / 4);
	// The C library trims its top only as a block is freed: frames that free nothing more
	// (a game gone idle) would keep what the raised top held.
	std::lock_guard<std::mutex> lock(sLookMutex);
	malloc_trim(sWatch.mKeptAtOnce);
	sFreeAtLastLook = mallinfo2().fordblks;
}

/// One frame's faults, less the pages the heap's main part grew by in it (fresh memory faults
/// in once): past HEAP_REFAULTS_A_FRAME the frame re-faulted. A level loaded and let go does
/// that in a frame, where a driver whose draw data the C library hands back faults in many.
void WatchFrame() {
	const uint64_t faults = MinorFaults();
	const uintptr_t heapEnd = (uintptr_t)sbrk(0);
	if (sWatch.mFrameMarked) {
		const uint64_t grown = heapEnd > sWatch.mFrameBreak ? (heapEnd - sWatch.mFrameBreak) / (uintptr_t)sysconf(_SC_PAGESIZE) : 0;
		const uint64_t taken = faults - sWatch.mFrameFaults;
		const uint64_t beyond = taken > grown ? taken - grown : 0;
		if (beyond > HEAP_REFAULTS_A_FRAME) ++sWatch.mRefaultingFrames;
		if (beyond > sWatch.mMostInAFrame) sWatch.mMostInAFrame = beyond;
		if (sWatch.mKeptBeforeTrial != 0) {
			++sWatch.mTrialFrames;
			sWatch.mTrialFaults += beyond;
			if ((double)sWatch.mTrialFaults > sWatch.mTrialFrames * sWatch.mTrialAllowance + HEAP_REFAULTS_A_FRAME) {
				KeepAtOnce(sWatch.mKeptBeforeTrial);
				sWatch.mKeptBeforeTrial = 0;
				sWatch.mTrialGap = sWatch.mTrialGap * 2 < HEAP_TRIAL_MOST_GAP ? sWatch.mTrialGap * 2 : HEAP_TRIAL_MOST_GAP;
				sWatch.mLooksToTrial = sWatch.mTrialGap;
			}
		}
	}
	sWatch.mFrameMarked = true;
	sWatch.mFrameFaults = faults;
	sWatch.mFrameBreak = heapEnd;
}

/// The faults a frame since the last look, less the pages the heap grew by; these are pages
/// handed to the system and taken back, or the faults of something else (a file's mapping, a
/// block of its own mapping), which a raise leaves as they were: it is undone. They raise the
/// kept top only where more than one frame of the look re-faulted (WatchFrame): a level
/// loaded and let go faults in one. A raised top is tried lower (StartTrial) now and then, so
/// that it comes back down once no frame takes its memory again.
void WatchFaults() {
	struct mallinfo2 info = mallinfo2();
	const uint64_t faults = MinorFaults();
	const size_t heapBytes = info.arena + info.hblkhd;
	if (!sWatch.mStarted) {  // the frames before took their marks at start-up: loading, not frames
		sWatch.mStarted = true;
	} else {
		const uint64_t grown = heapBytes > sWatch.mHeapBytes ? (heapBytes - sWatch.mHeapBytes) / (size_t)sysconf(_SC_PAGESIZE) : 0;
		const uint64_t taken = faults - sWatch.mFaults;
		const double perFrame = taken > grown ? (double)(taken - grown) / HEAP_LOOK_FRAMES : 0.0;
		const bool refaulting = perFrame > HEAP_REFAULTS_A_FRAME && sWatch.mRefaultingFrames > 1;
		const double before = sWatch.mFaultsBeforeRaise;
		sWatch.mFaultsBeforeRaise = 0.0;
		sWatch.mLastFaults = perFrame;
		bool trying = false;
		if (sWatch.mKeptBeforeTrial != 0) {  // its frames have not faulted more yet
			trying = --sWatch.mTrialLooksLeft > 0;
			if (!trying) {  // nor will they: the top stays lower
				sWatch.mKeptBeforeTrial = 0;
				sWatch.mLooksToTrial = 1;
			}
		}
		// Memory taken from the free lists and let go within the look (a level loaded into what
		// an earlier peak left and dropped) leaves the free bytes where they were, unseen by
		// heap_give_back_peak, and resident: where a frame of a look whose frames do not
		// re-fault took more than the memory kept, the heap's free pages go back.
		if (!refaulting && sWatch.mMostInAFrame > HEAP_KEPT_FREE / (size_t)sysconf(_SC_PAGESIZE)) {
			std::lock_guard<std::mutex> lock(sLookMutex);
			GiveBackFree();
		}
		if (trying) {
			// A trial that goes on decides nothing at this look.
		} else if (before > 0.0 && perFrame > before * 0.75) {
			KeepAtOnce(sWatch.mKeptAtOnce / 4);
		} else if (refaulting && sWatch.mKeptAtOnce < HEAP_KEPT_FREE_MOST) {
			KeepAtOnce(sWatch.mKeptAtOnce * 4);
			sWatch.mFaultsBeforeRaise = perFrame;
			sWatch.mLooksToTrial = sWatch.mTrialGap;
		} else if (!refaulting && sWatch.mKeptAtOnce > HEAP_KEPT_FREE) {
			if (sWatch.mLooksToTrial > 0) --sWatch.mLooksToTrial;
			if (sWatch.mLooksToTrial == 0) StartTrial();
		}
	}
	sWatch.mFaults = faults;
	sWatch.mHeapBytes = heapBytes;
	sWatch.mRefaultingFrames = 0;
	sWatch.mMostInAFrame = 0;
}
#endif

} // namespace

void* heap_malloc(size_t size) {
	void* block = malloc(size);
#if defined(KOVA_GLIBC_HEAP)
	if (size >= HEAP_LARGE_BLOCK) NoteLargeTaken(block);
#endif
	return block;
}

void* heap_calloc(size_t count, size_t size) {
	uint64_t total = (uint64_t)count * (uint64_t)size;
	if (count && size && (total / count != size || total > 0xFFFFFFFFull)) return nullptr;
	void* block = calloc(count, size);
#if defined(KOVA_GLIBC_HEAP)
	if (total >= HEAP_LARGE_BLOCK) NoteLargeTaken(block);
#endif
	return block;
}

void* heap_realloc(void* block, size_t size) { return realloc(block, size); }

void* heap_aligned_malloc(size_t alignment, size_t size) {
	void* block = aligned_alloc(alignment, size);
#if defined(KOVA_GLIBC_HEAP)
	if (size >= HEAP_LARGE_BLOCK) NoteLargeTaken(block);
#endif
	return block;
}

void heap_free(void* block) {
#if defined(KOVA_GLIBC_HEAP)
	size_t size = block ? malloc_usable_size(block) : 0;
	free(block);
	if (size >= HEAP_LARGE_BLOCK &&
	    sLargeFreed.fetch_add((int64_t)size, std::memory_order_relaxed) + (int64_t)size > (int64_t)HEAP_KEPT_FREE) {
		heap_give_back_peak();
	}
#else
	free(block);
#endif
}

void heap_set_limits(void) {
#if defined(KOVA_GLIBC_HEAP)
	// Setting a limit ends the C library's own raising of them: it starts out handing back
	// any free top beyond 128 KB and mapping every block from 128 KB up, and raises both only
	// when a mapped block is freed. Under those starting limits a driver's client arrays of
	// about 100 KB, freed each frame, shrank and grew the heap every frame (the first scene a
	// process drew ran up to twice as slowly); under a fixed low mapping threshold every
	// buffer above it was mapped, faulted in and unmapped at each use (a 2 MB buffer made,
	// filled and freed cost six to ten times as much as from the heap).
	// The C library trims its heap's top at once, mid-frame: a driver that frees one frame's
	// draw data before it makes the next (Mesa's software rasteriser keeps a copy of its
	// fragment state for each change of texture in a 64 KB block, 33 MB a frame at 5,000
	// changes) has it handed back and faulted in anew every frame once it passes the kept
	// top. heap_frame_ended sees those faults and raises the kept top.
	mallopt(M_MMAP_THRESHOLD, (int)HEAP_OWN_MAPPING);
	sWatch = FrameWatch();
	KeepAtOnce(HEAP_KEPT_FREE);
	std::lock_guard<std::mutex> lock(sLookMutex);
	sFreeAtLastLook = mallinfo2().fordblks;
#endif
}

void heap_give_back_peak(void) {
#if defined(KOVA_GLIBC_HEAP)
	std::lock_guard<std::mutex> lock(sLookMutex);
	sLargeFreed.store(0, std::memory_order_relaxed);
	// The free bytes counted include memory already handed back (a free block whose pages
	// went back stays on the lists), so the measure is what was freed since the last look.
	// Blocks taken from the free lists since lower the mark: once freed again they count.
	size_t free = mallinfo2().fordblks;
	if (free > sFreeAtLastLook + HEAP_KEPT_FREE) {
		GiveBackFree();
	} else if (free < sFreeAtLastLook) {
		sFreeAtLastLook = free;
	}
#endif
}

void heap_frame_ended(void) {
#if defined(KOVA_GLIBC_HEAP)
	WatchFrame();
	if (++sWatch.mFrames < HEAP_LOOK_FRAMES) return;
	sWatch.mFrames = 0;
	heap_give_back_peak();
	WatchFaults();
#endif
}

size_t heap_kept_top(void) {
#if defined(KOVA_GLIBC_HEAP)
	return sWatch.mKeptAtOnce;
#else
	return 0;
#endif
}
