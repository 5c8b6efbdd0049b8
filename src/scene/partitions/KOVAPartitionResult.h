// KOVAPartitionResult.h: one hit of a partition query: the prop (or one grid cell of it),
// its priority, where its world location and bounds are, and the key the result lists sort by.
#pragma once
#include <core/math/USBox.h>
#include <core/math/USMetaVec3D.h>
#include <cstdint>

class KOVAProp;

/// 24 bytes: a frame's draw writes and reads one per prop it finds. The world location and
/// bounds a sort may need are not copied for a whole prop (the prop holds them); a grid
/// cell's are kept by the list (KOVAPartitionResultList::LocOf and BoundsOf read both kinds).
struct KOVAPartitionResult {
	static constexpr uint32_t NO_PLACE = 0xFFFFFFFF;
	/// Set when gathered (ray entry distance, else 0), rewritten by key making and by the
	/// isometric sort.
	uint32_t mKey = 0;
	/// A grid cell address for an expanded gridded prop; -1 for the whole prop.
	int32_t mSubItem = -1;
	/// The prop's priority when gathered.
	int32_t mPriority = 0;
	/// Where the list keeps this result's world location and bounds, or NO_PLACE: the
	/// prop's own.
	uint32_t mPlace = NO_PLACE;
	/// Not retained: valid within the frame or Lua call that made the query.
	KOVAProp* mProp = nullptr;
};
