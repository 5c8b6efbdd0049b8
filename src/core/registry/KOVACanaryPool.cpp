// KOVACanaryPool.cpp: the blocks (a header in the first slots, then the canary slots), the
// list of blocks with a free slot, and the poisoning of free slots under AddressSanitizer
// (which cannot see a use after free inside a block it handed out whole).
#include <core/registry/KOVACanaryPool.h>
#include <core/files/heap.h>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KOVA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KOVA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KOVA_POISON(p, n) ((void)(p), (void)(n))
#define KOVA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

/// A free slot holds the next free slot of its block.
struct FreeSlot {
	FreeSlot* mNext;
};

/// At the start of each block; the slots follow it.
struct BlockHeader {
	BlockHeader* mPrev;      ///< in the list of blocks with a free slot
	BlockHeader* mNext;
	FreeSlot* mFree;         ///< freed slots of this block
	uint16_t mLive;          ///< slots in use
	uint16_t mFresh;         ///< slots [mFresh, SLOTS) never handed out
	bool mListed;            ///< in the list of blocks with a free slot
};

constexpr size_t HEADER_BYTES = (sizeof(BlockHeader) + KOVACanaryPool::SLOT_BYTES - 1) / KOVACanaryPool::SLOT_BYTES * KOVACanaryPool::SLOT_BYTES;
constexpr uint16_t SLOTS = (uint16_t)((KOVACanaryPool::BLOCK_BYTES - HEADER_BYTES) / KOVACanaryPool::SLOT_BYTES);
static_assert(sizeof(FreeSlot) <= KOVACanaryPool::SLOT_BYTES, "a slot holds its free-list link");

/// The pool's state; static storage, plain pointers, so it serves objects destroyed at exit.
struct PoolState {
	std::mutex mLock;
	BlockHeader* mOpen = nullptr;   ///< blocks with a free slot (most recently opened first)
	BlockHeader* mSpare = nullptr;  ///< one empty block kept
	uint32_t mBlocks = 0;
	uint32_t mLive = 0;
};

PoolState gPool;

char* SlotsOf(BlockHeader* block) {
	return reinterpret_cast<char*>(block) + HEADER_BYTES;
}

void Open(BlockHeader* block) {
	block->mPrev = nullptr;
	block->mNext = gPool.mOpen;
	if (gPool.mOpen) gPool.mOpen->mPrev = block;
	gPool.mOpen = block;
	block->mListed = true;
}

void Close(BlockHeader* block) {
	if (block->mPrev) block->mPrev->mNext = block->mNext; else gPool.mOpen = block->mNext;
	if (block->mNext) block->mNext->mPrev = block->mPrev;
	block->mPrev = block->mNext = nullptr;
	block->mListed = false;
}

/// An empty block: every slot fresh (and poisoned).
void Reset(BlockHeader* block) {
	block->mFree = nullptr;
	block->mLive = 0;
	block->mFresh = 0;
	KOVA_POISON(SlotsOf(block), (size_t)SLOTS * KOVACanaryPool::SLOT_BYTES);
}

BlockHeader* NewBlock() {
	void* memory = heap_aligned_malloc(KOVACanaryPool::BLOCK_BYTES, KOVACanaryPool::BLOCK_BYTES);
	if (!memory) return nullptr;
	BlockHeader* block = static_cast<BlockHeader*>(memory);
	block->mPrev = block->mNext = nullptr;
	block->mListed = false;
	Reset(block);
	++gPool.mBlocks;
	return block;
}

} // namespace

void* KOVACanaryPool::Alloc() {
	std::lock_guard<std::mutex> guard(gPool.mLock);
	BlockHeader* block = gPool.mOpen;
	if (!block) {
		block = gPool.mSpare;
		gPool.mSpare = nullptr;
		if (!block) block = NewBlock();
		if (!block) return nullptr;
		Open(block);
	}
	void* slot;
	if (FreeSlot* free = block->mFree) {
		KOVA_UNPOISON(free, SLOT_BYTES);
		block->mFree = free->mNext;
		slot = free;
	} else {
		slot = SlotsOf(block) + (size_t)block->mFresh++ * SLOT_BYTES;
		KOVA_UNPOISON(slot, SLOT_BYTES);
	}
	if (++block->mLive == SLOTS) Close(block);
	++gPool.mLive;
	return slot;
}

void KOVACanaryPool::Free(void* slot) {
	if (!slot) return;
	std::lock_guard<std::mutex> guard(gPool.mLock);
	BlockHeader* block = reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(slot) & ~(uintptr_t)(BLOCK_BYTES - 1));
	FreeSlot* free = static_cast<FreeSlot*>(slot);
	free->mNext = block->mFree;
	block->mFree = free;
	KOVA_POISON(slot, SLOT_BYTES);
	--gPool.mLive;
	if (--block->mLive == 0) {
		if (block->mListed) Close(block);
		if (!gPool.mSpare) {
			Reset(block);
			gPool.mSpare = block;
		} else {
			--gPool.mBlocks;
			KOVA_UNPOISON(SlotsOf(block), (size_t)SLOTS * SLOT_BYTES);
			heap_free(block);
		}
	} else if (!block->mListed) {
		Open(block);
	}
}

uint32_t KOVACanaryPool::CountBlocks() {
	std::lock_guard<std::mutex> guard(gPool.mLock);
	return gPool.mBlocks;
}

uint32_t KOVACanaryPool::CountLive() {
	std::lock_guard<std::mutex> guard(gPool.mLock);
	return gPool.mLive;
}
