// KOVAScopeStat.cpp: a scope record's statistics and its children's list.
#include <sim/profiler/KOVAScopeStat.h>

// Keeps a scope's sibling list, whose first and last pointers and count change together, and folds
// the sample window into minimum, maximum and average.
void KOVAScopeStat::Reset() {
	*this = KOVAScopeStat();
}

void KOVAScopeStat::ComputeStats() {
	mMinimum = NO_MINIMUM;
	mMaximum = 0;
	uint64_t sum = 0;
	uint32_t count = 0;
	for (uint32_t sample : mSamples) {
		// Zero marks an unused slot; counting it would pull the minimum to 0 and lower the mean.
		if (!sample) continue;
		if (sample < mMinimum) mMinimum = sample;
		if (sample > mMaximum) mMaximum = sample;
		sum += sample;
		++count;
	}
	// Moves 1% of the way to the window's mean: an old average of 100 with samples 200 and 400
	// gives 3 + 99 = 102. Without samples the old average stays.
	if (count) mAverage = 0.01f * (float)((double)sum / count) + 0.99f * mAverage;
}

void KOVAScopeStat::AppendChild(KOVAScopeStat* child) {
	child->mParent = this;
	child->mDepth = mDepth + 1;
	child->mNextSibling = nullptr;
	if (mLastChild) mLastChild->mNextSibling = child;
	else mFirstChild = child;
	mLastChild = child;
	++mChildCount;
}

void KOVAScopeStat::RemoveChild(KOVAScopeStat* child) {
	KOVAScopeStat* prev = nullptr;
	for (KOVAScopeStat* c = mFirstChild; c; prev = c, c = c->mNextSibling) {
		if (c != child) continue;
		if (prev) prev->mNextSibling = c->mNextSibling;
		else mFirstChild = c->mNextSibling;
		// Removing the tail steps it back, to null when the list empties.
		if (mLastChild == c) mLastChild = prev;
		c->mParent = nullptr;
		c->mNextSibling = nullptr;
		--mChildCount;
		return;
	}
}

KOVAScopeStat* KOVAScopeStat::FindChild(const USHashedString& name) const {
	for (KOVAScopeStat* c = mFirstChild; c; c = c->mNextSibling) {
		if (c->mName == name) return c;
	}
	return nullptr;
}
