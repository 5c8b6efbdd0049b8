// KOVAPathFinder.cpp: the sliced A* search with its open and closed lists, path building,
// the terrain test and the Lua binding.
#include <particles-physics/pathfinding/KOVAPathFinder.h>
#include <particles-physics/pathfinding/KOVAGridPathGraph.h>
#include <particles-physics/pathfinding/KOVAPathTerrainDeck.h>
#include <core/log/KOVALogMgr.h>
#include <scene/grids/KOVAGrid.h>

KOVAPathFinder::KOVAPathFinder() {
	RTTI_BEGIN(KOVAPathFinder)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAPathFinder::~KOVAPathFinder() {
	ClearLists();
	SetGraph(nullptr);
	SetTerrainDeck(nullptr);
}

//----------------------------------------------------------------//
// Set-up

void KOVAPathFinder::Init(uint32_t start, uint32_t target) {
	mStart = start;
	mTarget = target;
	Reset();
}

void KOVAPathFinder::Reset() {
	mCurrent = nullptr;
	mState = SEARCH_READY;
	mPath.Clear();
	ClearLists();
}

void KOVAPathFinder::SetGraph(KOVAPathGraph* graph) {
	if (graph == mGraph) return;
	RetainHeldObject(graph);
	KOVAPathGraph* old = mGraph;
	mGraph = graph;
	ReleaseHeldObject(old);
}

void KOVAPathFinder::SetTerrainDeck(KOVAPathTerrainDeck* deck) {
	if (deck == mTerrainDeck) return;
	RetainHeldObject(deck);
	KOVAPathTerrainDeck* old = mTerrainDeck;
	mTerrainDeck = deck;
	ReleaseHeldObject(old);
}

bool KOVAPathFinder::ReserveTerrainWeights(uint32_t count) {
	if (count > MAX_TERRAIN_WEIGHTS) return false;
	mTerrainWeights.Init(count);
	return true;
}

void KOVAPathFinder::SetTerrainWeight(uint32_t index, float first, float second) {
	if (index >= mTerrainWeights.Size()) return;
	mTerrainWeights[index].mFirst = first;
	mTerrainWeights[index].mSecond = second;
}

//----------------------------------------------------------------//
// Lists

KOVAPathSearchEntry* KOVAPathFinder::NewEntry(uint32_t node, KOVAPathSearchEntry* parent, float g, float h) {
	KOVAPathSearchEntry* entry = new KOVAPathSearchEntry();
	entry->mNode = node;
	entry->mParent = parent;
	entry->mG = g;
	entry->mH = h;
	entry->mF = g + h;
	mEntries[node] = entry;
	return entry;
}

void KOVAPathFinder::ClearLists() {
	for (KOVAPathSearchEntry* list : {mOpen, mClosed}) {
		while (list) {
			KOVAPathSearchEntry* next = list->mNext;
			delete list;
			list = next;
		}
	}
	mOpen = nullptr;
	mClosed = nullptr;
	mEntries.clear();
}

KOVAPathSearchEntry* KOVAPathFinder::PickBest() {
	KOVAPathSearchEntry* best = mOpen;
	for (KOVAPathSearchEntry* e = mOpen; e; e = e->mNext) {
		if (e->mF < best->mF) best = e;  // the first of equal scores stays the pick
	}
	// Rebuild the open list by moving every other entry to the head of a new one: their
	// order reverses at every pick, which decides between equal scores later.
	KOVAPathSearchEntry* rest = nullptr;
	for (KOVAPathSearchEntry* e = mOpen; e;) {
		KOVAPathSearchEntry* next = e->mNext;
		if (e != best) {
			e->mNext = rest;
			rest = e;
		}
		e = next;
	}
	mOpen = rest;
	best->mNext = mClosed;
	best->mClosed = true;
	mClosed = best;
	return best;
}

bool KOVAPathFinder::IsClosed(uint32_t node) const {
	auto it = mEntries.find(node);
	return it != mEntries.end() && it->second->mClosed;
}

KOVAPathSearchEntry* KOVAPathFinder::FindOpen(uint32_t node) const {
	auto it = mEntries.find(node);
	return (it != mEntries.end() && !it->second->mClosed) ? it->second : nullptr;
}

void KOVAPathFinder::PushOpen(uint32_t node, float g, float h) {
	KOVAPathSearchEntry* entry = NewEntry(node, mCurrent, g, h);
	entry->mNext = mOpen;
	mOpen = entry;
}

void KOVAPathFinder::ImproveOpen(KOVAPathSearchEntry* entry, float g, float h) {
	if (!(g < entry->mG)) return;
	entry->mParent = mCurrent;
	entry->mG = g;
	entry->mH = h;
	entry->mF = g + h;
}

//----------------------------------------------------------------//
// Search

bool KOVAPathFinder::IsTerrainPassable(uint32_t tile) const {
	if ((int32_t)tile < 1) return false;
	if (!mTerrainDeck) return true;
	uint32_t mask;
	if (!mTerrainDeck->MaskOf(tile & 0x0FFFFFFF, mask)) return false;
	return (mTerrainMask & mask) != 0;
}

void KOVAPathFinder::BuildPath(KOVAPathSearchEntry* entry) {
	uint32_t length = 0;
	for (KOVAPathSearchEntry* e = entry; e; e = e->mParent) ++length;
	mPath.Init(length);
	if (mPath.Size() == length) {
		uint32_t slot = length;
		for (KOVAPathSearchEntry* e = entry; e; e = e->mParent) mPath[--slot] = e->mNode;
	}
	mCurrent = nullptr;
	ClearLists();
}

bool KOVAPathFinder::FindPath(int32_t iterations) {
	if (!mGraph) return false;
	if (mState == SEARCH_ENDED) return false;
	if (mState == SEARCH_READY) {
		ClearLists();
		mOpen = NewEntry(mStart, nullptr, 0.0f, 0.0f);
		mState = SEARCH_RUNNING;
	}
	for (int32_t done = 0; mOpen && (iterations < 1 || done < iterations); ++done) {
		mCurrent = PickBest();
		if (mCurrent->mNode == mTarget) {
			BuildPath(mCurrent);
			mState = SEARCH_ENDED;
			return false;
		}
		mGraph->ExpandNode(*this, mCurrent->mNode);
	}
	if (mOpen) return true;
	// No path: the closed list stays until the next init.
	mState = SEARCH_ENDED;
	return false;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAPathFinder
/// Area: Path finding
/// Finds a path between two nodes of a graph (the cells of a KOVAGrid) by A*, in as many
/// steps per call as the script allows, so a long search can be spread over frames. Grid cells
/// whose tile is 0, whose tile has the KOVAGridSpace.TILE_HIDE bit (a hidden tile is a wall
/// whatever the masks), or, with a terrain deck, whose terrain (the tile without its flip and
/// hide bits) is beyond the deck or has a mask that does not meet the finder's terrain mask, are
/// walls; a flipped tile passes as the same tile unflipped.
/// Made by: KOVAPathFinder.new()
/// Example:
///     local finder = KOVAPathFinder.new()
///     finder:setGraph(grid)
///     finder:init(grid:getCellAddr(1, 1), grid:getCellAddr(8, 6))
///     while finder:findPath(50) do coroutine.yield() end
///     for i = 1, finder:getPathSize() do print(finder:getPathEntry(i)) end

void KOVAPathFinder::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"findPath", _findPath},
		{"getGraph", _getGraph},
		{"getPathEntry", _getPathEntry},
		{"getPathSize", _getPathSize},
		{"init", _init},
		{"reserveTerrainWeights", _reserveTerrainWeights},
		{"setFlags", _setFlags},
		{"setGraph", _setGraph},
		{"setHeuristic", _setHeuristic},
		{"setTerrainDeck", _setTerrainDeck},
		{"setTerrainMask", _setTerrainMask},
		{"setTerrainWeight", _setTerrainWeight},
		{"setWeight", _setWeight},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: finder:findPath([iterations: integer = -1]) -> searching: boolean
/// Goes on with the search for up to that many steps (-1: until it ends); true while it is
/// not finished. The path found is read with getPathSize and getPathEntry. Without a graph it
/// logs a line and returns false.
/// Param: iterations: the most search steps to take now; absent or -1 means until the search ends
/// Return: searching: true while the search is not finished; false when done or without a graph
int KOVAPathFinder::_findPath(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "U")
	if (!self->mGraph) {
		LogPrintf("KOVAPathFinder.findPath: no graph to search (setGraph first); nothing searched\n");
		state.PushBool(false);
		return 1;
	}
	state.PushBool(self->FindPath(state.GetInt(2, -1)));
	return 1;
}

