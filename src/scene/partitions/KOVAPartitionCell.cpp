// KOVAPartitionCell.cpp: linking props in and out, moving whole lists, and the per-prop
// tests of the partition queries.
#include <scene/partitions/KOVAPartitionCell.h>
#include <scene/partitions/KOVAPartitionResultList.h>
#include <scene/props/KOVAProp.h>
#include <core/math/USGeomTest.h>
#include <core/math/USViewVolume.h>

namespace {

// A mask of 0 lets every prop through; otherwise one shared bit is enough: mask 6 finds a prop
// with query mask 4 but not one with 1. A prop whose query mask is 0 is found only with mask 0,
// not even with 0xFFFFFFFF.
bool Considered(const KOVAProp* prop, const KOVAProp* ignore, uint32_t mask) {
	return prop != ignore && (mask == 0 || (mask & prop->GetQueryMask()) != 0);
}

} // namespace

KOVAPartitionCell::~KOVAPartitionCell() {
	// The partition empties its cells before freeing them; a prop still linked here must
	// not keep pointing at freed memory.
	while (mHead) RemoveProp(*mHead);
}

void KOVAPartitionCell::InsertProp(KOVAProp& prop, KOVAPartitionLevel* level) {
	// Set before the early return, so a prop refiled into the cell it already sits in still gets
	// its level back after UpdateProp has cleared it.
	prop.mLevel = level;
	if (prop.mCell == this) return;
	// Must run before the links are overwritten, since the old cell closes its gap through them.
	if (prop.mCell) prop.mCell->RemoveProp(prop);
	prop.mLinkInCell.mPrev = mTail;
	prop.mLinkInCell.mNext = nullptr;
	if (mTail) mTail->mLinkInCell.mNext = &prop;
	else mHead = &prop;
	mTail = &prop;
	++mCount;
	prop.mCell = this;
	// Needed a second time because RemoveProp on the old cell has just nulled the level.
	prop.mLevel = level;
}

void KOVAPartitionCell::RemoveProp(KOVAProp& prop) {
	if (prop.mCell != this) return;
	KOVAProp::CellLink& link = prop.mLinkInCell;
	if (link.mPrev) link.mPrev->mLinkInCell.mNext = link.mNext;
	else mHead = link.mNext;
	if (link.mNext) link.mNext->mLinkInCell.mPrev = link.mPrev;
	else mTail = link.mPrev;
	link.mPrev = link.mNext = nullptr;
	--mCount;
	prop.mCell = nullptr;
	prop.mLevel = nullptr;
}

void KOVAPartitionCell::Clear() {
	while (KOVAProp* prop = mHead) {
		// Leaving the partition can free the prop, so afterwards its address is only compared, and
		// it is used again only if it is still the head.
		prop->SetPartition(nullptr);
		// A prop that its partition did not take out (it names no partition) is unlinked
		// here, so the loop always ends.
		if (mHead == prop) RemoveProp(*prop);
	}
}

void KOVAPartitionCell::MoveAllTo(KOVAPartitionCell& dest) {
	// InsertProp leaves a prop of the same cell where it is, so moving a list onto itself would
	// never empty it and the loop below would not end.
	if (&dest == this) return;
	while (mHead) dest.InsertProp(*mHead, nullptr);
}

void KOVAPartitionCell::ScheduleProps() {
	// The next link is read after the call, so RequestUpdate must not refile the prop at once.
	for (KOVAProp* prop = mHead; prop; prop = prop->mLinkInCell.mNext) prop->RequestUpdate();
}

void KOVAPartitionCell::GatherAll(KOVAPartitionResultList& results, const KOVAProp* ignore, uint32_t mask) const {
	for (KOVAProp* prop = mHead; prop; prop = prop->mLinkInCell.mNext) {
		if (Considered(prop, ignore, mask)) prop->AddToResults(results, 0);
	}
}

void KOVAPartitionCell::GatherPoint(KOVAPartitionResultList& results, const KOVAProp* ignore,
                                    const USMetaVec3D<float>& point, uint32_t mask) const {
	for (KOVAProp* prop = mHead; prop; prop = prop->mLinkInCell.mNext) {
		if (!Considered(prop, ignore, mask) || !prop->GetWorldBounds().ContainsPoint(point)) continue;
		// Copied afresh for each prop, or the next one would be tested with the previous prop's
		// coordinates.
		USMetaVec3D<float> local = point;  // the prop's test carries it into model space
		if (prop->ContainsPoint(local, 0.0f)) prop->AddToResults(results, 0);
	}
}

void KOVAPartitionCell::GatherRay(KOVAPartitionResultList& results, const KOVAProp* ignore,
                                  const USMetaVec3D<float>& origin, const USMetaVec3D<float>& direction,
                                  uint32_t mask) const {
	for (KOVAProp* prop = mHead; prop; prop = prop->mLinkInCell.mNext) {
		if (!Considered(prop, ignore, mask)) continue;
		float distance = 0.0f;
		if (USGeomTest::RayBoxHit(prop->GetWorldBounds(), origin, direction, distance) == USGeomTest::HIT) {
			// Keys that keep the order of distances let propListForRay sort nearest first and
			// propForRay take the largest key as the farthest prop.
			prop->AddToResults(results, KOVAPartitionResultList::FloatKey(distance));
		}
	}
}

void KOVAPartitionCell::GatherBox(KOVAPartitionResultList& results, const KOVAProp* ignore, const USBox& box,
                                  uint32_t mask) const {
	for (KOVAProp* prop = mHead; prop; prop = prop->mLinkInCell.mNext) {
		// Expects a box with ordered axes, which QueryBox ensures before calling.
		if (Considered(prop, ignore, mask) && prop->GetWorldBounds().Overlaps(box)) prop->AddToResults(results, 0);
	}
}

void KOVAPartitionCell::GatherViewVolume(KOVAPartitionResultList& results, const KOVAProp* ignore,
                                         const USViewVolume& volume, uint32_t mask) const {
	for (KOVAProp* prop = mHead; prop; prop = prop->mLinkInCell.mNext) {
		if (Considered(prop, ignore, mask) && !volume.Cull(prop->GetWorldBounds())) prop->AddToResults(results, 0);
	}
}
