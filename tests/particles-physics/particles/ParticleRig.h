// ParticleRig.h: what the particle tests share: a context with a native particle system over
// a fake deck that records what it draws, states and scripts held by the rig, and a builder
// for hand-assembled particle script bytecode.
#pragma once
#include "SceneRig.h"
#include <particles-physics/particles/KOVAParticleForce.h>
#include <particles-physics/particles/KOVAParticleScript.h>
#include <particles-physics/particles/KOVAParticleState.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <scene/decks/KOVADeck.h>
#include <cstring>
#include <vector>

/// Item n spans x in [-n, n] and y in [-n / 2, n / 2]; every draw is recorded with the
/// device's world matrix and pen colour at that moment.
class FakeDeck : public KOVADeck {
public:
	struct Draw {
		uint32_t mItem;
		float mXScale;
		float mYScale;
		USMetaMatrix4x4<float> mWorld;
		USColorVec mPen;
	};
	std::vector<Draw> mDraws;

	FakeDeck() {
		RTTI_BEGIN(FakeDeck)
			RTTI_EXTEND(KOVADeck)
		RTTI_END
	}
	const char* GetClassName() const override { return "FakeDeck"; }
	USBox ComputeDeckBounds() override { return ComputeItemBounds(1); }
	USBox ComputeItemBounds(uint32_t item) override {
		USBox box;
		float n = (float)item;
		box.Init(-n, n * 0.5f, n, -n * 0.5f, 0.0f, 0.0f);
		return box;
	}
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override {
		mDraws.push_back({item, xScale, yScale, device.GetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM),
		                  device.GetPenColor()});
	}
};

/// Particle script bytecode written by hand, one operand at a time.
struct Code {
	std::vector<uint8_t> mBytes;

	Code& Op(uint8_t opcode) { mBytes.push_back(opcode); return *this; }
	Code& Byte(uint8_t byte) { mBytes.push_back(byte); return *this; }
	/// A register operand ("R", or "V" naming a register) of any kind byte.
	Code& Reg(uint8_t kind, uint8_t index) { mBytes.push_back(kind); mBytes.push_back(index); return *this; }
	Code& P(uint8_t index) { return Reg(KOVAParticleScript::KIND_PARTICLE_REG, index); }
	Code& S(uint8_t index) { return Reg(KOVAParticleScript::KIND_SPRITE_REG, index); }
	Code& SV(uint8_t index) { return Reg(KOVAParticleScript::KIND_SCRIPT_VALUE, index); }
	/// No destination (a constant kind in a destination slot).
	Code& None() { return Reg(KOVAParticleScript::KIND_CONST, 0); }
	Code& C(float value) {
		mBytes.push_back(KOVAParticleScript::KIND_CONST);
		return U32Bits(value);
	}
	Code& I(uint32_t value) {
		for (int i = 0; i < 4; ++i) mBytes.push_back((uint8_t)(value >> (8 * i)));
		return *this;
	}
	/// A key list: the count byte, then (time, value) pairs.
	Code& K(const std::vector<float>& pairs) {
		mBytes.push_back((uint8_t)(pairs.size() * 4));
		for (float f : pairs) U32Bits(f);
		return *this;
	}
	Code& End() { mBytes.push_back(0); return *this; }

private:
	Code& U32Bits(float value) {
		uint32_t bits;
		memcpy(&bits, &value, sizeof(bits));
		return I(bits);
	}
};

struct ParticleRig : SceneRig {
	KOVAParticleSystem* mSystem;
	FakeDeck* mDeck;

	ParticleRig() {
		mSystem = Hold(new KOVAParticleSystem());
		mDeck = new FakeDeck();
		mSystem->SetDeck(mDeck);
	}

	template <typename TYPE>
	TYPE* Hold(TYPE* object) {
		object->AddRef();
		mHeld.push_back(object);
		return object;
	}
	KOVAParticleState* NewState() { return Hold(new KOVAParticleState()); }
	KOVAParticleForce* NewForce() { return Hold(new KOVAParticleForce()); }
	KOVAParticleScript* NewScript(const Code& code) {
		KOVAParticleScript* script = Hold(new KOVAParticleScript());
		script->SetBytecode(code.mBytes.data(), (uint32_t)code.mBytes.size());
		return script;
	}

	/// Pool, ring and one slot holding state.
	void Setup(uint32_t particles, uint32_t userRegisters, uint32_t sprites, KOVAParticleState* state) {
		ASSERT_TRUE(mSystem->ReserveParticles(particles, userRegisters));
		ASSERT_TRUE(mSystem->ReserveSprites(sprites));
		ASSERT_TRUE(mSystem->ReserveStates(1));
		mSystem->SetState(0, state);
	}
	/// Pool record number (from 1) of a particle.
	uint32_t RecordOf(const KOVAParticle* particle) const {
		return (uint32_t)(particle - mSystem->GetParticlePool().Data()) + 1;
	}
	/// Record numbers of the live list, oldest first.
	std::vector<uint32_t> LiveRecords() const {
		std::vector<uint32_t> records;
		for (KOVAParticle* p = mSystem->GetLiveHead(); p; p = p->mNext) records.push_back(RecordOf(p));
		return records;
	}
	KOVAParticle& Live(uint32_t k = 0) {
		KOVAParticle* p = mSystem->GetLiveHead();
		while (k-- && p) p = p->mNext;
		return *p;
	}
};
