// KOVAScopeStat.h: one named timing scope of a profiler report: its place in the scope tree
// and its figures for the current frame, its last 32 frames and its running statistics.
#pragma once
#include <core/strings/USHashedString.h>
#include <cstdint>

class KOVAScopeStat {
public:
	static constexpr uint32_t SAMPLES = 32;
	static constexpr uint32_t NO_MINIMUM = 0xFFFFFFFF;

	// Tree
	USHashedString mName;
	uint32_t mDepth = 0;                    ///< 0 for the root, the parent's + 1 below
	KOVAScopeStat* mParent = nullptr;
	KOVAScopeStat* mFirstChild = nullptr;
	KOVAScopeStat* mLastChild = nullptr;
	KOVAScopeStat* mNextSibling = nullptr;
	uint32_t mChildCount = 0;

	// Figures (durations in the recorder's time units)
	float mShareOfParent = 0.0f;
	float mShareOfRoot = 0.0f;
	uint32_t mCalls = 0;                    ///< this frame
	uint32_t mDuration = 0;                 ///< this frame
	uint32_t mSamples[SAMPLES] = {};        ///< newest first; 0 means no sample
	uint32_t mMinimum = NO_MINIMUM;
	float mAverage = 0.0f;                  ///< smoothed over frames
	uint32_t mMaximum = 0;
	uint32_t mIdleFrames = 0;               ///< frames since the scope was last entered

	/// Empties the record (no name, no links, zero figures) for reuse.
	void Reset();
	/// Minimum, maximum and the smoothed average from the non-zero samples.
	void ComputeStats();
	/// Orders by smoothed average: true when this one's is below other's.
	bool IsBelow(const KOVAScopeStat& other) const { return mAverage < other.mAverage; }
	/// Appends child to the children's list and sets its parent and depth.
	void AppendChild(KOVAScopeStat* child);
	/// Unhooks child from the children's list.
	void RemoveChild(KOVAScopeStat* child);
	/// The direct child of that name, or null.
	KOVAScopeStat* FindChild(const USHashedString& name) const;
};
