// KOVAPartitionResultMgr.h: the partition-result manager singleton (no Lua class). For now
// only what the start-up needs of it: made without arguments, released with its context.
// The shared result buffers of partition queries grow here.
#pragma once
#include <core/registry/KOVAGlobalClass.h>

class KOVAPartitionResultMgr : public KOVAGlobalClass<KOVAPartitionResultMgr, KOVAObjectBase> {
public:
	KOVAPartitionResultMgr();
	~KOVAPartitionResultMgr() override;
	const char* GetClassName() const override { return "KOVAPartitionResultMgr"; }
};
