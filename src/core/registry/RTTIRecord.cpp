// RTTIRecord.cpp: lazy cast tables built by walking a class's base links.
#include <core/registry/RTTIRecord.h>
#include <cstdio>
#include <cstdlib>

RTTIBase::RTTIBase() : mRecord(&RTTIRecord::Get<RTTIBase>()), mSelf(this) {
	// RTTIBase has no bases: its record is sealed as soon as it exists.
	RTTIRecord::Get<RTTIBase>().SealLinks();
}

void RTTIRecord::AddLinkEntry(RTTILinkEntry* link) {
	if (mLinkCount >= MAX) {
		// A dropped base would make every later cast to it fail silently: stop here, at start-up,
		// where the class is first built.
		fprintf(stderr, "kova: fatal: a class declares more than %u direct bases; raise RTTIRecord::MAX\n", MAX);
		abort();
	}
	mLinks[mLinkCount++] = link;
}

void RTTIRecord::BuildCastTable(RTTIRecord* current, void* ptr, int offset) {
	if (current != this) {
		for (uint32_t i = 0; i < mCastCount; ++i) {
			if (mCastRecords[i] == current) return;
		}
		if (mCastCount >= MAX) {
			fprintf(stderr, "kova: fatal: a class has more than %u reachable bases (its cast table is full); "
			        "raise RTTIRecord::MAX\n", MAX);
			abort();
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
