// GlobalsBench.cpp: singleton lookup is on nearly every engine call path.
#include <core/registry/KOVAGlobals.h>
#include <benchmark/benchmark.h>

namespace {
struct BenchSingleton : public virtual KOVAObjectBase {};
}

static void BM_GetGlobal(benchmark::State& state) {
	KOVAContextTable::CreateContext();
	KOVAGlobals::AffirmGlobal<BenchSingleton>();
	for (auto _ : state) benchmark::DoNotOptimize(KOVAGlobals::GetGlobal<BenchSingleton>());
	KOVAContextTable::FinalizeAll();
}
BENCHMARK(BM_GetGlobal);
