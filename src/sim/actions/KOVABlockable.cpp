// KOVABlockable.cpp: the waiting list is intrusive, so blocking and unblocking never allocate.
#include <sim/actions/KOVABlockable.h>

KOVABlockable::~KOVABlockable() {
	if (mBlocker) {
		// Without this the blocker's list would keep a pointer to a destroyed object.
		mBlocker->UnlinkBlocked(this);
		mBlocker = nullptr;
	}
	FreeBlockedActions();
}

bool KOVABlockable::UnlinkBlocked(KOVABlockable* a) {
	// The cursor points at the link itself, so removing the head needs no special case.
	KOVABlockable** cursor = &mBlockedList;
	while (*cursor) {
		if (*cursor == a) {
			*cursor = a->mNextBlocked;
			a->mNextBlocked = nullptr;
			return true;
		}
		cursor = &(*cursor)->mNextBlocked;
	}
	return false;
}

void KOVABlockable::WaitOn(KOVABlockable* blocker) {
	if (mBlocker == blocker) return;
	// Runs before the self check, so waiting on oneself still ends the current wait.
	ReleaseFromBlocker();
	// Waiting on oneself could never end.
	if (!blocker || blocker == this) return;
	mBlocker = blocker;
	mNextBlocked = blocker->mBlockedList;
	blocker->mBlockedList = this;
}

void KOVABlockable::ReleaseFromBlocker() {
	if (mBlocker) mBlocker->DropBlocked(this);
}

void KOVABlockable::FreeBlockedActions() {
	KOVABlockable* a = mBlockedList;
	mBlockedList = nullptr;
	while (a) {
		// Read first, because the link is cleared below.
		KOVABlockable* next = a->mNextBlocked;
		a->mBlocker = nullptr;
		a->mNextBlocked = nullptr;
		a = next;
	}
}

void KOVABlockable::DropBlocked(KOVABlockable* a) {
	if (!a || a->mBlocker != this) return;
	UnlinkBlocked(a);
	a->mBlocker = nullptr;
	a->mNextBlocked = nullptr;
	// Comes last, so an override sees no blocker and can call WaitOn again.
	a->OnUnblocked();
}
