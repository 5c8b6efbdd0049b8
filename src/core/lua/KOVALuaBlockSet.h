// KOVALuaBlockSet.h: the addresses of a Lua state's live engine userdata blocks, so that a
// compiled call (KOVALuaCompiledCalls), handed a bare pointer by the FFI, reads nothing at it
// until the pointer is known to be such a block.
//
// An open-addressing hash set of addresses: a power-of-two table probed linearly, deletion by
// backward shift (no tombstones), kept between an eighth and a half full. 8 bytes a slot, so
// 16 to 32 bytes a live block once grown, 64 at most after a shrink.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

class KOVALuaBlockSet {
	static constexpr size_t MIN_SLOTS = 16;
	/// Empty slots hold 0: null is never a member.
	std::unique_ptr<uintptr_t[]> mSlots;
	size_t mMask = 0;
	size_t mCount = 0;

	size_t Home(uintptr_t key) const {
		// Blocks are 16-byte aligned: the multiplier spreads the bits above; the top ones index.
		return (size_t)((key * UINT64_C(0x9E3779B97F4A7C15)) >> 32) & mMask;
	}
	void Resize(size_t slots);

public:
	KOVALuaBlockSet() { Resize(MIN_SLOTS); }
	KOVALuaBlockSet(const KOVALuaBlockSet&) = delete;
	KOVALuaBlockSet& operator=(const KOVALuaBlockSet&) = delete;

	/// True when block was inserted and not erased since.
	bool Contains(const void* block) const {
		const uintptr_t key = reinterpret_cast<uintptr_t>(block);
		for (size_t i = Home(key);; i = (i + 1) & mMask) {
			const uintptr_t slot = mSlots[i];
			if (slot == key) return key != 0;
			if (slot == 0) return false;
		}
	}
	/// Adds block (not null); nothing when it is a member already.
	void Insert(const void* block);
	/// Removes block when it is a member.
	void Erase(const void* block);
	/// Removes every member and gives back the memory of a grown table.
	void Clear() { Resize(MIN_SLOTS); }
	size_t Size() const { return mCount; }
	size_t Slots() const { return mMask + 1; }
};
