// AllocationCounter.cpp: malloc, calloc, realloc, the aligned allocations and free forwarded
// to the C library, counted while counting is on (operator new and delete, aligned or not,
// go through them too).
#include "AllocationCounter.h"
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>

extern "C" {
// glibc's own entry points. Calling malloc by its plain name from the replacements would re-enter
// them.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gAllocations{0};
std::atomic<int64_t> gBytes{0};

// Runs before the allocation is tried, so a request that fails is counted too.
void Count() {
	if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// Uses the block's usable size, not the requested one, because free is given no size: both
// directions then move the total by the same amount.
void CountBytes(void* block, int64_t sign) {
	if (block && gCounting.load(std::memory_order_relaxed)) {
		gBytes.fetch_add(sign * (int64_t)malloc_usable_size(block), std::memory_order_relaxed);
	}
}

} // namespace

extern "C" void* malloc(size_t size) {
	Count();
	void* block = __libc_malloc(size);
	CountBytes(block, 1);
	return block;
}

extern "C" void* calloc(size_t count, size_t size) {
	Count();
	void* block = __libc_calloc(count, size);
	CountBytes(block, 1);
	return block;
}

extern "C" void* realloc(void* block, size_t size) {
	Count();
	// Subtracted before the call, since the old block may be gone afterwards. With size 0 a null
	// result means it was freed, and nothing is added back.
	CountBytes(block, -1);
	void* moved = __libc_realloc(block, size);
	// A failed realloc leaves the old block: it is counted again.
	CountBytes(moved ? moved : (size ? block : nullptr), 1);
	return moved;
}

extern "C" void* memalign(size_t alignment, size_t size) {
	Count();
	void* block = __libc_memalign(alignment, size);
	CountBytes(block, 1);
	return block;
}

extern "C" void* aligned_alloc(size_t alignment, size_t size) {
	return memalign(alignment, size);
}

extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
	// The second test rejects values that are not powers of two: 24 & 23 is 16, so EINVAL.
	if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
	void* block = memalign(alignment, size);
	if (!block && size) return ENOMEM;
	*out = block;
	return 0;
}

extern "C" void free(void* block) {
	// The size has to be read while the block is still allocated.
	CountBytes(block, -1);
	__libc_free(block);
}

namespace AllocationCounter {

void Start() {
	gAllocations = 0;
	gBytes = 0;
	gCounting = true;
}

uint64_t Stop() {
	gCounting = false;
	return gAllocations;
}

int64_t NetBytes() {
	return gBytes;
}

bool Works() {
	Start();
	// The volatile pointer keeps the compiler from removing the malloc and free pair. The probe
	// restarts the counters, so earlier figures are lost.
	void* volatile probe = malloc(16);
	uint64_t count = Stop();
	free(probe);
	return count == 1;
}

} // namespace AllocationCounter
