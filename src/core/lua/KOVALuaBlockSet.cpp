// KOVALuaBlockSet.cpp: growing, shrinking and the backward-shift deletion of the block set.
#include <core/lua/KOVALuaBlockSet.h>

void KOVALuaBlockSet::Resize(size_t slots) {
	std::unique_ptr<uintptr_t[]> old = std::move(mSlots);
	const size_t oldSlots = old ? mMask + 1 : 0;
	mSlots.reset(new uintptr_t[slots]());
	mMask = slots - 1;
	mCount = 0;
	for (size_t i = 0; i < oldSlots; ++i) {
		if (old[i]) Insert(reinterpret_cast<const void*>(old[i]));
	}
}

void KOVALuaBlockSet::Insert(const void* block) {
	const uintptr_t key = reinterpret_cast<uintptr_t>(block);
	if (!key) return;
	if ((mCount + 1) * 2 > mMask + 1) Resize((mMask + 1) * 2);
	size_t i = Home(key);
	for (; mSlots[i] != 0; i = (i + 1) & mMask) {
		if (mSlots[i] == key) return;
	}
	mSlots[i] = key;
	++mCount;
}

void KOVALuaBlockSet::Erase(const void* block) {
	const uintptr_t key = reinterpret_cast<uintptr_t>(block);
	if (!key) return;
	size_t hole = Home(key);
	for (; mSlots[hole] != key; hole = (hole + 1) & mMask) {
		if (mSlots[hole] == 0) return;
	}
	// Each member after the hole, up to the next empty slot, moves into it when the hole lies
	// between that member's home and its slot (it was probed past the hole), leaving a new
	// hole where it was.
	for (size_t j = (hole + 1) & mMask; mSlots[j] != 0; j = (j + 1) & mMask) {
		const size_t home = Home(mSlots[j]);
		if (((j - home) & mMask) >= ((j - hole) & mMask)) {
			mSlots[hole] = mSlots[j];
			hole = j;
		}
	}
	mSlots[hole] = 0;
	--mCount;
	if (mMask + 1 > MIN_SLOTS && mCount * 8 < mMask + 1) Resize((mMask + 1) / 2);
}
