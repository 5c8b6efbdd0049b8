// KOVASpanList.h: a run [0, total) cut into consecutive spans, each free or occupied and
// carrying a payload; glyph-cache pages use one for their rows and one per row for places.
#pragma once
#include <cstdint>

template <typename PAYLOAD>
class KOVASpanList {
public:
	struct Span {
		uint32_t mBase = 0;  ///< offset along the list
		uint32_t mSize = 0;
		bool mOccupied = false;
		Span* mPrev = nullptr;
		Span* mNext = nullptr;
		PAYLOAD mData{};
	};

private:
	Span* mHead = nullptr;
	Span* mTail = nullptr;
	uint32_t mTotal = 0;
	uint32_t mLargestFree = 0;  ///< size of the longest free span (kept so room tests are O(1))

	void UpdateLargestFree() {
		mLargestFree = 0;
		for (Span* span = mHead; span; span = span->mNext) {
			if (!span->mOccupied && span->mSize > mLargestFree) mLargestFree = span->mSize;
		}
	}

public:
	KOVASpanList() = default;
	KOVASpanList(const KOVASpanList&) = delete;
	KOVASpanList& operator=(const KOVASpanList&) = delete;
	~KOVASpanList() { Clear(); }

	void Clear() {
		for (Span* span = mHead; span;) {
			Span* next = span->mNext;
			delete span;
			span = next;
		}
		mHead = mTail = nullptr;
		mTotal = 0;
		mLargestFree = 0;
	}

	Span* GetHead() const { return mHead; }
	Span* GetTail() const { return mTail; }
	uint32_t GetTotal() const { return mTotal; }

	/// The first free span at least size long, occupied now: cut in two when longer (the
	/// rest stays free right after it). Null when none fits (or size is 0).
	Span* Alloc(uint32_t size) {
		if (!size || size > mLargestFree) return nullptr;
		for (Span* span = mHead; span; span = span->mNext) {
			if (span->mOccupied || span->mSize < size) continue;
			if (span->mSize > size) {
				Span* rest = new Span();
				rest->mBase = span->mBase + size;
				rest->mSize = span->mSize - size;
				rest->mPrev = span;
				rest->mNext = span->mNext;
				if (span->mNext) span->mNext->mPrev = rest;
				else mTail = rest;
				span->mNext = rest;
				span->mSize = size;
			}
			span->mOccupied = true;
			UpdateLargestFree();
			return span;
		}
		return nullptr;
	}

	/// True when a free span at least size long exists.
	bool HasRoom(uint32_t size) const { return size <= mLargestFree; }

	/// Grows the list to total (nothing when smaller than now): a new free span at the end,
	/// or the free last span widened.
	void Expand(uint32_t total) {
		if (total <= mTotal) return;
		if (mTail && !mTail->mOccupied) {
			mTail->mSize += total - mTotal;
		} else {
			Span* span = new Span();
			span->mBase = mTotal;
			span->mSize = total - mTotal;
			span->mPrev = mTail;
			if (mTail) mTail->mNext = span;
			else mHead = span;
			mTail = span;
		}
		mTotal = total;
		if (mTail->mSize > mLargestFree) mLargestFree = mTail->mSize;
	}
};
