// AllocationCounter.h: counts the heap allocations a piece of benchmark setup or a single
// step makes, and the bytes it leaves allocated. Linking AllocationCounter.cpp replaces
// malloc, calloc, realloc and free for the whole program with versions that count while
// counting is on.
#pragma once
#include <cstdint>

namespace AllocationCounter {

/// Starts counting from 0.
void Start();
/// Stops counting and returns the allocations since Start.
uint64_t Stop();
/// Bytes allocated minus bytes freed (usable block sizes) since Start, counting until Stop.
int64_t NetBytes();
/// True when the counter sees an allocation made on purpose: a silent zero would prove nothing.
bool Works();

} // namespace AllocationCounter
