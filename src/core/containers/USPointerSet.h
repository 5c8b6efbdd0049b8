// USPointerSet.h: a set of pointers with adding, removing and the membership test in constant
// time, walked in a fixed order: the order they came in, a removed one's place taken by the
// last. The same calls in the same order give the same walk, whatever the addresses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename TYPE>
class USPointerSet {
	std::vector<TYPE*> mItems;
	/// Open addressing with linear probing over the items: each slot holds 0 (free) or an
	/// item's index in mItems plus 1. A power of two long, at most three quarters in use;
	/// none until the first item comes.
	std::vector<uint32_t> mSlots;

	size_t Mask() const { return mSlots.size() - 1; }
	/// The first slot tried for item: the high bits of a multiplicative hash, so that the
	/// always-zero low bits of aligned addresses do not crowd the table.
	size_t Home(const TYPE* item) const {
		uint64_t h = (uint64_t)(uintptr_t)item * 0x9E3779B97F4A7C15ull;
		return (size_t)(h >> 32) & Mask();
	}
	/// The slot that names item, or the free slot where it would go. Only with slots.
	size_t Find(const TYPE* item) const {
		size_t s = Home(item);
		while (mSlots[s] && mItems[mSlots[s] - 1] != item) s = (s + 1) & Mask();
		return s;
	}
	void Rebuild(size_t slots) {
		mSlots.assign(slots, 0);
		for (uint32_t i = 0; i < mItems.size(); ++i) mSlots[Find(mItems[i])] = i + 1;
	}
	/// Frees slot s, moving later entries of its probe run back so that each stays
	/// reachable from its home slot.
	void FreeSlot(size_t s) {
		const size_t mask = Mask();
		for (size_t next = (s + 1) & mask; mSlots[next]; next = (next + 1) & mask) {
			const size_t home = Home(mItems[mSlots[next] - 1]);
			// The entry can fill the hole when its home is not cyclically in (s, next].
			if (((next - home) & mask) >= ((next - s) & mask)) {
				mSlots[s] = mSlots[next];
				s = next;
			}
		}
		mSlots[s] = 0;
	}

public:
	/// Adds item (null is ignored); false when it was there already.
	bool Add(TYPE* item) {
		if (!item) return false;
		if (!mSlots.empty() && mSlots[Find(item)]) return false;
		if ((mItems.size() + 1) * 4 > mSlots.size() * 3) Rebuild(mSlots.empty() ? 8 : mSlots.size() * 2);
		mItems.push_back(item);
		mSlots[Find(item)] = (uint32_t)mItems.size();
		return true;
	}
	/// Removes item; false when it was not there.
	bool Remove(TYPE* item) {
		if (mSlots.empty() || !item) return false;
		const size_t s = Find(item);
		if (!mSlots[s]) return false;
		const uint32_t index = mSlots[s] - 1;
		FreeSlot(s);
		TYPE* last = mItems.back();
		if (last != item) {
			mSlots[Find(last)] = index + 1;
			mItems[index] = last;
		}
		mItems.pop_back();
		return true;
	}
	bool Contains(TYPE* item) const { return item && !mSlots.empty() && mSlots[Find(item)] != 0; }
	bool Empty() const { return mItems.empty(); }
	uint32_t Size() const { return (uint32_t)mItems.size(); }
	TYPE* operator[](uint32_t i) const { return mItems[i]; }
};