/// Lua: finder:getGraph() -> graph: KOVAGridPathGraph?
/// The graph searched; nothing without one.
/// Return: graph: the graph searched; nil when none is set
int KOVAPathFinder::_getGraph(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "U")
	if (!self->mGraph) return 0;
	state.PushObject(self->mGraph);
	return 1;
}

/// Lua: finder:getPathEntry(index: integer) -> node: integer?
/// Node index (from 1) of the path found, from start to target; for a grid, its cell address.
/// Nothing outside the path.
/// Param: index: the entry of the path, from 1 at the start
/// Return: node: the node id from 1 (a grid's cell address); nil outside the path
int KOVAPathFinder::_getPathEntry(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "UN")
	uint32_t index = state.GetUInt(2, 1);
	if (index < 1 || index > self->mPath.Size()) return 0;
	state.PushUInt(self->mPath[index - 1] + 1);
	return 1;
}

/// Lua: finder:getPathSize() -> size: integer
/// The number of nodes in the path found (0 when none was).
/// Return: size: the number of nodes in the path; 0 when none was found
int KOVAPathFinder::_getPathSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "U")
	state.PushUInt(self->mPath.Size());
	return 1;
}

/// Lua: finder:init(start: integer, target: integer) -> nil
/// Starts a new search from node start to node target (ids from 1; for a grid, cell addresses).
/// Param: start: the node to start from, from 1 (a grid's cell address)
/// Param: target: the node to reach, from 1 (a grid's cell address)
int KOVAPathFinder::_init(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "UNN")
	self->Init(state.GetUInt(2, 1) - 1, state.GetUInt(3, 1) - 1);
	return 0;
}

