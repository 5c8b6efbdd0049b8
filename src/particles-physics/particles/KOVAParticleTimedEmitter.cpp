// KOVAParticleTimedEmitter.cpp: the timed emitter's clock and its one Lua method.
#include <particles-physics/particles/KOVAParticleTimedEmitter.h>
#include <particles-physics/particles/KOVAParticleRandom.h>
#include <core/lua/KOVABinding.h>

KOVAParticleTimedEmitter::KOVAParticleTimedEmitter() {
	RTTI_BEGIN(KOVAParticleTimedEmitter)
		RTTI_EXTEND(KOVAParticleEmitter)
	RTTI_END
}

KOVAParticleTimedEmitter::~KOVAParticleTimedEmitter() {}

void KOVAParticleTimedEmitter::Tick(float step) {
	mTime += step;
	if (GetSystem() && mTime >= mNextEmission) {
		Surge(GetRandomEmission());
		mNextEmission = mTime + KOVAParticleRandom::Range(mFrequencyRange[0], mFrequencyRange[1]);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAParticleTimedEmitter : KOVAParticleEmitter
/// Area: Particles
/// Emits particles at intervals while it runs as an action.
/// Made by: KOVAParticleTimedEmitter.new()
/// Example:
///     local emitter = KOVAParticleTimedEmitter.new()
///     emitter:setSystem(system)
///     emitter:setFrequency(0.05)
///     emitter:setEmission(2, 4)
///     emitter:start()

void KOVAParticleTimedEmitter::FillMethodTable(KOVALuaState& state) {
	KOVAParticleEmitter::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"setFrequency", _setFrequency},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: emitter:setFrequency(min: number, [max: number = min]) -> nil
/// The seconds between emissions, drawn between min and max.
/// Param: min: the shortest time between emissions, in seconds (1 at first)
/// Param: max: the longest time between emissions, in seconds; absent means min
int KOVAParticleTimedEmitter::_setFrequency(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleTimedEmitter, "UN")
	float min = state.GetFloat(2, 1.0f);
	self->SetFrequencyRange(min, state.GetFloat(3, min));
	return 0;
}
