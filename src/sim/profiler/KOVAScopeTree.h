// KOVAScopeTree.h: the profiler's report over one context: a tree of scope records under a
// root whose duration is the frame's, a pool of spare records, and the per-frame statistics
// its walk computes.
#pragma once
#include <sim/profiler/KOVAScopeStat.h>
#include <core/strings/USHashedString.h>
#include <cstdint>

class KOVAScopeTree {
public:
	/// Called with each record of a walk; a result of STOP ends the walk.
	using Visitor = int (*)(KOVAScopeStat& record, void* data);
	static constexpr int STOP = 1;
	static constexpr uint32_t DEFAULT_POOL_SIZE = 256;
	/// Frames without an entry after which a scope leaves the tree.
	static constexpr uint32_t IDLE_LIMIT = 32;

private:
	USHashedString mName;
	KOVAScopeStat mRoot;
	KOVAScopeStat* mPool = nullptr;    ///< spare records linked through mNextSibling
	uint32_t mPoolCount = 0;
	uint32_t mPoolSize;                ///< spare records kept; further ones are deleted
	bool mStatsDone = false;           ///< the walk computed this frame's statistics

	/// Gives a record and its subtree back to the pool (or deletes them).
	void Recycle(KOVAScopeStat* record);
	/// Pass 1 of EndFrame below record.
	void RemoveIdle(KOVAScopeStat& record);
	/// Pass 2 of EndFrame from record down.
	void ShiftSamples(KOVAScopeStat& record);
	void ComputeStats(KOVAScopeStat& record);
	/// Depth first, parents before children; false once the visitor said STOP.
	static bool Walk(KOVAScopeStat& record, Visitor visitor, void* data);

public:
	explicit KOVAScopeTree(const char* name = "", uint32_t poolSize = DEFAULT_POOL_SIZE);
	~KOVAScopeTree();
	KOVAScopeTree(const KOVAScopeTree&) = delete;
	KOVAScopeTree& operator=(const KOVAScopeTree&) = delete;

	const USHashedString& GetName() const { return mName; }
	KOVAScopeStat& GetRoot() { return mRoot; }
	uint32_t GetPoolCount() const { return mPoolCount; }

	/// Every record: shares, calls and duration 0, idle frames + 1; statistics to be redone.
	void BeginFrame();
	/// The child of parent with that name, made (from the pool) when missing.
	KOVAScopeStat& AffirmScope(KOVAScopeStat& parent, const USHashedString& name);
	/// One entry into the scope: calls + 1, idle frames 0.
	static void EnterScope(KOVAScopeStat& record);
	/// Adds the duration to the record and to its parent.
	static void AddDuration(KOVAScopeStat& record, uint32_t duration);
	/// Removes records idle for IDLE_LIMIT frames or more (with their subtrees), then
	/// shifts the samples of every record entered this frame, newest = this frame's duration.
	void EndFrame();
	/// Computes the frame's statistics on the first call in a frame (shares, minimum,
	/// maximum, smoothed average; children ordered by smoothed average, largest first),
	/// then walks the tree depth first, parents before children.
	void Traverse(Visitor visitor, void* data);
};
