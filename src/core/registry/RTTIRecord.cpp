// RTTIRecord.cpp: lazy cast tables built by walking a class's base links.
#include <core/registry/RTTIRecord.h>
#include <cstdio>

RTTIBase::RTTIBase() : mRecord(&RTTIRecord::Get<RTTIBase>()), mSelf(this) {
	// RTTIBase has no bases: its record is sealed as soon as it exists.
	RTTIRecord::Get<RTTIBase>().SealLinks();
}

void RTTIRecord::AddLinkEntry(RTTILinkEntry* link) {
	if (mLinkCount >= MAX) {
		// More direct bases than the table holds: the extra base is not castable.
		fprintf(stderr, "RTTIRecord: more than %u base links; link ignored\n", MAX);
		return;
	}
	mLinks[mLinkCount++] = link;
}

void RTTIRecord::BuildCastTable(RTTIRecord* current, void* ptr, int offset) {
	if (current != this) {
		for (uint32_t i = 0; i < mCastCount; ++i) {
			if (mCastRecords[i] == current) return;
		}
		if (mCastCount >= MAX) {
			fprintf(stderr, "RTTIRecord: more than %u reachable bases; base ignored\n", MAX);
			return;
		}
		mCastRecords[mCastCount] = current;
		mCastOffsets[mCastCount] = offset;
		++mCastCount;
	}
	for (uint32_t i = 0; i < current->mLinkCount; ++i) {
		RTTILinkEntry* link = current->mLinks[i];
		int b = link->GetOffset(ptr);
		BuildCastTable(link->mTarget, (char*)ptr + b, offset + b);
	}
}

void* RTTIRecord::Cast(RTTIRecord* target, void* self) {
	if (target == this) return self;
	if (!self) return nullptr;
	if (!mBuilt) {
		BuildCastTable(this, self, 0);
		mBuilt = true;
	}
	for (uint32_t i = 0; i < mCastCount; ++i) {
		if (mCastRecords[i] == target) return (char*)self + mCastOffsets[i];
	}
	return nullptr;
}
