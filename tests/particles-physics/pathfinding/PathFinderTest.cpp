// PathFinderTest.cpp: neighbour order and step costs of each grid shape, the heuristics,
// searches on ASCII grid fixtures (ties decided by the list rules), sliced searches, terrain
// masks and decks, and the refusals: no graph, empty grids, oversized reserves.
#include "SceneRig.h"
#include <particles-physics/pathfinding/KOVAGridPathGraph.h>
#include <particles-physics/pathfinding/KOVAPathFinder.h>
#include <particles-physics/pathfinding/KOVAPathTerrainDeck.h>
#include <scene/decks/KOVADeck.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Cell = KOVACellCoord;
using Graph = KOVAGridPathGraph;

// Objects owned by one test: the finder holds the graph, the graph holds the grid.
struct PathRig : SceneRig {
	KOVAGrid* mGrid = nullptr;
	KOVAPathFinder* mFinder = nullptr;

	PathRig() {
		mGrid = new KOVAGrid();
		mGrid->AddRef();
		mHeld.push_back(mGrid);
		Graph* graph = new Graph();
		graph->SetGrid(mGrid);
		mFinder = new KOVAPathFinder();
		mFinder->AddRef();
		mHeld.push_back(mFinder);
		mFinder->SetGraph(graph);
	}
	Graph& GetGraph() { return *static_cast<Graph*>(mFinder->GetGraph()); }
};

// Fixture text: one string per row, row 0 first; spaces are ignored (odd rows of staggered
// shapes are indented to show their shift). '#' wall (tile 0), '.' floor (1), 'S' start and
// 'T' target (floor), 'h' hidden floor, digits: that terrain index. Expected pictures mark
// the cells of the path with '*'.
struct Picture {
	int32_t mWidth = 0;
	int32_t mHeight = 0;
	std::vector<std::string> mRows;

	explicit Picture(const std::vector<std::string>& rows) {
		for (const std::string& row : rows) {
			std::string cells;
			for (char ch : row) if (ch != ' ') cells += ch;
			mRows.push_back(cells);
		}
		mHeight = (int32_t)mRows.size();
		mWidth = mHeight ? (int32_t)mRows[0].size() : 0;
	}
	char At(int32_t x, int32_t y) const { return mRows[y][x]; }
	Cell Find(char ch) const {
		for (int32_t y = 0; y < mHeight; ++y)
			for (int32_t x = 0; x < mWidth; ++x)
				if (At(x, y) == ch) return Cell(x, y);
		return Cell(-1, -1);
	}
	/// The target; a picture without 'T' searches from the start to itself.
	Cell Target() const { return Find('T').mX < 0 ? Find('S') : Find('T'); }
};

uint32_t TileOf(char ch) {
	switch (ch) {
		case '#': return 0;
		case 'h': return 1 | KOVADeck::HIDE;
		case '.': case 'S': case 'T': return 1;
		default: return (uint32_t)(ch - '0');
	}
}

struct PathCase {
	const char* mName;
	uint32_t mShape;
	uint32_t mHeuristic;
	uint32_t mFlags;
	std::vector<std::string> mGrid;
	std::vector<std::string> mExpected;  // empty: no path
};

// Sets the grid up (cell size 10 x 10 before the shape's own set-up) and searches at once.
std::vector<Cell> Search(PathRig& rig, const PathCase& c) {
	Picture grid(c.mGrid);
	KOVAGrid& g = *rig.mGrid;
	switch (c.mShape) {
		case KOVAGridSpace::DIAMOND_SHAPE: g.InitDiamondGrid(grid.mWidth, grid.mHeight, 64, 32, 0, 0); break;
		case KOVAGridSpace::HEX_SHAPE: g.InitHexGrid(grid.mWidth, grid.mHeight, 10, 0, 0); break;
		case KOVAGridSpace::OBLIQUE_SHAPE: g.InitObliqueGrid(grid.mWidth, grid.mHeight, 10, 10, 0, 0); break;
		default: g.InitRectGrid(grid.mWidth, grid.mHeight, 10, 10, 0, 0); break;
	}
	for (int32_t y = 0; y < grid.mHeight; ++y)
		for (int32_t x = 0; x < grid.mWidth; ++x) g.SetTile(x, y, TileOf(grid.At(x, y)));
	rig.mFinder->SetHeuristic(c.mHeuristic);
	rig.mFinder->SetFlags(c.mFlags);
	rig.mFinder->Init(g.AddressOf(grid.Find('S')), g.AddressOf(grid.Target()));
	EXPECT_FALSE(rig.mFinder->FindPath(-1));
	std::vector<Cell> path;
	for (uint32_t i = 0; i < rig.mFinder->GetPathSize(); ++i) path.push_back(g.CoordFromAddress(rig.mFinder->GetPathEntry(i)));
	return path;
}

