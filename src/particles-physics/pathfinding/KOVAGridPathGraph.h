// KOVAGridPathGraph.h: a tile grid as a path graph. Nodes are cell addresses; a cell can be
// entered when its tile passes the finder's terrain test; neighbourhoods and step costs
// follow the grid's shape and cell size. Also supplies the finder's distance estimate.
#pragma once
#include <particles-physics/pathfinding/KOVAPathGraph.h>
#include <scene/grids/KOVAGrid.h>

class KOVAGridPathGraph : public KOVAPathGraph {
public:
	/// Heuristic kinds and flags (values of the finder's setHeuristic and setFlags).
	enum : uint32_t {
		MANHATTAN_DISTANCE = 0,
		DIAGONAL_DISTANCE = 1,
		EUCLIDEAN_DISTANCE = 2,
	};
	enum : uint32_t {
		NO_DIAGONALS = 1,
	};

	/// The step costs of one expansion, from the grid's shape and cell size.
	struct StepCosts {
		float mX = 0.0f;         ///< a straight step along x
		float mY = 0.0f;         ///< a straight step along y
		float mDiagonal = 0.0f;
		float mExtra = 0.0f;     ///< the oblique grid's long diagonal
	};

private:
	KOVAGrid* mGrid = nullptr;  ///< held

	static int _setGrid(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAGridPathGraph)

	KOVAGridPathGraph();
	/// Releases the grid.
	~KOVAGridPathGraph() override;

	KOVAGrid* GetGrid() const { return mGrid; }
	/// Holds the new grid (or none) and releases the old one.
	void SetGrid(KOVAGrid* grid);

	/// The step costs for the grid's shape; false for a shape with no neighbourhood.
	bool ComputeCosts(StepCosts& costs) const;
	/// Offers the neighbours in the shape's fixed order (ties between equal paths depend on it).
	void ExpandNode(KOVAPathFinder& finder, uint32_t node) override;
	/// Tests one neighbour and adds or improves its open entry.
	void OfferNeighbour(KOVAPathFinder& finder, const StepCosts& costs, int32_t column, int32_t row, float stepCost);
	/// The heuristic of the given kind between two cells; 0 for an unknown kind.
	float EstimateDistance(uint32_t heuristic, const StepCosts& costs, const KOVACellCoord& from,
	                       const KOVACellCoord& to) const;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
