// KOVAPartitionCell.h: one list of props inside a partition: a cell of a level, or one of the
// partition's empty, global and oversize lists. Props are linked in through their own link
// (no allocation), stay in arrival order and are visited in that order by the queries.
#pragma once
#include <core/math/USBox.h>
#include <core/math/USMetaVec3D.h>
#include <cstdint>

class KOVAPartitionLevel;
class KOVAPartitionResultList;
class KOVAProp;
class USViewVolume;

class KOVAPartitionCell {
	/// The first and last prop linked in (through their mLinkInCell); lifetime: a prop
	/// leaves its cell before it dies.
	KOVAProp* mHead = nullptr;
	KOVAProp* mTail = nullptr;
	uint32_t mCount = 0;

public:
	KOVAPartitionCell() = default;
	KOVAPartitionCell(const KOVAPartitionCell&) = delete;
	KOVAPartitionCell& operator=(const KOVAPartitionCell&) = delete;
	~KOVAPartitionCell();

	/// Links the prop at the tail (unlinking it from its old cell) unless it is already
	/// here, and records this cell and the level (null for the special lists) in the prop.
	void InsertProp(KOVAProp& prop, KOVAPartitionLevel* level);
	/// Unlinks the prop when it is in this cell and clears its cell and level.
	void RemoveProp(KOVAProp& prop);
	/// Takes every prop out of its partition (which releases it).
	void Clear();
	/// Appends every prop, in order, to dest with no level.
	void MoveAllTo(KOVAPartitionCell& dest);
	/// Schedules every prop's node update.
	void ScheduleProps();

	uint32_t Count() const { return mCount; }
	KOVAProp* Head() const { return mHead; }

	//----------------------------------------------------------------//
	// Gathering: each prop that is not `ignore` and passes the mask (0, or a common bit
	// with the prop's query mask) and the test adds its results with key 0 (rays: the
	// order-preserving key of the entry distance).
	/// No test.
	void GatherAll(KOVAPartitionResultList& results, const KOVAProp* ignore, uint32_t mask) const;
	/// World bounds contain the point (faces included) and so does the prop's own test.
	void GatherPoint(KOVAPartitionResultList& results, const KOVAProp* ignore, const USMetaVec3D<float>& point,
	                 uint32_t mask) const;
	/// The ray (unit direction) hits the world bounds.
	void GatherRay(KOVAPartitionResultList& results, const KOVAProp* ignore, const USMetaVec3D<float>& origin,
	               const USMetaVec3D<float>& direction, uint32_t mask) const;
	/// World bounds overlap the box (touching counts).
	void GatherBox(KOVAPartitionResultList& results, const KOVAProp* ignore, const USBox& box, uint32_t mask) const;
	/// The volume does not cull the world bounds.
	void GatherViewVolume(KOVAPartitionResultList& results, const KOVAProp* ignore, const USViewVolume& volume,
	                      uint32_t mask) const;
};
