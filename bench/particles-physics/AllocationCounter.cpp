// AllocationCounter.cpp: malloc, calloc and realloc forwarded to the C library, counted while
// counting is on (operator new goes through malloc too).
#include "AllocationCounter.h"
#include <atomic>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gAllocations{0};

void Count() {
	if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" void* malloc(size_t size) {
	Count();
	return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
	Count();
	return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) {
	Count();
	return __libc_realloc(block, size);
}

namespace AllocationCounter {

void Start() {
	gAllocations = 0;
	gCounting = true;
}

uint64_t Stop() {
	gCounting = false;
	return gAllocations;
}

bool Works() {
	Start();
	void* volatile probe = malloc(16);
	uint64_t count = Stop();
	free(probe);
	return count == 1;
}

} // namespace AllocationCounter
