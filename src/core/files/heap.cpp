// heap.cpp: the engine's heap functions over the system allocator.
#include <core/files/heap.h>
#include <cstdint>
#include <cstdlib>

void* heap_malloc(size_t size) { return malloc(size); }

void* heap_calloc(size_t count, size_t size) {
	uint64_t total = (uint64_t)count * (uint64_t)size;
	if (count && size && (total / count != size || total > 0xFFFFFFFFull)) return nullptr;
	return calloc(count, size);
}

void* heap_realloc(void* block, size_t size) { return realloc(block, size); }

void* heap_aligned_malloc(size_t alignment, size_t size) { return aligned_alloc(alignment, size); }

void heap_free(void* block) { free(block); }
