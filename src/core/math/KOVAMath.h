// KOVAMath.h: the math singleton: a reproducible SFMT-19937 random number generator that
// scripts seed themselves. Lua's own math.random stays as it is.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/math/sfmt.h>

class KOVAMath : public KOVAGlobalClass<KOVAMath, KOVALuaObject> {
	SFMTState* mSFMT;  ///< zero-filled engine-heap block, owned; unseeded until "seedSFMT"

	static int _randSFMT(lua_State* L);
	static int _seedSFMT(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAMath)

	KOVAMath();
	~KOVAMath() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	void Seed(uint32_t seed);
	/// The next 32-bit output of the generator.
	uint32_t NextUInt32();
	/// lower + (upper - lower) * (next word / 4294967295): both ends can come out.
	double Rand(double lower, double upper);
};
