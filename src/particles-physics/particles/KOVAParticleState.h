// KOVAParticleState.h: one stage of a particle's life: its term and mass ranges, the forces
// and damping that move it, the script run when it enters (init script), the script and
// plugin run on every step (render script, plugin) and the state that follows. A state is
// shared by any number of particles and systems; it holds its forces, scripts and plugin
// and points at its next state weakly.
#pragma once
#include <core/containers/USLeanList.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/math/USMetaVec3D.h>
#include <cstdint>

class KOVAParticleForce;
class KOVAParticlePlugin;
class KOVAParticleScript;
class KOVAParticleSystem;
struct KOVAParticle;

class KOVAParticleState : public virtual KOVALuaObject {
	/// Held forces in application order; one force may be listed more than once, so each
	/// entry has a link of its own.
	USLeanList<KOVAParticleForce*> mForces;
	float mMassMin = 1.0f;
	float mMassMax = 1.0f;
	float mTermMin = 1.0f;  ///< seconds
	float mTermMax = 1.0f;
	float mDamping = 0.0f;  ///< per second
	KOVAParticleScript* mInitScript = nullptr;    ///< held
	KOVAParticleScript* mRenderScript = nullptr;  ///< held
	KOVAParticlePlugin* mPlugin = nullptr;        ///< held
	bool mPluginSkipLogged = false;               ///< the plugin was skipped and that was said

	/// Whether the plugin runs in the system: it must fit the particles' registers. A
	/// plugin that does not is skipped, and that is logged once per plugin set.
	bool PluginRuns(const KOVAParticleSystem& system);
	KOVAWeakPtr<KOVAParticleState> mNext;

	static int _clearForces(lua_State* L);
	static int _pushForce(lua_State* L);
	static int _setDamping(lua_State* L);
	static int _setInitScript(lua_State* L);
	static int _setMass(lua_State* L);
	static int _setPlugin(lua_State* L);
	static int _setNext(lua_State* L);
	static int _setRenderScript(lua_State* L);
	static int _setTerm(lua_State* L);

	/// Holds object in member (releasing the old one) when it differs.
	template <typename TYPE>
	void SetHeld(TYPE*& member, TYPE* object);

public:
	KOVA_DECL_LUA_FACTORY(KOVAParticleState)

	KOVAParticleState();
	/// Releases the forces, scripts and plugin.
	~KOVAParticleState() override;

	//----------------------------------------------------------------//
	// Configuration
	void ClearForces();
	/// Holds the force and appends it (null does nothing).
	void PushForce(KOVAParticleForce* force);
	uint32_t GetForceCount() const { return mForces.Count(); }
	void SetDamping(float damping) { mDamping = damping; }
	void SetMass(float min, float max) { mMassMin = min; mMassMax = max; }
	void SetTerm(float min, float max) { mTermMin = min; mTermMax = max; }
	/// Compiles the script (when given) and holds it; null clears.
	void SetInitScript(KOVAParticleScript* script);
	void SetRenderScript(KOVAParticleScript* script);
	void SetPlugin(KOVAParticlePlugin* plugin);
	/// Weak: the next state does not stay alive through this link.
	void SetNext(KOVAParticleState* next) { mNext.Set(next); }
	KOVAParticleState* GetNext() { return mNext.Get(); }
	KOVAParticleScript* GetInitScript() const { return mInitScript; }
	KOVAParticleScript* GetRenderScript() const { return mRenderScript; }
	KOVAParticlePlugin* GetPlugin() const { return mPlugin; }

	//----------------------------------------------------------------//
	// Stepping particles (the system keeps the state alive while a particle is in it)
	/// Starts the particle here: base scale and rotation registers from the system, init
	/// script, plugin seeding, age 0, random term (never negative) and mass, state.
	void InitParticle(KOVAParticleSystem& system, KOVAParticle& particle);
	/// One step of s seconds: age, forces, render script, plugin sprite; at the end of
	/// the term the particle enters the next state when it still lives, else it dies
	/// (its state becomes null).
	void ProcessParticle(KOVAParticleSystem& system, KOVAParticle& particle, float s);
	/// Velocity from the forces' accelerations over s, then damping, then the location
	/// from the velocity plus the forces' offsets.
	void GatherForces(USMetaVec3D<float>& loc, USMetaVec3D<float>& velocity, float mass, float s);

	void FillMethodTable(KOVALuaState& state) override;
};
