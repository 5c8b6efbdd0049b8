// USLeanArray.h: a sized block of elements on the engine heap, with no bounds checks.
#pragma once
#include <core/files/heap.h>
#include <cstdint>
#include <new>

template <typename TYPE>
class USLeanArray {
protected:
	uint32_t mSize = 0;
	TYPE* mData = nullptr;

	/// Obtains storage for count default-constructed elements into mData; mSize is untouched.
	virtual void Alloc(uint32_t count) {
		uint64_t bytes = (uint64_t)count * sizeof(TYPE);
		if (bytes > 0xFFFFFFFFull) { mData = nullptr; return; }
		void* block = heap_malloc((size_t)bytes);
		if (!block) { mData = nullptr; return; }
		TYPE* elems = (TYPE*)block;
		for (uint32_t i = 0; i < count; ++i) new (&elems[i]) TYPE();
		mData = elems;
	}

	/// Destroys mSize elements of mData and releases the storage; mData is left for the caller to clear.
	virtual void Free() {
		if (!mData) return;
		for (uint32_t i = 0; i < mSize; ++i) mData[i].~TYPE();
		heap_free(mData);
	}

public:
	USLeanArray() = default;
	// Copies are deep so that two arrays never share (and free) one block.
	USLeanArray(const USLeanArray& other) { CopyFrom(other); }
	USLeanArray& operator=(const USLeanArray& other) {
		if (this != &other) { Clear(); CopyFrom(other); }
		return *this;
	}
	virtual ~USLeanArray() { Clear(); }

	virtual void Clear() {
		if (mSize && mData) Free();
		mSize = 0;
		mData = nullptr;
	}

	void Init(uint32_t count) {
		Clear();
		if (count > 0) {
			Alloc(count);
			if (mData) mSize = count;
		}
	}

	/// Keeps the first min(count, size) elements; dropped elements are destroyed. When the
	/// new storage cannot be had, nothing changes and the result is false.
	bool Resize(uint32_t count) {
		if (count == mSize) return true;
		uint32_t oldSize = mSize;
		TYPE* oldData = mData;
		TYPE* newData = nullptr;
		if (count > 0) {
			mData = nullptr;
			Alloc(count);
			newData = mData;
			mData = oldData;
			if (!newData) return false;
			uint32_t keep = count < oldSize ? count : oldSize;
			for (uint32_t i = 0; i < keep; ++i) newData[i] = oldData[i];
		}
		if (oldData) {
			for (uint32_t i = 0; i < oldSize; ++i) oldData[i].~TYPE();
			heap_free(oldData);
		}
		mSize = count;
		mData = newData;
		return true;
	}

	uint32_t Size() const { return mSize; }
	TYPE* Data() { return mData; }
	const TYPE* Data() const { return mData; }
	TYPE& operator[](uint32_t i) { return mData[i]; }
	const TYPE& operator[](uint32_t i) const { return mData[i]; }

private:
	void CopyFrom(const USLeanArray& other) {
		mSize = 0;
		mData = nullptr;
		if (other.mSize) {
			Alloc(other.mSize);
			if (mData) {
				mSize = other.mSize;
				for (uint32_t i = 0; i < mSize; ++i) mData[i] = other.mData[i];
			}
		}
	}
};
