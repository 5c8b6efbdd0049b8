// ParticleEmitterBench.cpp: particles emitted per millisecond by a surging emitter (circle
// shape, angle and speed ranges: four random draws and two transforms per particle) and by a
// distance emitter laying batches along its path, into a pool of 10k particles that recycles.
// A probe emission counts heap allocations; the benchmark fails if there are any.
#include <aku/AKU.h>
#include <particles-physics/particles/KOVAParticleDistanceEmitter.h>
#include <particles-physics/particles/KOVAParticleEmitter.h>
#include <particles-physics/particles/KOVAParticleState.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <benchmark/benchmark.h>
#include "../support/AllocationCounter.h"

namespace {

constexpr uint32_t kPool = 10000;

/// A context with a system of kPool particles in a state of long life, and one emitter.
template <typename EMITTER>
struct Scene {
	KOVAParticleSystem* mSystem;
	EMITTER* mEmitter;

	Scene() {
		AKUNewContext();
		mSystem = new KOVAParticleSystem();
		mSystem->AddRef();
		mSystem->ReserveParticles(kPool, 0);
		mSystem->ReserveStates(1);
		KOVAParticleState* state = new KOVAParticleState();
		state->SetTerm(1.0e9f, 1.0e9f);
		mSystem->SetState(0, state);

		mEmitter = new EMITTER();
		mEmitter->AddRef();
		mEmitter->SetSystem(mSystem);
		mEmitter->SetLoc(100.0f, 50.0f, 0.0f);
		mEmitter->SetRot(0.0f, 0.0f, 30.0f);
		mEmitter->SetRadiusRange(2.0f, 10.0f);
		mEmitter->SetAngleRange(0.0f, 360.0f);
		mEmitter->SetMagnitudeRange(10.0f, 40.0f);
		mEmitter->UpdateNow();
	}
	~Scene() {
		mEmitter->DropRef();
		mSystem->DropRef();
		AKUShutdown();
	}
};

/// Fails the benchmark when one call of emit allocates (or the counter cannot tell).
template <typename FUNC>
bool EmitsWithoutAllocating(benchmark::State& state, FUNC emit) {
	if (!AllocationCounter::Works()) {
		state.SkipWithError("the allocation counter does not count");
		return false;
	}
	AllocationCounter::Start();
	emit();
	if (AllocationCounter::Stop() != 0) {
		state.SkipWithError("an emission allocated memory");
		return false;
	}
	return true;
}

/// items_per_second (divide by 1000 for particles per millisecond) and the time per particle.
void ReportRate(benchmark::State& state, uint64_t perIteration) {
	const double emitted = (double)state.iterations() * (double)perIteration;
	state.SetItemsProcessed((int64_t)emitted);
	state.counters["per_particle"] =
	    benchmark::Counter(emitted, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

static void BM_SurgeEmission(benchmark::State& state) {
	const uint32_t count = (uint32_t)state.range(0);
	Scene<KOVAParticleEmitter> scene;
	KOVAParticleEmitter& emitter = *scene.mEmitter;
	auto emit = [&] {
		emitter.Surge(count);
		emitter.UpdateNow();
	};
	// A full pool first, so that the probe measures recycling as the loop does.
	emitter.Surge(kPool);
	emitter.UpdateNow();
	if (scene.mSystem->GetLiveCount() != kPool) {
		state.SkipWithError("the pool was not filled");
		return;
	}
	if (!EmitsWithoutAllocating(state, emit)) return;
	for (auto _ : state) emit();
	ReportRate(state, count);
}
BENCHMARK(BM_SurgeEmission)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

static void BM_DistanceEmission(benchmark::State& state) {
	// Ten batches of 10 particles per update: the emitter moves 30 units, one batch per 3.
	Scene<KOVAParticleDistanceEmitter> scene;
	KOVAParticleDistanceEmitter& emitter = *scene.mEmitter;
	emitter.SetDistanceRange(3.0f, 3.0f);
	emitter.SetEmissionRange(10, 10);
	float x = 100.0f;
	auto emit = [&] {
		x += 30.0f;
		if (x > 1.0e6f) x = 100.0f;  // far moves stay exact in floats
		emitter.SetLoc(x, 50.0f, 0.0f);
		emitter.UpdateNow();
	};
	emit();
	if (scene.mSystem->GetLiveCount() != 100) {
		state.SkipWithError("the distance emitter did not emit its batches");
		return;
	}
	if (!EmitsWithoutAllocating(state, emit)) return;
	for (auto _ : state) emit();
	ReportRate(state, 100);
}
BENCHMARK(BM_DistanceEmission)->Unit(benchmark::kMicrosecond);
