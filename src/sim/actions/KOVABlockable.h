// KOVABlockable.h: the waiting relation between actions. A blockable waits on at most one
// blocker; a blocker keeps a singly linked list of the blockables waiting on it. Neither
// side owns the other: each one unhooks itself when it is destroyed.
#pragma once

class KOVABlockable {
	KOVABlockable* mBlocker = nullptr;      ///< what this one waits on, or null
	KOVABlockable* mBlockedList = nullptr;  ///< head of the list of those waiting on this one
	KOVABlockable* mNextBlocked = nullptr;  ///< next in the blocker's list (order not significant)

	/// Unlinks a from this blocker's list; false when a is not in it.
	bool UnlinkBlocked(KOVABlockable* a);

protected:
	/// Called when this blockable stops waiting through DropBlocked (not when freed).
	virtual void OnUnblocked() {}

public:
	KOVABlockable() = default;
	KOVABlockable(const KOVABlockable&) = delete;
	KOVABlockable& operator=(const KOVABlockable&) = delete;
	/// Leaves its own blocker and frees those waiting on it, without notice.
	virtual ~KOVABlockable();

	/// Waits on blocker (null only leaves the current one). Leaving a different blocker
	/// first calls OnUnblocked.
	void WaitOn(KOVABlockable* blocker);
	/// DropBlocked on the own blocker, if any.
	void ReleaseFromBlocker();
	/// Clears the blocker of every waiting blockable without calling anything.
	void FreeBlockedActions();
	/// Removes a from this blocker's list, clears its blocker and calls its OnUnblocked.
	void DropBlocked(KOVABlockable* a);

	bool HasBlocker() const { return mBlocker != nullptr; }
	KOVABlockable* GetBlocker() const { return mBlocker; }
	bool HasBlocked() const { return mBlockedList != nullptr; }
};
