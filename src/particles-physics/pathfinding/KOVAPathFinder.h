// KOVAPathFinder.h: an A* search over a path graph from a start node to a target node, run
// in slices of a given number of expansions so that a long search can spread over frames.
// The found path is a list of node ids; on a grid graph, cell addresses (from 1 in Lua).
#pragma once
#include <core/containers/USLeanArray.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <cstdint>
#include <unordered_map>

class KOVAPathGraph;
class KOVAPathTerrainDeck;

/// One node met by the search. It is always in exactly one of the finder's two lists;
/// closed entries stay valid as parents until the lists are freed.
struct KOVAPathSearchEntry {
	uint32_t mNode = 0;
	KOVAPathSearchEntry* mParent = nullptr;  ///< the entry expanded when this one was pushed or last improved
	KOVAPathSearchEntry* mNext = nullptr;    ///< list link
	float mG = 0.0f;  ///< cost so far
	float mH = 0.0f;  ///< estimate to the target
	float mF = 0.0f;  ///< score, g + h
	bool mClosed = false;
};

/// Two numbers per terrain, kept for scripts; the search does not read them.
struct KOVAPathWeight {
	float mFirst = 0.0f;
	float mSecond = 0.0f;
};

class KOVAPathFinder : public virtual KOVALuaObject {
public:
	/// The most terrain weights "reserveTerrainWeights" makes.
	static constexpr uint32_t MAX_TERRAIN_WEIGHTS = 1u << 20;

private:
	enum SearchState : uint32_t {
		SEARCH_READY,     ///< after init: the next findPath seeds the search
		SEARCH_RUNNING,
		SEARCH_ENDED,     ///< path found, or none: findPath answers false at once
	};

	KOVAPathTerrainDeck* mTerrainDeck = nullptr;  ///< held
	KOVAPathGraph* mGraph = nullptr;              ///< held
	USLeanArray<KOVAPathWeight> mTerrainWeights;
	USLeanArray<uint32_t> mPath;                  ///< node ids, start first

	KOVAPathSearchEntry* mOpen = nullptr;
	KOVAPathSearchEntry* mClosed = nullptr;
	/// Each node's entry, open or closed (a node has at most one): membership tests in
	/// constant time while the lists keep the order that decides between equal scores.
	std::unordered_map<uint32_t, KOVAPathSearchEntry*> mEntries;
	KOVAPathSearchEntry* mCurrent = nullptr;      ///< the entry being expanded
	SearchState mState = SEARCH_READY;

	uint32_t mStart = 0;
	uint32_t mTarget = 0;
	uint32_t mTerrainMask = 0xFFFFFFFF;
	uint32_t mHeuristic = 0;
	uint32_t mFlags = 0;
	float mGWeight = 1.0f;
	float mHWeight = 1.0f;

	/// Frees every entry of both lists.
	void ClearLists();
	/// The path from the start to the entry (following parents), then ClearLists.
	void BuildPath(KOVAPathSearchEntry* entry);
	/// Moves the open entry with the smallest score (the first of equal ones) to the head
	/// of the closed list; the other open entries keep going in reverse order.
	KOVAPathSearchEntry* PickBest();
	KOVAPathSearchEntry* NewEntry(uint32_t node, KOVAPathSearchEntry* parent, float g, float h);

	static int _findPath(lua_State* L);
	static int _getGraph(lua_State* L);
	static int _getPathEntry(lua_State* L);
	static int _getPathSize(lua_State* L);
	static int _init(lua_State* L);
	static int _reserveTerrainWeights(lua_State* L);
	static int _setFlags(lua_State* L);
	static int _setGraph(lua_State* L);
	static int _setHeuristic(lua_State* L);
	static int _setTerrainDeck(lua_State* L);
	static int _setTerrainMask(lua_State* L);
	static int _setTerrainWeight(lua_State* L);
	static int _setWeight(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAPathFinder)

	KOVAPathFinder();
	/// Frees the lists and releases the graph and the terrain deck.
	~KOVAPathFinder() override;

	//----------------------------------------------------------------//
	// Set-up
	/// Stores the nodes (from 0) and resets the search.
	void Init(uint32_t start, uint32_t target);
	/// No current entry, an empty path, both lists freed.
	void Reset();
	void SetGraph(KOVAPathGraph* graph);
	KOVAPathGraph* GetGraph() const { return mGraph; }
	void SetTerrainDeck(KOVAPathTerrainDeck* deck);
	void SetTerrainMask(uint32_t mask) { mTerrainMask = mask; }
	void SetHeuristic(uint32_t heuristic) { mHeuristic = heuristic; }
	void SetFlags(uint32_t flags) { mFlags = flags; }
	void SetWeights(float g, float h) { mGWeight = g; mHWeight = h; }
	/// Replaces the weights by count unset records (none for 0); false, nothing changed,
	/// for more than MAX_TERRAIN_WEIGHTS.
	bool ReserveTerrainWeights(uint32_t count);
	/// Entry (from 0) = (first, second) when it exists.
	void SetTerrainWeight(uint32_t index, float first, float second);
	uint32_t GetTerrainWeightCount() const { return mTerrainWeights.Size(); }

	/// Runs up to iterations expansions (all it takes when iterations < 1). True while the
	/// search goes on; false once it has ended (path found, or none) or without a graph.
	bool FindPath(int32_t iterations);
	uint32_t GetPathSize() const { return mPath.Size(); }
	uint32_t GetPathEntry(uint32_t index) const { return mPath[index]; }

	//----------------------------------------------------------------//
	// What the graph uses while it expands a node
	uint32_t GetHeuristic() const { return mHeuristic; }
	uint32_t GetFlags() const { return mFlags; }
	float GetGWeight() const { return mGWeight; }
	float GetHWeight() const { return mHWeight; }
	uint32_t GetTargetNode() const { return mTarget; }
	/// The cost so far of the entry being expanded (0 when there is none).
	float CurrentCost() const { return mCurrent ? mCurrent->mG : 0.0f; }
	bool IsClosed(uint32_t node) const;
	/// The head of the open list (the most recently pushed entry first), for inspection.
	const KOVAPathSearchEntry* GetOpenHead() const { return mOpen; }
	/// The node's open entry, or null.
	KOVAPathSearchEntry* FindOpen(uint32_t node) const;
	/// A new open entry at the head of the open list, its parent the current entry.
	void PushOpen(uint32_t node, float g, float h);
	/// Takes g and h (and the current entry as parent) only when g is strictly lower.
	void ImproveOpen(KOVAPathSearchEntry* entry, float g, float h);
	/// A tile value below 1 (empty, or hidden) is impassable; without a terrain deck
	/// everything else passes; with one, the terrain (the value without its flags) must
	/// share a bit with the finder's mask. A terrain the deck does not describe (0, or past
	/// its size) has no mask and is impassable.
	bool IsTerrainPassable(uint32_t tile) const;

	void FillMethodTable(KOVALuaState& state) override;
};
