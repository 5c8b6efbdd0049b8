// KOVAScopeTree.cpp: frame bookkeeping, the record pool, the statistics and the walk of a
// profiler report.
#include <sim/profiler/KOVAScopeTree.h>
#include <algorithm>
#include <vector>

namespace {

// Builds a tree of timing scopes frame by frame and reports on it. BeginFrame clears the frame's
// figures and ages each record, the scope calls then find or make records and fill them, and
// EndFrame prunes idle ones and stores the new samples. Traverse computes the statistics from
// those samples, so it belongs after EndFrame. Records that leave the tree go to a bounded pool,
// from which new scopes are served first.
template <typename FUNC>
void ForEach(KOVAScopeStat& record, FUNC&& func) {
	func(record);
	for (KOVAScopeStat* c = record.mFirstChild; c; c = c->mNextSibling) ForEach(*c, func);
}

} // namespace

KOVAScopeTree::KOVAScopeTree(const char* name, uint32_t poolSize) : mName(name), mPoolSize(poolSize) {
	mRoot.mName = USHashedString("_root");
}

KOVAScopeTree::~KOVAScopeTree() {
	while (mRoot.mFirstChild) {
		KOVAScopeStat* child = mRoot.mFirstChild;
		mRoot.RemoveChild(child);
		Recycle(child);
	}
	while (mPool) {
		KOVAScopeStat* next = mPool->mNextSibling;
		delete mPool;
		mPool = next;
	}
}

// Expects a record already unhooked from its parent, because Reset or delete discards its links.
// Children go first, each taking its own place in the pool while there is room.
void KOVAScopeTree::Recycle(KOVAScopeStat* record) {
	while (record->mFirstChild) {
		KOVAScopeStat* child = record->mFirstChild;
		record->RemoveChild(child);
		Recycle(child);
	}
	if (mPoolCount >= mPoolSize) {
		delete record;
		return;
	}
	record->Reset();
	record->mNextSibling = mPool;
	mPool = record;
	++mPoolCount;
}

void KOVAScopeTree::BeginFrame() {
	ForEach(mRoot, [](KOVAScopeStat& r) {
		r.mShareOfParent = 0.0f;
		r.mShareOfRoot = 0.0f;
		r.mCalls = 0;
		r.mDuration = 0;
		++r.mIdleFrames;
	});
	mStatsDone = false;
}

KOVAScopeStat& KOVAScopeTree::AffirmScope(KOVAScopeStat& parent, const USHashedString& name) {
	if (KOVAScopeStat* found = parent.FindChild(name)) return *found;
	KOVAScopeStat* record = mPool;
	if (record) {
		mPool = record->mNextSibling;
		--mPoolCount;
		record->Reset();
	} else {
		record = new KOVAScopeStat();
	}
	record->mName = name;
	parent.AppendChild(record);
	return *record;
}

void KOVAScopeTree::EnterScope(KOVAScopeStat& record) {
	++record.mCalls;
	record.mIdleFrames = 0;
}

void KOVAScopeTree::AddDuration(KOVAScopeStat& record, uint32_t duration) {
	record.mDuration += duration;
	if (record.mParent) record.mParent->mDuration += duration;
}

void KOVAScopeTree::RemoveIdle(KOVAScopeStat& record) {
	KOVAScopeStat* c = record.mFirstChild;
	while (c) {
		// Read before the removal, which clears the sibling link and may delete the record.
		KOVAScopeStat* next = c->mNextSibling;
		// EnterScope sets the count to 0 and each BeginFrame adds 1, so a scope last entered in
		// frame 1 reaches 32 and goes at the end of frame 33. The root is never tested.
		if (c->mIdleFrames >= IDLE_LIMIT) {
			record.RemoveChild(c);
			Recycle(c);
		} else {
			RemoveIdle(*c);
		}
		c = next;
	}
}

void KOVAScopeTree::ShiftSamples(KOVAScopeStat& record) {
	// A frame without an entry adds no sample, so an idle scope keeps its earlier window.
	if (record.mCalls) {
		for (uint32_t i = KOVAScopeStat::SAMPLES - 1; i > 0; --i) record.mSamples[i] = record.mSamples[i - 1];
		record.mSamples[0] = record.mDuration;
	}
	for (KOVAScopeStat* c = record.mFirstChild; c; c = c->mNextSibling) ShiftSamples(*c);
}

void KOVAScopeTree::EndFrame() {
	RemoveIdle(mRoot);
	ShiftSamples(mRoot);
}

void KOVAScopeTree::ComputeStats(KOVAScopeStat& record) {
	record.ComputeStats();
	record.mShareOfRoot = mRoot.mDuration ? (float)record.mDuration / (float)mRoot.mDuration : 0.0f;
	if (!record.mFirstChild) return;

	// A parent with no duration gives its children a share of 0 instead of dividing by zero.
	float inverse = record.mDuration ? 1.0f / (float)record.mDuration : 0.0f;
	std::vector<KOVAScopeStat*> children;
	children.reserve(record.mChildCount);
	for (KOVAScopeStat* c = record.mFirstChild; c; c = c->mNextSibling) {
		c->mShareOfParent = (float)c->mDuration * inverse;
		children.push_back(c);
	}
	// Ordered by the averages as they stand when the parent is reached (the children's own
	// are updated after, in walk order).
	std::stable_sort(children.begin(), children.end(),
	                 [](const KOVAScopeStat* a, const KOVAScopeStat* b) { return b->IsBelow(*a); });
	// The list is emptied first because AppendChild relinks each child and counts it again; the
	// vector holds the order meanwhile. Averages 2, 5 and 5 become 5, 5, 2, with the equal ones in
	// their former order.
	record.mFirstChild = nullptr;
	record.mLastChild = nullptr;
	record.mChildCount = 0;
	for (KOVAScopeStat* c : children) record.AppendChild(c);
	for (KOVAScopeStat* c : children) ComputeStats(*c);
}

bool KOVAScopeTree::Walk(KOVAScopeStat& record, Visitor visitor, void* data) {
	if (visitor(record, data) == STOP) return false;
	for (KOVAScopeStat* c = record.mFirstChild; c; c = c->mNextSibling) {
		if (!Walk(*c, visitor, data)) return false;
	}
	return true;
}

void KOVAScopeTree::Traverse(Visitor visitor, void* data) {
	// Each computation moves the smoothed averages, so a second walk in the same frame must not
	// repeat it. BeginFrame clears the flag.
	if (!mStatsDone) {
		ComputeStats(mRoot);
		mStatsDone = true;
	}
	if (visitor) Walk(mRoot, visitor, data);
}
