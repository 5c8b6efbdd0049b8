// USPointerSet.h: a set of pointers with adding, removing and the membership test in constant
// time, walked in a fixed order: the order they came in, a removed one's place taken by the
// last. The same calls in the same order give the same walk, whatever the addresses.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

template <typename TYPE>
class USPointerSet {
	std::vector<TYPE*> mItems;
	std::unordered_map<TYPE*, uint32_t> mSlots;  ///< each item's index in mItems

public:
	/// Adds item (null is ignored); false when it was there already.
	bool Add(TYPE* item) {
		if (!item) return false;
		auto [slot, added] = mSlots.emplace(item, (uint32_t)mItems.size());
		if (added) mItems.push_back(item);
		return added;
	}
	/// Removes item; false when it was not there.
	bool Remove(TYPE* item) {
		auto found = mSlots.find(item);
		if (found == mSlots.end()) return false;
		const uint32_t slot = found->second;
		mSlots.erase(found);
		TYPE* last = mItems.back();
		mItems.pop_back();
		if (last != item) {
			mItems[slot] = last;
			mSlots[last] = slot;
		}
		return true;
	}
	bool Contains(TYPE* item) const { return mSlots.count(item) != 0; }
	bool Empty() const { return mItems.empty(); }
	uint32_t Size() const { return (uint32_t)mItems.size(); }
	TYPE* operator[](uint32_t i) const { return mItems[i]; }
};
