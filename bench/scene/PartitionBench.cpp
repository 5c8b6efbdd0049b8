// PartitionBench.cpp: the partition's costs per frame: refiling props that all move each
// step, screen-sized box and view-volume queries and point picks among 10,000 and 100,000
// props, and filling, keying and sorting 1,000 to 60,000 results as a layer does.
#include <aku/AKU.h>
#include <core/math/USViewVolume.h>
#include <scene/partitions/KOVAPartition.h>
#include <scene/partitions/KOVAPartitionResultList.h>
#include <scene/props/KOVAProp.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// A world of 4,000 x 4,000 units; props of 4 to 40 units; a screen of 480 x 320.
constexpr float WORLD = 4000.0f;

struct Scene {
	int mContext;
	KOVAPartition* mPartition;
	std::vector<KOVAProp*> mProps;
	std::mt19937 mRng{42};

	explicit Scene(int count) {
		mContext = AKUNewContext();
		mPartition = new KOVAPartition();
		mPartition->AddRef();
		// Cells of 32, 128 and 512 units, as a game would pick them for its sprite sizes.
		const float sizes[] = {32.0f, 128.0f, 512.0f};
		mPartition->ReserveLevels(3);
		for (uint32_t i = 0; i < 3; ++i) {
			uint32_t cells = (uint32_t)(WORLD / sizes[i]);
			mPartition->SetLevel(i, sizes[i], cells, cells);
		}
		std::uniform_real_distribution<float> place(0.0f, WORLD);
		std::uniform_real_distribution<float> size(2.0f, 20.0f);
		for (int i = 0; i < count; ++i) {
			KOVAProp* prop = new KOVAProp();
			prop->AddRef();
			float h = size(mRng);
			USBox box;
			box.mMin.Init(-h, -h, 0.0f);
			box.mMax.Init(h, h, 0.0f);
			prop->SetBoundsOverride(&box);
			prop->SetLoc(place(mRng), place(mRng), 0.0f);
			mPartition->AddProp(*prop);
			mProps.push_back(prop);
		}
		KOVANodeMgr::Get().RunQueue();
	}
	~Scene() {
		mPartition->DropRef();
		for (KOVAProp* prop : mProps) prop->DropRef();
		AKUShutdown();
	}
};

/// The scene the query benchmarks share, made again only for another prop count. The library
/// calls a benchmark function several times while it finds how many iterations fill its
/// minimum time, and a query changes nothing: without this, every call would make and file
/// up to 100,000 props again, most of a run's time (and of the suite's smoke run, which a
/// loaded machine then took past its time-out). Refiling moves the props: it makes its own.
/// Kept until another count is asked for, a refiling benchmark starts (a scene's end shuts
/// the engine down, its contexts with it) or the process ends.
std::unique_ptr<Scene> sQueryScene;

Scene& QueryScene(int count) {
	if (!sQueryScene || (int)sQueryScene->mProps.size() != count) {
		sQueryScene.reset();
		sQueryScene = std::make_unique<Scene>(count);
	}
	return *sQueryScene;
}

