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

/// Lua: KOVAMath.randSFMT() -> [0, 1]; (upper) -> [0, upper]; (lower, upper) -> [lower, upper]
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

/// Lua: KOVAMath.seedSFMT([seed = 0]) -> nil   (seed: unsigned 32-bit)
int KOVAMath::_seedSFMT(lua_State* L) {
	KOVALuaState state(L);
	KOVAMath::Get().Seed(state.GetUInt(1, 0));
	return 0;
}
