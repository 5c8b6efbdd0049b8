// KOVACp.h: the Chipmunk settings singleton. Holds the three process-wide tuning values
// scripts read and set (collision bias coefficient, collision slop, contact persistence)
// and hands them to every space before each of its steps; its class table carries INFINITY.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <cstdint>

struct cpSpace;

class KOVACp : public KOVAGlobalClass<KOVACp, KOVALuaObject> {
	// Shared by every space of every context, like the library globals they stand for.
	static float sBiasCoefficient;      ///< fraction of overlap corrected per step, in [0, 1]
	static float sCollisionSlop;        ///< overlap allowed without correction, >= 0
	static uint32_t sContactPersistence;  ///< steps a contact outlives its touching

	static int _getBiasCoefficient(lua_State* L);
	static int _getCollisionSlop(lua_State* L);
	static int _getContactPersistence(lua_State* L);
	static int _setBiasCoefficient(lua_State* L);
	static int _setCollisionSlop(lua_State* L);
	static int _setContactPersistence(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVACp)

	static constexpr float DEFAULT_BIAS_COEFFICIENT = 0.1f;
	static constexpr float DEFAULT_COLLISION_SLOP = 0.1f;
	static constexpr uint32_t DEFAULT_CONTACT_PERSISTENCE = 3;

	KOVACp();
	~KOVACp() override;

	static float GetBiasCoefficient() { return sBiasCoefficient; }
	static float GetCollisionSlop() { return sCollisionSlop; }
	static uint32_t GetContactPersistence() { return sContactPersistence; }
	/// False (value kept) outside [0, 1]: the library's per-second form of it would be NaN.
	static bool SetBiasCoefficient(float value);
	/// False (value kept) for a negative or non-finite slop.
	static bool SetCollisionSlop(float value);
	static void SetContactPersistence(uint32_t steps) { sContactPersistence = steps; }
	/// Back to the library defaults (tests).
	static void ResetDefaults();

	/// The library keeps a fraction of error left after one second where scripts give the
	/// fraction corrected per step: (1 - coefficient) ^ (1 / step). Step must be > 0.
	static double PerSecondErrorBias(float coefficient, double step);
	/// Gives the space the current values for a step of that length (> 0).
	static void ApplyToSpace(cpSpace* space, double step);

	void FillClassTable(KOVALuaState& state) override;
};
