// USLeanStack.h: a stack over a lean array that grows in whole chunks and is reset
// without freeing, so per-frame reuse does not allocate.
#pragma once
#include <core/containers/USLeanArray.h>

template <typename TYPE, uint32_t CHUNK>
class USLeanStack {
	USLeanArray<TYPE> mStorage;
	uint32_t mTop = 0;

public:
	/// Pushes a value and returns its index; at least one slot stays free afterwards.
	uint32_t Push(const TYPE& value) {
		uint32_t want = ((mTop + 1 + CHUNK) / CHUNK) * CHUNK;
		if (mStorage.Size() < want) mStorage.Resize(want);
		uint32_t index = mTop;
		mStorage[mTop++] = value;
		return index;
	}
	void Reset() { mTop = 0; }
	void Clear() { mTop = 0; mStorage.Clear(); }
	uint32_t GetTop() const { return mTop; }
	uint32_t Capacity() const { return mStorage.Size(); }
	TYPE& operator[](uint32_t i) { return mStorage[i]; }
	const TYPE& operator[](uint32_t i) const { return mStorage[i]; }
};
