// KOVASlotPool.h: fixed-size slots carved from aligned blocks, for objects made by the
// thousand whose neighbours in time should be neighbours in memory, and whose slots should
// start where the caller wants them to (a slot size that is a multiple of the cache line
// gives line-aligned slots). Slots come back through a free list per block; a block whose
// last slot goes is given back (one empty block is kept, so an object made and freed over
// and over at a block's edge does not allocate each time).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class KOVASlotPool {
public:
	/// slotBytes: at least a pointer's size (a free slot holds the next one). blockBytes: a
	/// power of two, also the blocks' alignment, holding at most 65,535 slots; from
	/// MAPPED_BLOCK_BYTES up the blocks are mapped from the system, below it they come from
	/// the heap. The block's header takes its first slots, so every slot starts at a multiple
	/// of slotBytes from the block's start.
	/// Constant-initialised: a pool in static storage serves objects destroyed at exit.
	constexpr KOVASlotPool(size_t slotBytes, size_t blockBytes) : mSlotBytes(slotBytes), mBlockBytes(blockBytes) {}
	KOVASlotPool(const KOVASlotPool&) = delete;
	KOVASlotPool& operator=(const KOVASlotPool&) = delete;

	/// A free slot; null when no block can be had. Any thread.
	void* Alloc();
	/// Gives back a slot from Alloc; null is ignored. Any thread.
	void Free(void* slot);

	/// Blocks held (in use or kept empty), and slots in use; for tests.
	uint32_t CountBlocks();
	uint32_t CountLive();
	/// The bytes of every pool's blocks mapped from the system rather than taken from the
	/// heap (a heap counter does not see them); for measurements.
	static size_t MappedBytes();

	/// Blocks from this size up are mapped from the system, aligned by trimming a mapping of
	/// twice the size: an aligned allocation from the heap leaves the unaligned rest of its
	/// chunk free beside it, and blocks of this size made one after another left most of it
	/// unused (half again the memory of the slots).
	static constexpr size_t MAPPED_BLOCK_BYTES = 64 * 1024;

private:
	struct BlockHeader;
	struct FreeSlot;

	size_t HeaderBytes() const;
	uint16_t Slots() const;
	char* SlotsOf(BlockHeader* block) const;
	void Open(BlockHeader* block);
	void Close(BlockHeader* block);
	void Reset(BlockHeader* block);
	BlockHeader* NewBlock();
	bool Mapped() const { return mBlockBytes >= MAPPED_BLOCK_BYTES; }

	const size_t mSlotBytes;
	const size_t mBlockBytes;
	std::mutex mLock;
	/// Blocks with a free slot (most recently opened first), and one empty block kept. Plain
	/// pointers: nothing is freed at exit. Lifetime: each block lives until its last slot
	/// goes and it is not the kept one.
	BlockHeader* mOpen = nullptr;
	BlockHeader* mSpare = nullptr;
	uint32_t mBlocks = 0;
	uint32_t mLive = 0;
	static std::atomic<size_t> sMappedBytes;
};
