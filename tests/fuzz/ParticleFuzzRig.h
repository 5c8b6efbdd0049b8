// ParticleFuzzRig.h: what the particle fuzz targets share: a context made once per process
// with a particle system over a deck of one fixed box, and one state in its first slot.
#pragma once
#include <particles-physics/particles/KOVAParticleState.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <aku/AKU.h>
#include <scene/decks/KOVADeck.h>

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

/// A system with a ring of 16 sprites and a state of the given term in slot 1; both live
/// as long as the process.
struct ParticleFuzzRig {
	KOVAParticleSystem* mSystem;
	KOVAParticleState* mState;

	explicit ParticleFuzzRig(float term) {
		AKUNewContext();
		mSystem = new KOVAParticleSystem();
		mSystem->AddRef();
		mSystem->SetDeck(new FuzzDeck());
		mSystem->ReserveSprites(16);
		mSystem->ReserveStates(1);
		mState = new KOVAParticleState();
		mState->SetTerm(term, term);
		mSystem->SetState(0, mState);
	}
};
