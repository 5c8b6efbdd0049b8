// ParticleScriptFuzz.cpp: libFuzzer target: arbitrary particle script bytecode run on one
// particle of a system, directly and through a state's step. Input: one byte of user
// registers, two floats t0 and t1 (little-endian), then the bytecode. The particle after it
// in the pool is a canary: a run must never write past its own register block.
#include "ParticleFuzzRig.h"
#include <particles-physics/particles/KOVAParticleScript.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Rig : ParticleFuzzRig {
	KOVAParticleScript* mScript;

	Rig() : ParticleFuzzRig(1.0f) {
		mScript = new KOVAParticleScript();
		mScript->AddRef();
	}
};

Rig& GetRig() {
	static Rig rig;
	return rig;
}

float ReadFloat(const uint8_t* p) {
	float value;
	memcpy(&value, p, sizeof(value));
	return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
	if (size < 9) return 0;
	Rig& rig = GetRig();
	KOVAParticleSystem& system = *rig.mSystem;
	const uint32_t userRegisters = bytes[0] % (KOVAParticleSystem::MAX_USER_REGISTERS + 1);
	const float t0 = ReadFloat(bytes + 1);
	const float t1 = ReadFloat(bytes + 5);
	rig.mScript->SetBytecode(bytes + 9, (uint32_t)(size - 9));

	// Two particles: the first spawn takes the last record, so the canary block follows it
	// only when the run is on the first record. Spawn twice and run on the older one.
	rig.mState->SetRenderScript(nullptr);
	if (!system.ReserveParticles(2, userRegisters)) abort();
	system.PushParticle(0.0f, 0.0f, 0.0f, 0.0f);
	system.PushParticle(0.0f, 0.0f, 0.0f, 0.0f);
	const uint32_t count = system.GetRegisterCount();
	KOVAParticle& first = const_cast<KOVAParticle&>(system.GetParticlePool()[0]);
	KOVAParticle& canary = const_cast<KOVAParticle&>(system.GetParticlePool()[1]);
	for (uint32_t i = 0; i < count; ++i) {
		first.mRegisters[i] = (float)i;
		canary.mRegisters[i] = -1.0f;
	}

	rig.mScript->Run(system, first, t0, t1);
	for (uint32_t i = 0; i < count; ++i) {
		if (canary.mRegisters[i] != -1.0f) abort();
	}

	// The same program as the render script of both particles' step.
	rig.mState->SetRenderScript(rig.mScript);
	system.Tick(0.25f);
	system.RenderProp(-1);
	if (system.GetDrawnSpriteCount() > system.GetSpriteCapacity()) abort();
	return 0;
}
