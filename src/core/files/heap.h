// heap.h: the engine's heap functions. Engine code allocates through these so that
// one place decides where memory comes from.
#pragma once
#include <cstddef>

extern "C" {
/// Allocates size bytes; null on failure.
void* heap_malloc(size_t size);
/// Allocates count * size zero-filled bytes; null when the product overflows 32 bits or on failure.
void* heap_calloc(size_t count, size_t size);
/// Resizes a block from heap_malloc; null on failure (the old block stays valid).
void* heap_realloc(void* block, size_t size);
/// Allocates size bytes at a multiple of alignment (a power of two, at least the size of a
/// pointer; size a multiple of it); null on failure. Released by heap_free.
void* heap_aligned_malloc(size_t alignment, size_t size);
/// Releases a block from heap_malloc or heap_aligned_malloc; null is ignored.
void heap_free(void* block);
}
