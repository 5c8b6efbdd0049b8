// KOVAPartitionResultMgr.h: the engine global that owns the result lists of partition
// queries. Queries borrow the list at the current depth; a query made while an earlier
// query's results are still being walked (a layer drawn inside another layer, a script
// called back from a walk) borrows the next list, so the outer walk is never overwritten.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <scene/partitions/KOVAPartitionResultList.h>
#include <cstdint>
#include <memory>
#include <vector>

class KOVAPartitionResultMgr : public KOVAGlobalClass<KOVAPartitionResultMgr, KOVAObjectBase> {
	/// One list per nesting depth, made on first use and kept with its storage.
	std::vector<std::unique_ptr<KOVAPartitionResultList>> mLists;
	uint32_t mDepth = 0;

public:
	KOVAPartitionResultMgr();
	~KOVAPartitionResultMgr() override;
	const char* GetClassName() const override { return "KOVAPartitionResultMgr"; }

	/// The list of the current depth, reset; the depth goes up until ReleaseList.
	KOVAPartitionResultList& AcquireList();
	/// Gives back the most recently acquired list.
	void ReleaseList();
	/// Lists currently borrowed.
	uint32_t GetDepth() const { return mDepth; }
};

/// Borrows a result list from the current context's manager for one scope.
class KOVAPartitionResultLease {
	KOVAPartitionResultMgr& mMgr;
	KOVAPartitionResultList& mList;

public:
	KOVAPartitionResultLease() : mMgr(KOVAPartitionResultMgr::Get()), mList(mMgr.AcquireList()) {}
	~KOVAPartitionResultLease() { mMgr.ReleaseList(); }
	KOVAPartitionResultLease(const KOVAPartitionResultLease&) = delete;
	KOVAPartitionResultLease& operator=(const KOVAPartitionResultLease&) = delete;

	KOVAPartitionResultList& List() { return mList; }
};
