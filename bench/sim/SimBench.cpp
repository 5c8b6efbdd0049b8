// SimBench.cpp: the frame update of an empty simulation, run once per host frame: its own
// cost is what every game pays before any of its work.
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <sim/loop/KOVASim.h>
#include <benchmark/benchmark.h>

// Default flags and collection (100 Lua collector steps per frame), one step per frame.
static void BM_RunFrameEmpty(benchmark::State& state) {
	AKUNewContext();
	KOVASim* sim = KOVAGlobals::GetGlobal<KOVASim>();
	sim->SetGCStepsPerFrame((int32_t)state.range(0));
	sim->RunFrame();
	for (auto _ : state) sim->RunFrame();
	AKUShutdown();
}
BENCHMARK(BM_RunFrameEmpty)->Arg(100)->Arg(0);