std::string Draw(const Picture& grid, const std::vector<Cell>& path) {
	std::vector<std::string> rows = grid.mRows;
	for (const Cell& c : path) rows[c.mY][c.mX] = '*';
	std::string text;
	for (const std::string& row : rows) text += "\n" + row;
	return text;
}

void RunPathCases(const std::vector<PathCase>& cases) {
	for (const PathCase& c : cases) {
		SCOPED_TRACE(c.mName);
		PathRig rig;
		Picture grid(c.mGrid);
		std::vector<Cell> path = Search(rig, c);
		if (c.mExpected.empty()) {
			EXPECT_TRUE(path.empty()) << Draw(grid, path);
			continue;
		}
		Picture expected(c.mExpected);
		size_t stars = 0;
		for (const std::string& row : expected.mRows) for (char ch : row) stars += ch == '*';
		ASSERT_EQ(path.size(), stars) << Draw(grid, path);
		EXPECT_EQ(path.front(), grid.Find('S'));
		EXPECT_EQ(path.back(), grid.Target());
		for (const Cell& cell : path) EXPECT_EQ(expected.At(cell.mX, cell.mY), '*') << Draw(grid, path);
	}
}

struct Offer {
	Cell mCell;
	float mCost;
};

// The open list after expanding one node on a 5 x 5 grid of 1 x 1 cells, in offer order
// (each offer is pushed at the head, so the list holds them last first).
std::vector<Offer> Offers(uint32_t shape, uint32_t flags, Cell node) {
	PathRig rig;
	rig.mGrid->SetSize(5, 5);
	rig.mGrid->SetShape(shape);
	rig.mGrid->Fill(1);
	rig.mFinder->SetFlags(flags);
	rig.mFinder->SetHeuristic(3);  // no estimate: g alone
	rig.GetGraph().ExpandNode(*rig.mFinder, rig.mGrid->AddressOf(node));
	std::vector<Offer> offers;
	for (const KOVAPathSearchEntry* e = rig.mFinder->GetOpenHead(); e; e = e->mNext) {
		offers.insert(offers.begin(), Offer{rig.mGrid->CoordFromAddress(e->mNode), e->mF});
	}
	return offers;
}

} // namespace

