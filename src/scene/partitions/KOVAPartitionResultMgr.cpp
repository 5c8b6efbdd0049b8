// KOVAPartitionResultMgr.cpp: the per-depth result lists of partition queries.
#include <scene/partitions/KOVAPartitionResultMgr.h>

// Hands out result lists as a stack: acquiring resets the list at the current depth, creating it
// if needed, and releasing only lowers the depth, so lists are reused.
KOVAPartitionResultMgr::KOVAPartitionResultMgr() {
	RTTI_BEGIN(KOVAPartitionResultMgr)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

KOVAPartitionResultMgr::~KOVAPartitionResultMgr() {}

KOVAPartitionResultList& KOVAPartitionResultMgr::AcquireList() {
	if (mDepth >= mLists.size()) mLists.emplace_back(new KOVAPartitionResultList());
	KOVAPartitionResultList& list = *mLists[mDepth++];
	list.Reset();
	return list;
}

void KOVAPartitionResultMgr::ReleaseList() {
	if (mDepth > 0) --mDepth;
}
