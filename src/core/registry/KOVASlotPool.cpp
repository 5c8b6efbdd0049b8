// KOVASlotPool.cpp: the blocks (a header in the first slots, then the slots), the list of
// blocks with a free slot, and the poisoning of free slots under AddressSanitizer (which
// cannot see a use after free inside a block it handed out whole).
#include <core/registry/KOVASlotPool.h>
#include <core/files/heap.h>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KOVA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KOVA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KOVA_POISON(p, n) ((void)(p), (void)(n))
#define KOVA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

/// A free slot holds the next free slot of its block.
struct KOVASlotPool::FreeSlot {
	FreeSlot* mNext;
};

namespace {

void* MapAligned(size_t bytes) {
	void* mapping = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (mapping == MAP_FAILED) return nullptr;
	char* start = static_cast<char*>(mapping);
	char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + bytes - 1) & ~(uintptr_t)(bytes - 1));
	if (aligned != start) munmap(start, (size_t)(aligned - start));
	char* end = aligned + bytes;
	if (end != start + 2 * bytes) munmap(end, (size_t)(start + 2 * bytes - end));
	return aligned;
}

} // namespace

std::atomic<size_t> KOVASlotPool::sMappedBytes{0};

/// At the start of each block; the slots follow it.
struct KOVASlotPool::BlockHeader {
	BlockHeader* mPrev;  ///< in the list of blocks with a free slot
	BlockHeader* mNext;
	FreeSlot* mFree;     ///< freed slots of this block
	uint16_t mLive;      ///< slots in use
	uint16_t mFresh;     ///< slots [mFresh, Slots()) never handed out
	bool mListed;        ///< in the list of blocks with a free slot
};

size_t KOVASlotPool::HeaderBytes() const {
	return (sizeof(BlockHeader) + mSlotBytes - 1) / mSlotBytes * mSlotBytes;
}

uint16_t KOVASlotPool::Slots() const {
	return (uint16_t)((mBlockBytes - HeaderBytes()) / mSlotBytes);
}

char* KOVASlotPool::SlotsOf(BlockHeader* block) const {
	return reinterpret_cast<char*>(block) + HeaderBytes();
}

void KOVASlotPool::Open(BlockHeader* block) {
	block->mPrev = nullptr;
	block->mNext = mOpen;
	if (mOpen) mOpen->mPrev = block;
	mOpen = block;
	block->mListed = true;
}

void KOVASlotPool::Close(BlockHeader* block) {
	if (block->mPrev) block->mPrev->mNext = block->mNext; else mOpen = block->mNext;
	if (block->mNext) block->mNext->mPrev = block->mPrev;
	block->mPrev = block->mNext = nullptr;
	block->mListed = false;
}

void KOVASlotPool::Reset(BlockHeader* block) {
	block->mFree = nullptr;
	block->mLive = 0;
	block->mFresh = 0;
	KOVA_POISON(SlotsOf(block), (size_t)Slots() * mSlotBytes);
}

KOVASlotPool::BlockHeader* KOVASlotPool::NewBlock() {
	void* memory = Mapped() ? MapAligned(mBlockBytes) : heap_aligned_malloc(mBlockBytes, mBlockBytes);
	if (!memory) return nullptr;
	if (Mapped()) sMappedBytes.fetch_add(mBlockBytes, std::memory_order_relaxed);
	BlockHeader* block = static_cast<BlockHeader*>(memory);
	block->mPrev = block->mNext = nullptr;
	block->mListed = false;
	Reset(block);
	++mBlocks;
	return block;
}

void* KOVASlotPool::Alloc() {
	std::lock_guard<std::mutex> guard(mLock);
	BlockHeader* block = mOpen;
	if (!block) {
		block = mSpare;
		mSpare = nullptr;
		if (!block) block = NewBlock();
		if (!block) return nullptr;
		Open(block);
	}
	void* slot;
	if (FreeSlot* free = block->mFree) {
		KOVA_UNPOISON(free, mSlotBytes);
		block->mFree = free->mNext;
		slot = free;
	} else {
		slot = SlotsOf(block) + (size_t)block->mFresh++ * mSlotBytes;
		KOVA_UNPOISON(slot, mSlotBytes);
	}
	if (++block->mLive == Slots()) Close(block);
	++mLive;
	return slot;
}

void KOVASlotPool::Free(void* slot) {
	if (!slot) return;
	std::lock_guard<std::mutex> guard(mLock);
	BlockHeader* block = reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(slot) & ~(uintptr_t)(mBlockBytes - 1));
	FreeSlot* free = static_cast<FreeSlot*>(slot);
	free->mNext = block->mFree;
	block->mFree = free;
	KOVA_POISON(slot, mSlotBytes);
	--mLive;
	if (--block->mLive == 0) {
		if (block->mListed) Close(block);
		if (!mSpare) {
			Reset(block);
			mSpare = block;
		} else {
			--mBlocks;
			KOVA_UNPOISON(SlotsOf(block), (size_t)Slots() * mSlotBytes);
			if (Mapped()) {
				munmap(block, mBlockBytes);
				sMappedBytes.fetch_sub(mBlockBytes, std::memory_order_relaxed);
			} else {
				heap_free(block);
			}
		}
	} else if (!block->mListed) {
		Open(block);
	}
}

uint32_t KOVASlotPool::CountBlocks() {
	std::lock_guard<std::mutex> guard(mLock);
	return mBlocks;
}

uint32_t KOVASlotPool::CountLive() {
	std::lock_guard<std::mutex> guard(mLock);
	return mLive;
}

size_t KOVASlotPool::MappedBytes() {
	return sMappedBytes.load(std::memory_order_relaxed);
}
