// PathFinderBench.cpp: A* on a 128 x 128 grid with obstacles, corner to corner, for each
// heuristic with and without diagonals. Reports the nodes expanded per millisecond (each
// findPath(1) call expands one node) and the expansions per search.
#include <aku/AKU.h>
#include <particles-physics/pathfinding/KOVAGridPathGraph.h>
#include <particles-physics/pathfinding/KOVAPathFinder.h>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int32_t kSize = 128;

struct Maze {
	int mContext;
	KOVAGrid* mGrid;
	KOVAPathFinder* mFinder;

	Maze() {
		mContext = AKUNewContext();
		mGrid = new KOVAGrid();
		mGrid->AddRef();
		mGrid->InitRectGrid(kSize, kSize, 1, 1, 0, 0);
		mGrid->Fill(1);
		// Walls every eighth column, each with one gap that alternates between the top and
		// the bottom, plus scattered single blocks: the search must wind and spread.
		for (int32_t x = 8; x < kSize; x += 8) {
			int32_t gap = (x / 8) % 2 ? kSize - 3 : 2;
			for (int32_t y = 0; y < kSize; ++y) {
				if (y != gap) mGrid->SetTile(x, y, 0);
			}
		}
		uint32_t seed = 12345;
		for (int32_t i = 0; i < 600; ++i) {
			seed = seed * 1664525u + 1013904223u;
			int32_t x = (int32_t)((seed >> 8) % kSize);
			seed = seed * 1664525u + 1013904223u;
			mGrid->SetTile(x, (int32_t)((seed >> 8) % kSize), 0);
		}
		// The gaps and the cells beside them stay open, so a path exists without diagonals.
		for (int32_t x = 8; x < kSize; x += 8) {
			int32_t gap = (x / 8) % 2 ? kSize - 3 : 2;
			for (int32_t dx = -1; dx <= 1; ++dx) mGrid->SetTile(x + dx, gap, 1);
		}
		mGrid->SetTile(0, 0, 1);
		mGrid->SetTile(kSize - 1, kSize - 1, 1);

		KOVAGridPathGraph* graph = new KOVAGridPathGraph();
		graph->SetGrid(mGrid);
		mFinder = new KOVAPathFinder();
		mFinder->AddRef();
		mFinder->SetGraph(graph);
	}
	~Maze() {
		mFinder->DropRef();
		mGrid->DropRef();
		AKUShutdown();
	}
};

void BM_PathFinder128(benchmark::State& state) {
	Maze maze;
	maze.mFinder->SetHeuristic((uint32_t)state.range(0));
	maze.mFinder->SetFlags(state.range(1) ? (uint32_t)KOVAGridPathGraph::NO_DIAGONALS : 0u);
	uint32_t target = maze.mGrid->AddressOf(KOVACellCoord(kSize - 1, kSize - 1));
	int64_t expanded = 0;
	int64_t searches = 0;
	uint32_t pathSize = 0;
	double seconds = 0.0;
	for (auto _ : state) {
		auto t0 = std::chrono::steady_clock::now();
		maze.mFinder->Init(0, target);
		// Every call that answers true expanded one node; the last one picks the target.
		while (maze.mFinder->FindPath(1)) ++expanded;
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
		++searches;
		pathSize = maze.mFinder->GetPathSize();
	}
	if (pathSize == 0) state.SkipWithError("no path through the maze");
	state.counters["nodes_per_ms"] = seconds > 0.0 ? (double)expanded / (seconds * 1000.0) : 0.0;
	state.counters["expanded_per_search"] = (double)expanded / (double)searches;
	state.counters["path_cells"] = pathSize;
}

}  // namespace

// Heuristic kind (0 Manhattan, 1 diagonal, 2 Euclidean, 3 none), then 1 for no diagonals.
BENCHMARK(BM_PathFinder128)
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond);
