// KOVACanaryPool.h: where canaries live: a slot pool (KOVASlotPool) of 16-byte slots, so that
// the canaries of objects made one after another share cache lines: a moving sprite's weak
// checks and its retain read its canary every frame.
#pragma once
#include <cstddef>
#include <cstdint>

class KOVACanaryPool {
public:
	static constexpr size_t BLOCK_BYTES = 4096;  ///< also the blocks' alignment
	static constexpr size_t SLOT_BYTES = 16;

	/// A free slot of SLOT_BYTES; null when no block can be had. Any thread (objects are
	/// main-thread, but a worker may drop the last reference of a task).
	static void* Alloc();
	/// Gives back a slot from Alloc; null is ignored.
	static void Free(void* slot);

	/// Blocks held (in use or kept empty), and slots in use; for tests.
	static uint32_t CountBlocks();
	static uint32_t CountLive();
};
