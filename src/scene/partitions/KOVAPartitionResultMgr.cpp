// KOVAPartitionResultMgr.cpp: the partition-result manager's life cycle.
#include <scene/partitions/KOVAPartitionResultMgr.h>

KOVAPartitionResultMgr::KOVAPartitionResultMgr() {
	RTTI_BEGIN(KOVAPartitionResultMgr)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

KOVAPartitionResultMgr::~KOVAPartitionResultMgr() {}
