// KOVAParticlePlugin.h: native code that a particle state runs beside or instead of its
// scripts: once when a particle enters the state, to seed the plugin's registers, and on
// every step, to move the particle and write its sprite. The plugin's registers are the
// particle's user registers from register 7 on; mSize says how many it needs.
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <particles-physics/particles/AKUParticleSprite.h>
#include <cstdint>

class KOVAParticlePlugin : public virtual KOVALuaObject {
	static int _getSize(lua_State* L);

protected:
	int32_t mSize = 0;  ///< plugin registers, from user register 1 (register 7) on

public:
	KOVAParticlePlugin();
	~KOVAParticlePlugin() override;

	int32_t GetSize() const { return mSize; }
	/// True when the plugin's registers fit in blocks of registerCount registers: a state
	/// runs a plugin only then, so it never writes past a particle's block.
	bool FitsRegisterCount(uint32_t registerCount) const {
		return mSize >= 0 && (uint64_t)mSize + 7u <= (uint64_t)registerCount;
	}

	/// particle: the particle's registers from 0; plugin: its registers from 7.
	virtual void SeedParticle(float* particle, float* plugin) = 0;
	/// Fills sprite (its base scale is set already) for one step; t0 and t1 are the
	/// particle's normalised ages at the step's start and end, term its term in seconds.
	/// Callers ignore the result.
	virtual int WriteSprite(float* particle, float* plugin, AKUParticleSprite& sprite, float t0, float t1,
	                        float term) = 0;

	/// "getSize"; each plugin class calls it before adding its own methods.
	void FillMethodTable(KOVALuaState& state) override;
};
