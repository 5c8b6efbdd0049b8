// KOVAGridPathGraph.cpp: neighbourhoods and step costs of the four grid shapes, the
// heuristics, and the Lua binding.
#include <particles-physics/pathfinding/KOVAGridPathGraph.h>
#include <particles-physics/pathfinding/KOVAPathFinder.h>
#include <core/log/KOVALogMgr.h>
#include <cmath>

KOVAGridPathGraph::KOVAGridPathGraph() {
	RTTI_BEGIN(KOVAGridPathGraph)
		RTTI_EXTEND(KOVAPathGraph)
	RTTI_END
}

KOVAGridPathGraph::~KOVAGridPathGraph() {
	SetGrid(nullptr);
}

void KOVAGridPathGraph::SetGrid(KOVAGrid* grid) {
	if (grid == mGrid) return;
	RetainHeldObject(grid);
	KOVAGrid* old = mGrid;
	mGrid = grid;
	ReleaseHeldObject(old);
}

bool KOVAGridPathGraph::ComputeCosts(StepCosts& costs) const {
	if (!mGrid) return false;
	float w = mGrid->GetCellWidth();
	float h = mGrid->GetCellHeight();
	switch (mGrid->GetShape()) {
		case KOVAGridSpace::RECT_SHAPE:
			costs.mX = w;
			costs.mY = h;
			costs.mDiagonal = std::sqrt(w * w + h * h);
			return true;
		case KOVAGridSpace::OBLIQUE_SHAPE:
			costs.mX = w;
			costs.mY = h;
			costs.mDiagonal = std::sqrt(w * w + h * h);
			costs.mExtra = std::sqrt(0.4f * w * w + h * h);
			return true;
		case KOVAGridSpace::DIAMOND_SHAPE:
		case KOVAGridSpace::HEX_SHAPE:
			// Staggered rows are half a cell high: a straight step in y crosses two of them.
			costs.mX = w;
			costs.mY = 2.0f * h;
			costs.mDiagonal = std::sqrt(w * w + 4.0f * h * h) * 0.5f;
			return true;
		default:
			return false;
	}
}

void KOVAGridPathGraph::ExpandNode(KOVAPathFinder& finder, uint32_t node) {
	StepCosts costs;
	if (!ComputeCosts(costs)) return;
	KOVACellCoord cell = mGrid->CoordFromAddress(node);
	const int32_t x = cell.mX;
	const int32_t y = cell.mY;
	const bool diagonals = !(finder.GetFlags() & NO_DIAGONALS);
	const float cx = costs.mX, cy = costs.mY, cd = costs.mDiagonal, ck = costs.mExtra;

	switch (mGrid->GetShape()) {
		case KOVAGridSpace::RECT_SHAPE:
			OfferNeighbour(finder, costs, x - 1, y, cx);
			OfferNeighbour(finder, costs, x + 1, y, cx);
			OfferNeighbour(finder, costs, x, y + 1, cy);
			OfferNeighbour(finder, costs, x, y - 1, cy);
			if (diagonals) {
				OfferNeighbour(finder, costs, x - 1, y - 1, cd);
				OfferNeighbour(finder, costs, x - 1, y + 1, cd);
				OfferNeighbour(finder, costs, x + 1, y - 1, cd);
				OfferNeighbour(finder, costs, x + 1, y + 1, cd);
			}
			break;
		case KOVAGridSpace::OBLIQUE_SHAPE:
			OfferNeighbour(finder, costs, x - 1, y, cx);
			OfferNeighbour(finder, costs, x + 1, y, cx);
			OfferNeighbour(finder, costs, x - 1, y - 1, cd);
			OfferNeighbour(finder, costs, x + 1, y + 1, cd);
			if (diagonals) {
				OfferNeighbour(finder, costs, x, y - 1, cy);
				OfferNeighbour(finder, costs, x, y + 1, cy);
				OfferNeighbour(finder, costs, x - 2, y - 1, ck);
				OfferNeighbour(finder, costs, x + 2, y + 1, ck);
			}
			break;
		case KOVAGridSpace::DIAMOND_SHAPE: {
			int32_t s = y & 1;
			int32_t a = x - 1 + s;
			int32_t b = x + s;
			OfferNeighbour(finder, costs, a, y - 1, cd);
			OfferNeighbour(finder, costs, b, y - 1, cd);
			OfferNeighbour(finder, costs, a, y + 1, cd);
			OfferNeighbour(finder, costs, b, y + 1, cd);
			if (diagonals) {
				OfferNeighbour(finder, costs, x - 1, y, cx);
				OfferNeighbour(finder, costs, x + 1, y, cx);
				OfferNeighbour(finder, costs, x, y - 2, cy);
				OfferNeighbour(finder, costs, x, y + 2, cy);
			}
			break;
		}
		default: {  // HEX_SHAPE: six neighbours, with or without diagonals
			int32_t s = y & 1;
			int32_t a = x - 1 + s;
			int32_t b = x + s;
			OfferNeighbour(finder, costs, x, y - 2, cy);
			OfferNeighbour(finder, costs, x, y + 2, cy);
			OfferNeighbour(finder, costs, a, y - 1, cd);
			OfferNeighbour(finder, costs, b, y - 1, cd);
			OfferNeighbour(finder, costs, a, y + 1, cd);
			OfferNeighbour(finder, costs, b, y + 1, cd);
			break;
		}
	}
}

