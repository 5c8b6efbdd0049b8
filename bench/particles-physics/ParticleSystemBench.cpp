// ParticleSystemBench.cpp: particles stepped per second at 10k and 100k live particles, each
// in a state with two forces and a 10-instruction render script that builds one sprite. A
// probe step counts the heap allocations of one step; the benchmark fails if there are any.
#include <aku/AKU.h>
#include <particles-physics/particles/KOVAParticleForce.h>
#include <particles-physics/particles/KOVAParticleScript.h>
#include <particles-physics/particles/KOVAParticleState.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <scene/decks/KOVADeck.h>
#include <benchmark/benchmark.h>
#include "../support/AllocationCounter.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 60.0f;

class BenchDeck : public KOVADeck {
public:
	BenchDeck() {
		RTTI_BEGIN(BenchDeck)
			RTTI_EXTEND(KOVADeck)
		RTTI_END
	}
	const char* GetClassName() const override { return "BenchDeck"; }
	USBox ComputeDeckBounds() override { return ComputeItemBounds(1); }
	// The same 16 x 16 box, centred on the origin, answers for every item index, so the deck
	// bounds can ask for item 1.
	USBox ComputeItemBounds(uint32_t item) override {
		USBox box;
		box.Init(-8.0f, 8.0f, 8.0f, -8.0f, 0.0f, 0.0f);
		return box;
	}
};

/// Bytecode of the render script, written as the assembler writes it.
struct Program {
	std::vector<uint8_t> mBytes;
	void Op(uint8_t op) { mBytes.push_back(op); }
	void Reg(uint8_t kind, uint8_t index) { mBytes.push_back(kind); mBytes.push_back(index); }
	// A constant takes five bytes: the kind byte, then the float's four bytes in the host's order,
	// copied by memcpy.
	void Const(float value) {
		mBytes.push_back(KOVAParticleScript::KIND_CONST);
		uint8_t bits[4];
		memcpy(bits, &value, 4);
		mBytes.insert(mBytes.end(), bits, bits + 4);
	}
	// Unlike Reg and Const, this writes no kind byte: four raw bytes, lowest first, so 3 becomes
	// 3, 0, 0, 0.
	void Int(uint32_t value) {
		for (int i = 0; i < 4; ++i) mBytes.push_back((uint8_t)(value >> (8 * i)));
	}
};

std::vector<uint8_t> RenderScript() {
	using S = KOVAParticleScript;
	const uint8_t P = S::KIND_PARTICLE_REG, SP = S::KIND_SPRITE_REG;
	Program p;
	p.Op(S::OP_SPRITE);
	p.Op(S::OP_ADD); p.Reg(P, 7); p.Reg(P, 7); p.Const(3.0f);              // spin
	// Register 7 gains 3 per step and wraps over 0 to 360, so a turn takes 120 steps; the rotation
	// and the colour cycle below read the wrapped value.
	p.Op(S::OP_WRAP); p.Reg(P, 7); p.Reg(P, 7); p.Const(0.0f); p.Const(360.0f);
	p.Op(S::OP_SET); p.Reg(SP, S::SPRITE_ROT); p.Reg(P, 7);
	// Register 8 has to be filled here, before the scale instructions below read it.
	p.Op(S::OP_TIME); p.Reg(P, 8);
	p.Op(S::OP_EASE); p.Reg(SP, S::SPRITE_OPACITY); p.Const(1.0f); p.Const(0.0f); p.Int(3);
	p.Op(S::OP_MUL); p.Reg(SP, S::SPRITE_X_SCL); p.Reg(P, 8); p.Const(2.0f);
	p.Op(S::OP_SIN); p.Reg(SP, S::SPRITE_Y_SCL); p.Reg(P, 8);
	p.Op(S::OP_CYCLE); p.Reg(SP, S::SPRITE_RED); p.Reg(P, 7); p.Const(0.0f); p.Const(90.0f);
	p.Op(S::OP_SET); p.Reg(SP, S::SPRITE_IDX); p.Const(1.0f);
	p.Op(S::OP_END);
	return p.mBytes;
}

/// A context with one system of count live particles that outlive the benchmark.
struct Scene {
	KOVAParticleSystem* mSystem;

	explicit Scene(uint32_t count) {
		AKUNewContext();
		mSystem = new KOVAParticleSystem();
		mSystem->AddRef();
		mSystem->SetDeck(new BenchDeck());
		// The 2 equals the number of particle registers the render script works in, 7 and 8; keep
		// them in step.
		mSystem->ReserveParticles(count, 2);
		mSystem->ReserveSprites(count);
		mSystem->ReserveStates(1);

		KOVAParticleState* state = new KOVAParticleState();
		// At 1/60 per Tick, a term of 1e9 spans about 6e10 steps, so the live count holds while
		// the loop runs.
		state->SetTerm(1.0e9f, 1.0e9f);
		state->SetDamping(0.1f);
		KOVAParticleForce* gravity = new KOVAParticleForce();
		gravity->InitLinear(0.0f, -10.0f);
		KOVAParticleForce* pull = new KOVAParticleForce();
		pull->SetLoc(100.0f, 50.0f, 0.0f);
		pull->InitAttractor(400.0f, 30.0f);
		// The benchmark calls Tick directly and never AKUUpdate, so the forces are brought up to
		// date by hand once configured.
		gravity->UpdateNow();
		pull->UpdateNow();
		state->PushForce(gravity);
		state->PushForce(pull);
		KOVAParticleScript* script = new KOVAParticleScript();
		std::vector<uint8_t> code = RenderScript();
		script->SetBytecode(code.data(), (uint32_t)code.size());
		state->SetRenderScript(script);
		mSystem->SetState(0, state);

		for (uint32_t i = 0; i < count; ++i) {
			float a = (float)i;
			// Varied but repeatable input without random draws: i = 20 gives 0.2, 0.4, -5 and 7.
			// The last two arguments stay within -8 to 8 and 0 to 12.
			mSystem->PushParticle(a * 0.01f, a * 0.02f, (float)(i % 17) - 8.0f, (float)(i % 13));
		}
	}
	~Scene() {
		// The system's reference goes before the context it was created in is shut down.
		mSystem->DropRef();
		AKUShutdown();
	}
};

} // namespace

static void BM_ParticleStep(benchmark::State& state) {
	const uint32_t count = (uint32_t)state.range(0);
	Scene scene(count);
	KOVAParticleSystem& system = *scene.mSystem;
	// The rate below multiplies by count, so a partly filled pool would overstate it.
	if (system.GetLiveCount() != count) {
		state.SkipWithError("particles were not all spawned");
		return;
	}

	// A counter that never counts would report 0 and let the probe pass.
	if (!AllocationCounter::Works()) {
		state.SkipWithError("the allocation counter does not count");
		return;
	}

	// The probe runs ahead of the timed loop, which keeps the counting out of the measured time.
	AllocationCounter::Start();
	system.Tick(kStep);
	const uint64_t allocations = AllocationCounter::Stop();
	if (allocations != 0) {
		state.SkipWithError("a step allocated memory");
		return;
	}

	for (auto _ : state) {
		system.Tick(kStep);
		benchmark::DoNotOptimize(system.GetSpriteCount());
	}
	state.SetItemsProcessed((int64_t)state.iterations() * count);
	state.counters["allocs_per_step"] = (double)allocations;
	state.counters["sprites"] = (double)system.GetSpriteCount();
}
BENCHMARK(BM_ParticleStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
