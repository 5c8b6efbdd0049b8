// AllocationCounter.h: counts the heap allocations a piece of benchmark setup or a single
// step makes. Linking AllocationCounter.cpp replaces malloc, calloc and realloc for the whole
// program with versions that count while counting is on.
#pragma once
#include <cstdint>

namespace AllocationCounter {

/// Starts counting from 0.
void Start();
/// Stops counting and returns the allocations since Start.
uint64_t Stop();
/// True when the counter sees an allocation made on purpose: a silent zero would prove nothing.
bool Works();

} // namespace AllocationCounter
