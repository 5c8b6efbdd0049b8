// USLeanList.h: an intrusive doubly linked list; links live inside the listed objects
// and the list owns nothing.
#pragma once
#include <cstdint>

// Chains links embedded in other objects, so adding and removing allocate nothing and take
// constant time. Each link records the list it is in; pushing uses that to move it out of its old
// list first, and Remove uses it to reject links of other lists. A link unlinks itself when
// destroyed and a list detaches its links when destroyed, so either may go first.
template <typename TYPE> class USLeanList;

template <typename TYPE>
class USLeanLink {
public:
	TYPE mData{};
	USLeanLink* mPrev = nullptr;
	USLeanLink* mNext = nullptr;
	// Null exactly when the link is in no list.
	USLeanList<TYPE>* mList = nullptr;

	USLeanLink() = default;
	explicit USLeanLink(const TYPE& data) : mData(data) {}
	// A link is tied to the object that embeds it: copying one would corrupt both lists.
	USLeanLink(const USLeanLink&) = delete;
	USLeanLink& operator=(const USLeanLink&) = delete;
	~USLeanLink() { if (mList) mList->Remove(*this); }

	TYPE& Data() { return mData; }
	USLeanLink* Next() const { return mNext; }
	USLeanLink* Prev() const { return mPrev; }
	USLeanList<TYPE>* List() const { return mList; }
};

template <typename TYPE>
class USLeanList {
	USLeanLink<TYPE>* mHead = nullptr;
	USLeanLink<TYPE>* mTail = nullptr;
	uint32_t mCount = 0;

public:
	USLeanList() = default;
	USLeanList(const USLeanList&) = delete;
	USLeanList& operator=(const USLeanList&) = delete;
	// Links that outlive the list must not keep mList, or their destructors would call into a dead
	// list.
	~USLeanList() { Clear(); }

	USLeanLink<TYPE>* Head() const { return mHead; }
	USLeanLink<TYPE>* Tail() const { return mTail; }
	uint32_t Count() const { return mCount; }

	void PushBack(USLeanLink<TYPE>& link) {
		// Must run before mTail is read: if link is already this list's tail, its mPrev would
		// otherwise point to itself.
		if (link.mList) link.mList->Remove(link);
		link.mPrev = mTail;
		link.mNext = nullptr;
		if (mTail) mTail->mNext = &link; else mHead = &link;
		mTail = &link;
		link.mList = this;
		++mCount;
	}

	void PushFront(USLeanLink<TYPE>& link) {
		if (link.mList) link.mList->Remove(link);
		link.mPrev = nullptr;
		link.mNext = mHead;
		if (mHead) mHead->mPrev = &link; else mTail = &link;
		mHead = &link;
		link.mList = this;
		++mCount;
	}

	void Remove(USLeanLink<TYPE>& link) {
		if (link.mList != this) return;
		if (link.mPrev) link.mPrev->mNext = link.mNext; else mHead = link.mNext;
		if (link.mNext) link.mNext->mPrev = link.mPrev; else mTail = link.mPrev;
		// The link forgets its neighbours, so a loop that removes while walking must fetch Next()
		// first.
		link.mPrev = link.mNext = nullptr;
		link.mList = nullptr;
		--mCount;
	}

	/// Makes this list first's links followed by second's; both become empty.
	void Join(USLeanList& first, USLeanList& second) {
		// Both lists are saved before any is reset, because this list may itself be first or
		// second.
		USLeanLink<TYPE>* h1 = first.mHead; USLeanLink<TYPE>* t1 = first.mTail; uint32_t c1 = first.mCount;
		USLeanLink<TYPE>* h2 = second.mHead; USLeanLink<TYPE>* t2 = second.mTail; uint32_t c2 = second.mCount;
		// Equal heads mean the same list was passed twice, or both are empty; dropping the second
		// avoids a cycle and a doubled count.
		if (h1 == h2) { h2 = t2 = nullptr; c2 = 0; }
		first.mHead = first.mTail = nullptr; first.mCount = 0;
		second.mHead = second.mTail = nullptr; second.mCount = 0;
		mHead = mTail = nullptr;
		mCount = c1 + c2;
		if (h1 && h2) {
			t1->mNext = h2;
			h2->mPrev = t1;
			mHead = h1; mTail = t2;
		} else if (h1) {
			mHead = h1; mTail = t1;
		} else if (h2) {
			mHead = h2; mTail = t2;
		}
		// Remove checks mList, so every link needs its new owner; this makes Join linear in the
		// combined count.
		for (USLeanLink<TYPE>* l = mHead; l; l = l->mNext) l->mList = this;
	}

	/// Unlinks every link; the items are untouched.
	void Clear() {
		USLeanLink<TYPE>* l = mHead;
		while (l) {
			USLeanLink<TYPE>* next = l->mNext;
			l->mPrev = l->mNext = nullptr;
			l->mList = nullptr;
			l = next;
		}
		mHead = mTail = nullptr;
		mCount = 0;
	}
};
