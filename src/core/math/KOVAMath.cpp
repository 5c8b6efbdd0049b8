// KOVAMath.cpp: the math singleton's generator and its Lua binding.
#include <core/math/KOVAMath.h>
#include <core/lua/KOVABinding.h>
#include <core/files/heap.h>

KOVAMath::KOVAMath() {
	RTTI_BEGIN(KOVAMath)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mSFMT = (SFMTState*)heap_calloc(1, sizeof(SFMTState));
}

KOVAMath::~KOVAMath() {
	heap_free(mSFMT);
}

void KOVAMath::Seed(uint32_t seed) {
	sfmt_seed(mSFMT, seed);
}

uint32_t KOVAMath::NextUInt32() {
	return sfmt_next_uint32(mSFMT);
}

double KOVAMath::Rand(double lower, double upper) {
	double unit = (double)NextUInt32() / 4294967295.0;
	return lower + (upper - lower) * unit;
}

/// Lua singleton: KOVAMath
/// Area: Core
/// Random numbers from the engine's SFMT generator, which a game can seed to repeat a run
/// (the host's --seed does the same).
void KOVAMath::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"randSFMT", _randSFMT},
		{"seedSFMT", _seedSFMT},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVAMath::FillMethodTable(KOVALuaState& state) {
	// Same functions: they read from the first argument, so they are called without a self.
	FillClassTable(state);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: KOVAMath.randSFMT([upper: number = 1]) -> value: number
/// Lua: KOVAMath.randSFMT(lower: number, upper: number) -> value: number
/// A random number from 0 to 1, from 0 to upper, or from lower to upper (bounds included).
/// Param: upper: the upper bound, included; absent means 1
/// Param: lower: the lower bound, included
/// Return: value: the random number between the bounds (0 is the lower bound with one or no argument)
int KOVAMath::_randSFMT(lua_State* L) {
	KOVALuaState state(L);
	double lower = 0.0;
	double upper = 1.0;
	if (state.HasType(1, LUA_TNUMBER)) {
		upper = state.GetDouble(1, 1.0);
		if (state.HasType(2, LUA_TNUMBER)) {
			lower = upper;
			upper = state.GetDouble(2, 1.0);
		}
	}
	state.PushDouble(KOVAMath::Get().Rand(lower, upper));
	return 1;
}

/// Lua: KOVAMath.seedSFMT([seed: integer = 0]) -> nil
/// Seeds the generator (an unsigned 32-bit number): the same seed gives the same numbers.
/// Param: seed: the seed, an unsigned 32-bit number; absent means 0
int KOVAMath::_seedSFMT(lua_State* L) {
	KOVALuaState state(L);
	KOVAMath::Get().Seed(state.GetUInt(1, 0));
	return 0;
}
