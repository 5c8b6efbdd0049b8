// TransformBench.cpp: rebuilding the matrices of 10,000 transforms per step: flat (every
// transform on its own, rebuilt directly and through the node queue) and in chains of 10
// parents deep (each root moved, its chain following through the queue). Times are per
// transform.
#include <aku/AKU.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <sim/animation/KOVATransform.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Must stay a multiple of the chain depth: 10000 / 10 gives 1000 chains of 10, which is again the
// 10000 items reported.
constexpr int kCount = 10000;

// Opens the context before a transform can be made, and drops its reference to each one before the
// shutdown.
struct Transforms {
	int mContext;
	std::vector<KOVATransform*> mAll;

	Transforms() { mContext = AKUNewContext(); }
	~Transforms() {
		for (KOVATransform* t : mAll) t->DropRef();
		AKUShutdown();
	}
	KOVATransform* Make(int i) {
		KOVATransform* t = new KOVATransform();
		t->AddRef();
		// Lays the transforms out in rows of 100: i = 250 gives x = 50, y = 2.
		t->SetLoc((float)(i % 100), (float)(i / 100), 0.0f);
		t->SetRot(0.0f, 0.0f, (float)(i % 360));
		t->SetScl(1.5f, 0.5f, 1.0f);
		t->SetPiv(0.25f, 0.25f, 0.0f);
		mAll.push_back(t);
		return t;
	}
};

void BM_RebuildFlatDirect(benchmark::State& state) {
	Transforms set;
	for (int i = 0; i < kCount; ++i) set.Make(i);
	// Works off the updates the setters queued during setup, so the loop below times only the
	// direct rebuilds.
	KOVANodeMgr::Get().RunQueue();
	for (auto _ : state) {
		for (KOVATransform* t : set.mAll) t->RebuildMatrices();
		benchmark::DoNotOptimize(set.mAll.back()->ModelToWorldMatrix().m[9]);
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RebuildFlatDirect);

void BM_RebuildFlatQueued(benchmark::State& state) {
	Transforms set;
	for (int i = 0; i < kCount; ++i) set.Make(i);
	KOVANodeMgr& nodes = KOVANodeMgr::Get();
	nodes.RunQueue();
	float angle = 0.0f;
	for (auto _ : state) {
		// The angle moves on in each pass, so a pass does not just repeat the rotation of the one
		// before.
		angle += 1.0f;
		for (KOVATransform* t : set.mAll) t->SetRot(0.0f, 0.0f, angle);
		nodes.RunQueue();
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RebuildFlatQueued);

void BM_RebuildChained10(benchmark::State& state) {
	constexpr int kDepth = 10;
	Transforms set;
	std::vector<KOVATransform*> roots;
	for (int c = 0; c < kCount / kDepth; ++c) {
		KOVATransform* parent = set.Make(c);
		roots.push_back(parent);
		for (int d = 1; d < kDepth; ++d) {
			KOVATransform* child = set.Make(c + d);
			child->SetParent(parent);
			parent = child;
		}
	}
	KOVANodeMgr& nodes = KOVANodeMgr::Get();
	nodes.RunQueue();
	float angle = 0.0f;
	for (auto _ : state) {
		angle += 1.0f;
		// Only the 1000 roots are changed. The other 9000 transforms are reached through their
		// parent links in RunQueue, yet they count as items.
		for (KOVATransform* root : roots) root->SetRot(0.0f, 0.0f, angle);
		nodes.RunQueue();
	}
	// The last transform made is the tail of the last chain, the one furthest from its root.
	benchmark::DoNotOptimize(set.mAll.back()->ModelToWorldMatrix().m[9]);
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RebuildChained10);

} // namespace
