// DesignerFileFuzz.cpp: libFuzzer target: an arbitrary particle-designer file read into a
// plugin that then seeds and steps a particle of a system sized by it. The plugin must never
// write past the registers it declared, and its getters must stay in their ranges.
#include "ParticleFuzzRig.h"
#include <particles-physics/particles/KOVAParticlePexPlugin.h>
#include <cstdint>
#include <cstdlib>

namespace {

ParticleFuzzRig& GetRig() {
	static ParticleFuzzRig rig(0.5f);
	return rig;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
	ParticleFuzzRig& rig = GetRig();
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
		system.RenderProp(-1);
		rig.mState->SetPlugin(nullptr);
	}
	plugin->DropRef();
	return 0;
}
