// SlotPoolTest.cpp: slots of a pool with mapped blocks: where they start, their reuse, and
// the blocks going back.
#include <core/registry/KOVASlotPool.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>

TEST(SlotPoolTest, LineSizedSlotsStartLinesSitSideBySideAndTheirBlocksGoBack) {
	constexpr size_t SLOT = 640;
	constexpr size_t BLOCK = KOVASlotPool::MAPPED_BLOCK_BYTES;  // mapped blocks
	static KOVASlotPool pool(SLOT, BLOCK);
	// The pool lives on (pools free nothing at exit): in a repeated run it keeps the empty
	// block of the run before, which counts as the pool's, not as mapped before it.
	const size_t mappedBefore = KOVASlotPool::MappedBytes() - pool.CountBlocks() * BLOCK;

	// Enough for several blocks; each slot starts a line, inside its block, and slots made
	// in a row follow one another.
	std::vector<char*> slots;
	for (int i = 0; i < 500; ++i) {
		char* slot = static_cast<char*>(pool.Alloc());
		ASSERT_NE(slot, nullptr);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % 64, 0u);
		std::memset(slot, i & 0xFF, SLOT);  // the whole slot is the caller's
		slots.push_back(slot);
	}
	uint32_t adjacent = 0;
	for (size_t i = 1; i < slots.size(); ++i) {
		if (slots[i] == slots[i - 1] + SLOT) ++adjacent;
	}
	EXPECT_GE(adjacent, 490u);
	EXPECT_EQ(pool.CountLive(), 500u);
	EXPECT_EQ(KOVASlotPool::MappedBytes() - mappedBefore, pool.CountBlocks() * BLOCK);
	for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ((unsigned char)slots[i][SLOT - 1], (unsigned char)(i & 0xFF));

	// A freed slot is the next one handed out.
	char* freed = slots[250];
	pool.Free(freed);
	slots[250] = static_cast<char*>(pool.Alloc());
	EXPECT_EQ(slots[250], freed);

	// All gone: the blocks go back to the system but the one kept.
	for (char* slot : slots) pool.Free(slot);
	pool.Free(nullptr);
	EXPECT_EQ(pool.CountLive(), 0u);
	EXPECT_EQ(pool.CountBlocks(), 1u);
	EXPECT_EQ(KOVASlotPool::MappedBytes() - mappedBefore, BLOCK);
}
