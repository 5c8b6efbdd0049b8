// KOVAPartitionResultList.h: the hits of one partition query and their ordering: sort keys
// for each sort mode, a stable radix sort by key, and the isometric ordering that compares
// world boxes. Queries fill it; layers and the partition's Lua methods read it in order.
#pragma once
#include <scene/partitions/KOVAPartitionResult.h>
#include <core/containers/USLeanArray.h>
#include <cstdint>
#include <vector>

class KOVALuaState;

class KOVAPartitionResultList {
public:
	/// Sort modes (the layer publishes them); the top bit selects the descending form.
	enum : uint32_t {
		SORT_NONE = 0,                 ///< gathering order, keys untouched
		SORT_ISO = 1,                  ///< isometric order; keys become ranks
		SORT_KEY = 2,                  ///< the key from gathering (ray entry distance)
		SORT_PRIORITY_ASCENDING = 3,
		SORT_X_ASCENDING = 4,
		SORT_Y_ASCENDING = 5,
		SORT_Z_ASCENDING = 6,
		SORT_VECTOR_ASCENDING = 7,     ///< x * xScale + y * yScale + z * zScale + priority * priorityScale
		SORT_DESCENDING = 0x80000000,
		SORT_PRIORITY_DESCENDING = SORT_PRIORITY_ASCENDING | SORT_DESCENDING,
		SORT_X_DESCENDING = SORT_X_ASCENDING | SORT_DESCENDING,
		SORT_Y_DESCENDING = SORT_Y_ASCENDING | SORT_DESCENDING,
		SORT_Z_DESCENDING = SORT_Z_ASCENDING | SORT_DESCENDING,
		SORT_VECTOR_DESCENDING = SORT_VECTOR_ASCENDING | SORT_DESCENDING,
	};

	/// The results array grows by this many entries at a time.
	static constexpr uint32_t BLOCK_SIZE = 512;

private:
	/// One entry of the chain the isometric sort builds.
	struct IsoLink {
		uint32_t mResult;
		uint32_t mNext;
	};

	/// A grid cell's world location and bounds (a whole prop's are the prop's own).
	struct Place {
		USMetaVec3D<float> mLoc;
		USBox mBounds;
	};

	USLeanArray<KOVAPartitionResult> mResults;  ///< gathering order; only grows
	USLeanArray<Place> mPlaces;                 ///< the results' places, in pushing order; only grows
	uint32_t mPlaceCount = 0;
	std::vector<USBox> mIsoBounds;              ///< the isometric sort's boxes, kept between sorts
	USLeanArray<KOVAPartitionResult> mScratch;  ///< second buffer of the sorts
	KOVAPartitionResult* mCursor = nullptr;     ///< the ordered sequence of the last sort
	uint32_t mCount = 0;
	std::vector<IsoLink> mIsoLinks;             ///< kept between sorts to spare allocations

	/// Grows the scratch array to the results' allocated size; false when that fails.
	bool AffirmScratch();

public:
	KOVAPartitionResultList();
	~KOVAPartitionResultList();
	KOVAPartitionResultList(const KOVAPartitionResultList&) = delete;
	KOVAPartitionResultList& operator=(const KOVAPartitionResultList&) = delete;

	/// An order-preserving key of a float: ascending keys give ascending floats (negative
	/// values before positive ones).
	static uint32_t FloatKey(float value);

	/// No results and no ordered sequence; the arrays keep their storage.
	void Reset();
	/// Appends one result for a whole prop, whose world location and bounds are read from
	/// the prop when a sort needs them (dropped only when memory for it cannot be had).
	/// Inline for the usual case, a list that has the room already (every frame after the
	/// first).
	void PushPropResult(uint32_t key, KOVAProp* prop, int32_t priority) {
		if (mCount >= mResults.Size()) {
			PushResultGrowing(key, prop, -1, priority, KOVAPartitionResult::NO_PLACE);
			return;
		}
		KOVAPartitionResult& result = mResults.Data()[mCount++];
		result.mKey = key;
		result.mSubItem = -1;
		result.mPriority = priority;
		result.mPlace = KOVAPartitionResult::NO_PLACE;
		result.mProp = prop;
	}
	void PushResultGrowing(uint32_t key, KOVAProp* prop, int32_t subItem, int32_t priority, uint32_t place);
	/// Appends one result with its own world location and bounds (a grid cell's).
	void PushResult(uint32_t key, KOVAProp* prop, int32_t subItem, int32_t priority, const USMetaVec3D<float>& loc,
	                const USBox& bounds);
	/// A result's world location and bounds: its own, or its prop's (in the state the
	/// prop has now: results are read within the frame or call that gathered them).
	USMetaVec3D<float> LocOf(const KOVAPartitionResult& result) const;
	const USBox& BoundsOf(const KOVAPartitionResult& result) const;
	/// Rewrites every key for the sort mode (see the modes); modes 0, 1 and above 7 leave
	/// the keys as they are.
	void MakeSortKeys(uint32_t mode, float xScale, float yScale, float zScale, float priorityScale);
	/// Orders the results for the mode (0 gathering order, 1 isometric, others by key) and
	/// points the cursor at the ordered sequence; returns the count.
	uint32_t SortResults(uint32_t mode);
	/// Isometric order into the scratch array, keys set to the ranks 0, 1, 2 ...
	uint32_t SortIsometric();
	/// Stable ascending radix sort by key; the cursor stays on the results array when the
	/// keys are already in order.
	uint32_t SortByKey();
	/// The prop of the first result whose key is larger than every key before it (the
	/// results array, gathering order); null without results.
	KOVAProp* TopProp() const;
	/// Pushes the prop of each result in cursor order; returns how many were pushed. A
	/// count beyond what a Lua call may return is cut there, with a log line.
	int PushPropsToLua(KOVALuaState& state) const;

	uint32_t GetCount() const { return mCount; }
	/// Result i in gathering order (i < count).
	const KOVAPartitionResult& GetResult(uint32_t i) const { return mResults[i]; }
	/// The ordered sequence of the last sort (count entries), or null after a reset.
	const KOVAPartitionResult* GetCursor() const { return mCursor; }
	/// Entries the results array holds room for.
	uint32_t GetCapacity() const { return mResults.Size(); }
};
