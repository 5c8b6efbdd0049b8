// DesignerFileFuzz.cpp: libFuzzer target: an arbitrary particle-designer file read into a
// plugin that then seeds and steps a particle of a system sized by it. The plugin must never
// write past the registers it declared, and its getters must stay in their ranges.
#include <particles-physics/particles/KOVAParticlePexPlugin.h>
#include <particles-physics/particles/KOVAParticleState.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <core/aku/AKU.h>
#include <scene/decks/KOVADeck.h>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzDeck : public KOVADeck {
public:
	FuzzDeck() {
		RTTI_BEGIN(FuzzDeck)
			RTTI_EXTEND(KOVADeck)
		RTTI_END
	}
	const char* GetClassName() const override { return "FuzzDeck"; }
	USBox ComputeDeckBounds() override { return ComputeItemBounds(1); }
	USBox ComputeItemBounds(uint32_t item) override {
		USBox box;
		box.Init(-1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f);
		return box;
	}
};

struct Rig {
	KOVAParticleSystem* mSystem;
	KOVAParticleState* mState;

	Rig() {
		AKUNewContext();
		mSystem = new KOVAParticleSystem();
		mSystem->AddRef();
		mSystem->SetDeck(new FuzzDeck());
		mSystem->ReserveSprites(16);
		mSystem->ReserveStates(1);
		mState = new KOVAParticleState();
		mState->SetTerm(0.5f, 0.5f);
		mSystem->SetState(0, mState);
	}
};

Rig& GetRig() {
	static Rig rig;
	return rig;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
	Rig& rig = GetRig();
	KOVAParticleSystem& system = *rig.mSystem;
	KOVAParticlePexPlugin* plugin = new KOVAParticlePexPlugin();
	plugin->AddRef();
	plugin->ParseText("fuzz/fx.pex", (const char*)bytes, size);

	// Getters must give sane values whatever the file says.
	if (plugin->GetMaxParticles() < 0 || (uint32_t)plugin->GetMaxParticles() > KOVAParticleSystem::MAX_PARTICLES) abort();
	if (plugin->IsParsed() && plugin->GetEmissionCount() == 0) abort();
	if (plugin->GetLifespanMin() < 0.0f) abort();

	const int32_t size32 = plugin->GetSize();
	if (size32 < 0) abort();
	if ((uint32_t)size32 <= KOVAParticleSystem::MAX_USER_REGISTERS) {
		rig.mState->SetPlugin(plugin);
		// One particle in the last record of the pool: a write past its registers runs
		// off the end of the register pool, which the address sanitizer reports.
		if (!system.ReserveParticles(1, (uint32_t)size32)) abort();
		if (!system.PushParticle(1.0f, 2.0f, 3.0f, -4.0f)) abort();
		for (int step = 0; step < 3; ++step) system.Tick(0.25f);
		system.RenderProp();
		rig.mState->SetPlugin(nullptr);
	}
	plugin->DropRef();
	return 0;
}
