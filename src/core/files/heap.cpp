// heap.cpp: the engine's heap functions over the system allocator, the C heap's limits, and
// handing a freed peak back to the system.
#include <core/files/heap.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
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
	mallopt(M_MMAP_THRESHOLD, (int)HEAP_OWN_MAPPING);
	mallopt(M_TRIM_THRESHOLD, (int)HEAP_KEPT_FREE);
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
		malloc_trim(0);
		sFreeAtLastLook = mallinfo2().fordblks;
	} else if (free < sFreeAtLastLook) {
		sFreeAtLastLook = free;
	}
#endif
}