/// Lua: finder:reserveTerrainWeights(count: integer) -> nil
/// Makes room for count terrain weights; too many are refused with a log line.
/// Param: count: the number of weights, at most 1,048,576
int KOVAPathFinder::_reserveTerrainWeights(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "UN")
	uint32_t count = state.GetUInt(2, 0);
	if (!self->ReserveTerrainWeights(count)) {
		LogPrintf("KOVAPathFinder.reserveTerrainWeights: %u weights refused (at most %u); weights unchanged\n", count,
		          MAX_TERRAIN_WEIGHTS);
	}
	return 0;
}

/// Lua: finder:setFlags([flags: integer = 0]) -> nil
/// Search flags: KOVAGridPathGraph.NO_DIAGONALS keeps paths off the diagonals.
/// Param: flags: search flags such as KOVAGridPathGraph.NO_DIAGONALS; absent means 0
int KOVAPathFinder::_setFlags(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "U")
	self->SetFlags(state.GetUInt(2, 0));
	return 0;
}

/// Lua: finder:setGraph([graph: KOVAGrid|KOVAGridPathGraph]) -> nil
/// Searches a grid (through a new grid path graph over it) or a grid path graph; anything
/// else leaves the finder without a graph.
/// Param: graph: the grid or grid path graph to search; another value leaves none
int KOVAPathFinder::_setGraph(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "U")
	self->SetGraph(nullptr);
	if (KOVAGrid* grid = state.GetLuaObject<KOVAGrid>(2, false)) {
		// Held by the finder (and so bound) before it holds the grid: a bound holder keeps the
		// grid's userdata too, and with it the fields scripts stored on the grid.
		KOVAGridPathGraph* graph = new KOVAGridPathGraph();
		self->SetGraph(graph);
		graph->SetGrid(grid);
	} else if (KOVAGridPathGraph* graph = state.GetLuaObject<KOVAGridPathGraph>(2, false)) {
		self->SetGraph(graph);
	}
	return 0;
}

/// Lua: finder:setHeuristic([kind: integer = KOVAGridPathGraph.MANHATTAN_DISTANCE]) -> nil
/// How the distance left is estimated: KOVAGridPathGraph.MANHATTAN_DISTANCE, DIAGONAL_DISTANCE
/// or EUCLIDEAN_DISTANCE.
/// Param: kind: a KOVAGridPathGraph _DISTANCE constant; absent means MANHATTAN_DISTANCE
int KOVAPathFinder::_setHeuristic(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "U")
	self->SetHeuristic(state.GetUInt(2, KOVAGridPathGraph::MANHATTAN_DISTANCE));
	return 0;
}

/// Lua: finder:setTerrainDeck([deck: KOVAPathTerrainDeck]) -> nil
/// The terrains of the tiles (tile n is terrain n); another class is reported and counts as none.
/// Param: deck: the deck of the tiles' terrains; nil or another class means none
int KOVAPathFinder::_setTerrainDeck(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "U")
	self->SetTerrainDeck(state.GetLuaObject<KOVAPathTerrainDeck>(2, true));
	return 0;
}

/// Lua: finder:setTerrainMask([mask: integer = 0xFFFFFFFF]) -> nil
/// The bits a terrain's mask must share with this mask for its cells to be passable.
/// Param: mask: the bits a passable terrain's mask must share; absent means 0xFFFFFFFF
int KOVAPathFinder::_setTerrainMask(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "U")
	self->SetTerrainMask(state.GetUInt(2, 0xFFFFFFFF));
	return 0;
}

/// Lua: finder:setTerrainWeight(index: integer, first: number, second: number) -> nil
/// Keeps a pair of weights for terrain vector entry index (from 1), ignored past the reserved
/// count; the grid graph's step costs do not use them.
/// Param: index: the terrain vector entry, from 1
/// Param: first: the first weight kept for the entry
/// Param: second: the second weight kept for the entry
int KOVAPathFinder::_setTerrainWeight(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "UNNN")
	self->SetTerrainWeight(state.GetUInt(2, 1) - 1, state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f));
	return 0;
}

/// Lua: finder:setWeight([gWeight: number = 1, hWeight: number = 1]) -> nil
/// Scales the cost so far (g) and the estimate (h); a larger hWeight searches faster but less exactly.
/// Param: gWeight: the factor on the cost so far; absent means 1
/// Param: hWeight: the factor on the estimate of the cost left; absent means 1
int KOVAPathFinder::_setWeight(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathFinder, "U")
	self->SetWeights(state.GetFloat(2, 1.0f), state.GetFloat(3, 1.0f));
	return 0;
}