void BM_RefileMovingProps(benchmark::State& state) {
	sQueryScene.reset();
	Scene scene((int)state.range(0));
	KOVANodeMgr& nodes = KOVANodeMgr::Get();
	float step = 0.0f;
	for (auto _ : state) {
		step += 1.0f;
		for (KOVAProp* prop : scene.mProps) {
			const USMetaVec3D<float>& loc = prop->GetLoc();
			prop->SetLoc(loc.mX + 3.0f, loc.mY + (step > 0.0f ? 2.0f : -2.0f), 0.0f);
		}
		nodes.RunQueue();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefileMovingProps)->Arg(1000)->Arg(10000);

void BM_QueryScreenBox(benchmark::State& state) {
	Scene& scene = QueryScene((int)state.range(0));
	KOVAPartitionResultList results;
	std::uniform_real_distribution<float> corner(0.0f, WORLD - 480.0f);
	uint64_t found = 0;
	for (auto _ : state) {
		USBox box;
		float x = corner(scene.mRng), y = corner(scene.mRng);
		box.mMin.Init(x, y, 0.0f);
		box.mMax.Init(x + 480.0f, y + 320.0f, 0.0f);
		found += scene.mPartition->QueryBox(results, nullptr, box, 0);
	}
	state.counters["props per query"] = (double)found / (double)state.iterations();
}
BENCHMARK(BM_QueryScreenBox)->Arg(10000)->Arg(100000);

void BM_QueryViewVolume(benchmark::State& state) {
	Scene& scene = QueryScene((int)state.range(0));
	KOVAPartitionResultList results;
	std::uniform_real_distribution<float> corner(0.0f, WORLD - 480.0f);
	uint64_t found = 0;
	for (auto _ : state) {
		float x = corner(scene.mRng), y = corner(scene.mRng);
		USMetaAffine3D<float> clipToWorld;
		clipToWorld.Ident();
		clipToWorld.m[USMetaAffine3D<float>::C0_R0] = 240.0f;
		clipToWorld.m[USMetaAffine3D<float>::C1_R1] = 160.0f;
		clipToWorld.m[USMetaAffine3D<float>::C3_R0] = x + 240.0f;
		clipToWorld.m[USMetaAffine3D<float>::C3_R1] = y + 160.0f;
		USMetaMatrix4x4<float> mtx;
		mtx.Init(clipToWorld);
		USViewVolume volume;
		volume.Init(mtx);
		found += scene.mPartition->QueryViewVolume(results, nullptr, volume, 0);
	}
	state.counters["props per query"] = (double)found / (double)state.iterations();
}
BENCHMARK(BM_QueryViewVolume)->Arg(10000)->Arg(100000);

void BM_QueryPoint(benchmark::State& state) {
	Scene& scene = QueryScene((int)state.range(0));
	KOVAPartitionResultList results;
	std::uniform_real_distribution<float> place(0.0f, WORLD);
	for (auto _ : state) {
		USMetaVec3D<float> point(place(scene.mRng), place(scene.mRng), 0.0f);
		benchmark::DoNotOptimize(scene.mPartition->QueryPoint(results, nullptr, point, 0));
	}
}
BENCHMARK(BM_QueryPoint)->Arg(10000)->Arg(100000);

// Filling, keying and sorting, as a layer does each frame (the results are refilled every
// time, since a sort reorders them).
void SortBench(benchmark::State& state, uint32_t mode) {
	uint32_t count = (uint32_t)state.range(0);
	std::mt19937 rng(5);
	std::vector<USMetaVec3D<float>> locs(count);
	std::vector<int32_t> priorities(count);
	std::uniform_real_distribution<float> place(0.0f, WORLD);
	for (uint32_t i = 0; i < count; ++i) {
		locs[i].Init(place(rng), place(rng), 0.0f);
		priorities[i] = (int32_t)(rng() % 100000);
	}
	USBox box;
	box.mMin.Init(0, 0, 0);
	box.mMax.Init(0, 0, 0);
	KOVAPartitionResultList results;
	for (auto _ : state) {
		results.Reset();
		for (uint32_t i = 0; i < count; ++i) results.PushResult(0, nullptr, -1, priorities[i], locs[i], box);
		results.MakeSortKeys(mode, 0.0f, 0.0f, 0.0f, 0.0f);
		benchmark::DoNotOptimize(results.SortResults(mode));
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_SortByPriority(benchmark::State& state) {
	SortBench(state, KOVAPartitionResultList::SORT_PRIORITY_ASCENDING);
}
BENCHMARK(BM_SortByPriority)->Arg(1000)->Arg(10000)->Arg(60000);

void BM_SortByY(benchmark::State& state) {
	SortBench(state, KOVAPartitionResultList::SORT_Y_DESCENDING);
}
BENCHMARK(BM_SortByY)->Arg(1000)->Arg(10000)->Arg(60000);

// Quadratic by design: only small counts.
void BM_SortIsometric(benchmark::State& state) {
	SortBench(state, KOVAPartitionResultList::SORT_ISO);
}
BENCHMARK(BM_SortIsometric)->Arg(1000);

} // namespace
