// KOVAPartitionResult.h: one hit of a partition query: the prop (or one grid cell of it),
// its priority, world location and world bounds, and the key the result lists sort by.
#pragma once
#include <core/math/USBox.h>
#include <core/math/USMetaVec3D.h>
#include <cstdint>

class KOVAProp;

struct KOVAPartitionResult {
	/// Set when gathered (ray entry distance, else 0), rewritten by key making and by the
	/// isometric sort.
	uint32_t mKey = 0;
	/// Not retained: valid within the frame or Lua call that made the query.
	KOVAProp* mProp = nullptr;
	/// A grid cell address for an expanded gridded prop; -1 for the whole prop.
	int32_t mSubItem = -1;
	/// The prop's priority when gathered.
	int32_t mPriority = 0;
	/// World location of the prop or cell.
	USMetaVec3D<float> mLoc{0.0f, 0.0f, 0.0f};
	/// World bounds of the prop or cell.
	USBox mBounds;
};