TEST(GridPathGraphTest, NeighboursInShapeOrderWithStepCosts) {
	const float d = std::sqrt(2.0f);             // rect and oblique diagonal
	const float k = std::sqrt(0.4f + 1.0f);      // oblique long step
	const float s = std::sqrt(1.0f + 4.0f) / 2;  // staggered diagonal; straight y costs 2
	struct Case {
		const char* mName;
		uint32_t mShape;
		uint32_t mFlags;
		Cell mNode;
		std::vector<Offer> mOffers;
	};
	const Case cases[] = {
		{"rect", KOVAGridSpace::RECT_SHAPE, 0, Cell(2, 2),
		 {{{1, 2}, 1}, {{3, 2}, 1}, {{2, 3}, 1}, {{2, 1}, 1}, {{1, 1}, d}, {{1, 3}, d}, {{3, 1}, d}, {{3, 3}, d}}},
		{"rect without diagonals", KOVAGridSpace::RECT_SHAPE, Graph::NO_DIAGONALS, Cell(2, 2),
		 {{{1, 2}, 1}, {{3, 2}, 1}, {{2, 3}, 1}, {{2, 1}, 1}}},
		{"rect corner: nothing outside", KOVAGridSpace::RECT_SHAPE, 0, Cell(0, 0), {{{1, 0}, 1}, {{0, 1}, 1}, {{1, 1}, d}}},
		{"oblique", KOVAGridSpace::OBLIQUE_SHAPE, 0, Cell(2, 2),
		 {{{1, 2}, 1}, {{3, 2}, 1}, {{1, 1}, d}, {{3, 3}, d}, {{2, 1}, 1}, {{2, 3}, 1}, {{0, 1}, k}, {{4, 3}, k}}},
		{"oblique without diagonals", KOVAGridSpace::OBLIQUE_SHAPE, Graph::NO_DIAGONALS, Cell(2, 2),
		 {{{1, 2}, 1}, {{3, 2}, 1}, {{1, 1}, d}, {{3, 3}, d}}},
		{"diamond, even row", KOVAGridSpace::DIAMOND_SHAPE, 0, Cell(2, 2),
		 {{{1, 1}, s}, {{2, 1}, s}, {{1, 3}, s}, {{2, 3}, s}, {{1, 2}, 1}, {{3, 2}, 1}, {{2, 0}, 2}, {{2, 4}, 2}}},
		{"diamond, odd row, without diagonals", KOVAGridSpace::DIAMOND_SHAPE, Graph::NO_DIAGONALS, Cell(2, 1),
		 {{{2, 0}, s}, {{3, 0}, s}, {{2, 2}, s}, {{3, 2}, s}}},
		{"hex, even row", KOVAGridSpace::HEX_SHAPE, 0, Cell(2, 2),
		 {{{2, 0}, 2}, {{2, 4}, 2}, {{1, 1}, s}, {{2, 1}, s}, {{1, 3}, s}, {{2, 3}, s}}},
		{"hex, odd row, the flag changes nothing", KOVAGridSpace::HEX_SHAPE, Graph::NO_DIAGONALS, Cell(2, 1),
		 {{{2, 3}, 2}, {{2, 0}, s}, {{3, 0}, s}, {{2, 2}, s}, {{3, 2}, s}}},
		{"unknown shape", 5, 0, Cell(2, 2), {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		std::vector<Offer> offers = Offers(c.mShape, c.mFlags, c.mNode);
		ASSERT_EQ(offers.size(), c.mOffers.size());
		for (size_t i = 0; i < offers.size(); ++i) {
			EXPECT_EQ(offers[i].mCell, c.mOffers[i].mCell) << "offer " << i;
			EXPECT_NEAR(offers[i].mCost, c.mOffers[i].mCost, 1e-5) << "offer " << i;
		}
	}
}

TEST(GridPathGraphTest, NeighboursOutsideTheGridAreNeverOfferedEvenWhenItRepeats) {
	PathRig rig;
	rig.mGrid->SetSize(3, 3);
	rig.mGrid->Fill(1);
	rig.mGrid->SetRepeat(true, true);
	rig.GetGraph().ExpandNode(*rig.mFinder, 0);
	int count = 0;
	for (const KOVAPathSearchEntry* e = rig.mFinder->GetOpenHead(); e; e = e->mNext) ++count;
	EXPECT_EQ(count, 3);
}

TEST(GridPathGraphTest, Heuristics) {
	PathRig rig;
	Graph& graph = rig.GetGraph();
	rig.mGrid->SetSize(8, 8);
	Graph::StepCosts costs;
	ASSERT_TRUE(graph.ComputeCosts(costs));
	struct Case {
		uint32_t mKind;
		Cell mFrom, mTo;
		float mExpected;
	};
	const Case cases[] = {
		{Graph::MANHATTAN_DISTANCE, {0, 0}, {3, 1}, 4.0f},
		{Graph::DIAGONAL_DISTANCE, {0, 0}, {3, 1}, std::sqrt(2.0f) + 2.0f},
		{Graph::DIAGONAL_DISTANCE, {3, 0}, {0, 4}, 3 * std::sqrt(2.0f) + 1.0f},
		{Graph::EUCLIDEAN_DISTANCE, {0, 0}, {3, 4}, 5.0f},
		{3, {0, 0}, {3, 1}, 0.0f},
	};
	for (const Case& c : cases) {
		EXPECT_NEAR(graph.EstimateDistance(c.mKind, costs, c.mFrom, c.mTo), c.mExpected, 1e-5) << c.mKind;
	}
	// Euclidean distances run between cell centres, odd rows of staggered shapes shifted.
	rig.mGrid->SetShape(KOVAGridSpace::HEX_SHAPE);
	ASSERT_TRUE(graph.ComputeCosts(costs));
	EXPECT_NEAR(graph.EstimateDistance(Graph::EUCLIDEAN_DISTANCE, costs, {0, 0}, {0, 1}), std::sqrt(1.25f), 1e-5);
}

TEST(PathFinderTest, AsciiFixtures) {
	const uint32_t RECT = KOVAGridSpace::RECT_SHAPE;
	const uint32_t NO_DIAG = Graph::NO_DIAGONALS;
	RunPathCases({
		// Equal paths: the list rules decide. Uniform cost from the centre: (0, 1) is expanded
		// before (1, 2) because the open list reverses after the first pick, so it reaches T first.
		{"ties: list order", RECT, 3, NO_DIAG,
		 {". . .",
		  ". S .",
		  "T . ."},
		 {". . .",
		  "* * .",
		  "* . ."}},
		// Manhattan: y + 1 is offered after x + 1, so it sits nearer the head.
		{"ties: neighbour order", RECT, Graph::MANHATTAN_DISTANCE, NO_DIAG,
		 {"S . .",
		  ". . .",
		  ". . T"},
		 {"* . .",
		  "* . .",
		  "* * *"}},
		{"a maze", RECT, Graph::MANHATTAN_DISTANCE, NO_DIAG,
		 {"S . . # . . .",
		  "# # . # . # .",
		  ". . . . . # .",
		  ". # # # # # .",
		  ". . . . . . T"},
		 {"* * * # . . .",
		  "# # * # . # .",
		  "* * * . . # .",
		  "* # # # # # .",
		  "* * * * * * *"}},
		{"diagonals squeeze between walls", RECT, Graph::DIAGONAL_DISTANCE, 0,
		 {"S #",
		  "# T"},
		 {"* #",
		  "# *"}},
		{"no diagonals: walled in", RECT, Graph::DIAGONAL_DISTANCE, NO_DIAG,
		 {"S #",
		  "# T"},
		 {}},
		{"hidden tiles are walls", RECT, Graph::MANHATTAN_DISTANCE, NO_DIAG,
		 {"S h T",
		  ". h .",
		  ". . ."},
		 {"* h *",
		  "* h *",
		  "* * *"}},
		{"start is the target", RECT, Graph::MANHATTAN_DISTANCE, 0,
		 {"# # #",
		  "# S #"},
		 {"# # #",
		  "# * #"}},
		{"oblique without diagonals", KOVAGridSpace::OBLIQUE_SHAPE, 3, NO_DIAG,
		 {"S . .",
		  ". . .",
		  "T . #"},
		 {"* . .",
		  "* * .",
		  "* * #"}},
		{"diamond without diagonals: edge neighbours only", KOVAGridSpace::DIAMOND_SHAPE, Graph::EUCLIDEAN_DISTANCE, NO_DIAG,
		 {"S .",
		  " . .",
		  "# .",
		  " . .",
		  "T ."},
		 {"* .",
		  " * .",
		  "# *",
		  " * .",
		  "* ."}},
		{"diamond: two rows at a time", KOVAGridSpace::DIAMOND_SHAPE, Graph::EUCLIDEAN_DISTANCE, 0,
		 {"S", " .", ".", " .", "T"},
		 {"*", " .", "*", " .", "*"}},
		{"hex: straight up two rows", KOVAGridSpace::HEX_SHAPE, Graph::EUCLIDEAN_DISTANCE, 0,
		 {"S", " .", ".", " .", "T"},
		 {"*", " .", "*", " .", "*"}},
		{"hex: around a wall", KOVAGridSpace::HEX_SHAPE, Graph::EUCLIDEAN_DISTANCE, 0,
		 {"S .",
		  " . .",
		  "# .",
		  " . .",
		  "T ."},
		 {"* .",
		  " * .",
		  "# .",
		  " * .",
		  "* ."}},
	});
}

TEST(PathFinderTest, SlicedSearchExpandsOneNodePerCall) {
	PathRig rig;
	Picture grid({". . .", ". S .", "T . ."});
	rig.mGrid->SetSize(3, 3);
	rig.mGrid->Fill(1);
	rig.mFinder->SetFlags(Graph::NO_DIAGONALS);
	rig.mFinder->SetHeuristic(3);
	rig.mFinder->Init(rig.mGrid->AddressOf(Cell(1, 1)), rig.mGrid->AddressOf(Cell(0, 2)));
	// The fixture above: five expansions (the start, then the four neighbours at cost 1),
	// then the target is picked.
	for (int call = 1; call <= 5; ++call) {
		EXPECT_TRUE(rig.mFinder->FindPath(1)) << "call " << call;
		EXPECT_EQ(rig.mFinder->GetPathSize(), 0u);
	}
	EXPECT_FALSE(rig.mFinder->FindPath(1));
	EXPECT_EQ(rig.mFinder->GetPathSize(), 3u);
	EXPECT_FALSE(rig.mFinder->FindPath(1)) << "ended: false at once";
	EXPECT_EQ(rig.mFinder->GetPathSize(), 3u);

	// Init starts over; a slice of three expansions covers the first three.
	rig.mFinder->Init(rig.mGrid->AddressOf(Cell(1, 1)), rig.mGrid->AddressOf(Cell(0, 2)));
	EXPECT_EQ(rig.mFinder->GetPathSize(), 0u);
	EXPECT_TRUE(rig.mFinder->FindPath(3));
	EXPECT_TRUE(rig.mFinder->FindPath(2));
	EXPECT_FALSE(rig.mFinder->FindPath(2));
	EXPECT_EQ(rig.mFinder->GetPathEntry(1), rig.mGrid->AddressOf(Cell(0, 1)));

	// No path: the open list runs dry.
	rig.mGrid->SetTile(0, 2, 0);
	rig.mFinder->Init(rig.mGrid->AddressOf(Cell(1, 1)), rig.mGrid->AddressOf(Cell(0, 2)));
	EXPECT_FALSE(rig.mFinder->FindPath(0));
	EXPECT_EQ(rig.mFinder->GetPathSize(), 0u);
}

TEST(PathFinderTest, TerrainMasksAndDecks) {
	PathRig rig;
	KOVAPathTerrainDeck* deck = new KOVAPathTerrainDeck();
	ASSERT_TRUE(deck->Reserve(3, 2));
	deck->SetMask(2, 0x2);
	rig.mFinder->SetTerrainDeck(deck);

	struct Case {
		uint32_t mTile;
		uint32_t mFinderMask;
		bool mPassable;
	};
	const Case cases[] = {
		{0, 0xFFFFFFFF, false},
		{1, 0x1, true},
		{2, 0x1, false},
		{2, 0x3, true},
		{2 | KOVADeck::FLIP_XY, 0x2, true},  // flags are not part of the terrain
		{2 | KOVADeck::HIDE, 0xFFFFFFFF, false},
		{KOVADeck::FLIP_X, 0xFFFFFFFF, false},  // terrain 0: the deck has no such terrain
		{4, 0xFFFFFFFF, false},                 // past the deck
		{0x0FFFFFFF, 0xFFFFFFFF, false},
	};
	for (const Case& c : cases) {
		rig.mFinder->SetTerrainMask(c.mFinderMask);
		EXPECT_EQ(rig.mFinder->IsTerrainPassable(c.mTile), c.mPassable) << std::hex << c.mTile << " " << c.mFinderMask;
	}
	rig.mFinder->SetTerrainDeck(nullptr);
	EXPECT_TRUE(rig.mFinder->IsTerrainPassable(KOVADeck::FLIP_X)) << "without a deck only values below 1 stop";
	EXPECT_TRUE(rig.mFinder->IsTerrainPassable(4));
}

TEST(PathFinderTest, RefusalsAndEmptyGrids) {
	// No graph: nothing searched.
	KOVAPathFinder lone;
	lone.Init(0, 5);
	EXPECT_FALSE(lone.FindPath(-1));
	EXPECT_EQ(lone.GetPathSize(), 0u);

	// A grid without cells never divides: the start is the only node.
	PathRig rig;
	rig.mFinder->Init(0, 1);
	EXPECT_FALSE(rig.mFinder->FindPath(-1));
	EXPECT_EQ(rig.mFinder->GetPathSize(), 0u);
	rig.mFinder->Init(0, 0);
	EXPECT_FALSE(rig.mFinder->FindPath(-1));
	EXPECT_EQ(rig.mFinder->GetPathSize(), 1u);
	rig.mGrid->SetSize(0, 4);
	rig.mFinder->Init(2, 3);
	EXPECT_FALSE(rig.mFinder->FindPath(-1));

	// Reserve sizes are multiplied in 64 bits: 65536 x 65536 is no empty deck.
	KOVAPathTerrainDeck deck;
	ASSERT_TRUE(deck.Reserve(2, 3));
	EXPECT_FALSE(deck.Reserve(65536, 65536));
	EXPECT_FALSE(deck.Reserve(0xFFFFFFFF, 0));
	EXPECT_EQ(deck.GetDeckSize(), 2u);
	EXPECT_EQ(deck.GetVectorSize(), 3u);
	ASSERT_NE(deck.VectorOf(2), nullptr);
	EXPECT_EQ(deck.VectorOf(3), nullptr);
	EXPECT_EQ(deck.VectorOf(0), nullptr);
	EXPECT_TRUE(deck.Reserve(0, 0));
	EXPECT_EQ(deck.VectorOf(1), nullptr);

	KOVAPathFinder finder;
	EXPECT_FALSE(finder.ReserveTerrainWeights(0xFFFFFFFF));
	EXPECT_TRUE(finder.ReserveTerrainWeights(4));
	EXPECT_EQ(finder.GetTerrainWeightCount(), 4u);
}