void KOVAGridPathGraph::OfferNeighbour(KOVAPathFinder& finder, const StepCosts& costs, int32_t column, int32_t row,
                                       float stepCost) {
	KOVACellCoord cell(column, row);
	if (!mGrid->IsValidCoord(cell)) return;  // never wrapped, even on a repeating grid
	if (!finder.IsTerrainPassable(mGrid->TileAt(column, row))) return;
	uint32_t node = mGrid->AddressOf(cell);
	if (finder.IsClosed(node)) return;

	float g = finder.CurrentCost() + stepCost * finder.GetGWeight();
	KOVACellCoord target = mGrid->CoordFromAddress(finder.GetTargetNode());
	float h = EstimateDistance(finder.GetHeuristic(), costs, cell, target) * finder.GetHWeight();

	if (KOVAPathSearchEntry* open = finder.FindOpen(node)) {
		finder.ImproveOpen(open, g, h);
	} else {
		finder.PushOpen(node, g, h);
	}
}

float KOVAGridPathGraph::EstimateDistance(uint32_t heuristic, const StepCosts& costs, const KOVACellCoord& from,
                                          const KOVACellCoord& to) const {
	if (heuristic == EUCLIDEAN_DISTANCE) {
		USMetaVec2D<float> p = mGrid->CellPoint(from, KOVAGridSpace::TILE_CENTER);
		USMetaVec2D<float> q = mGrid->CellPoint(to, KOVAGridSpace::TILE_CENTER);
		float dx = q.mX - p.mX;
		float dy = q.mY - p.mY;
		return std::sqrt(dx * dx + dy * dy);
	}
	float dx = std::fabs((float)to.mX - (float)from.mX);
	float dy = std::fabs((float)to.mY - (float)from.mY);
	if (heuristic == MANHATTAN_DISTANCE) return dx * costs.mX + dy * costs.mY;
	if (heuristic == DIAGONAL_DISTANCE) {
		return dx < dy ? dx * costs.mDiagonal + (dy - dx) * costs.mY : dy * costs.mDiagonal + (dx - dy) * costs.mX;
	}
	return 0.0f;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAGridPathGraph
/// Area: Path finding
/// The cells of a KOVAGrid as a graph for KOVAPathFinder: each cell joins its neighbours (by
/// the grid's shape: square, diamond or hexagonal), with diagonals unless the finder's flags
/// say NO_DIAGONALS.
/// Made by: KOVAGridPathGraph.new(), or finder:setGraph(grid)
/// Constants: MANHATTAN_DISTANCE, DIAGONAL_DISTANCE, EUCLIDEAN_DISTANCE: heuristics of finder:setHeuristic: along the axes; with diagonal steps; in a straight line
/// Constant: NO_DIAGONALS: flag of finder:setFlags: paths take no diagonal steps

void KOVAGridPathGraph::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "MANHATTAN_DISTANCE", (uint32_t)MANHATTAN_DISTANCE);
	state.SetField(-1, "DIAGONAL_DISTANCE", (uint32_t)DIAGONAL_DISTANCE);
	state.SetField(-1, "EUCLIDEAN_DISTANCE", (uint32_t)EUCLIDEAN_DISTANCE);
	state.SetField(-1, "NO_DIAGONALS", (uint32_t)NO_DIAGONALS);
}

void KOVAGridPathGraph::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"setGrid", _setGrid},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: graph:setGrid([grid: KOVAGrid]) -> nil
/// The grid whose cells the graph joins; another class is reported and counts as none.
/// Param: grid: the grid whose cells are joined; nil or another class means none
int KOVAGridPathGraph::_setGrid(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridPathGraph, "U")
	self->SetGrid(state.GetLuaObject<KOVAGrid>(2, true));
	return 0;
}
