// KOVAParticleState.cpp: entering a state, one step of a particle (age, forces, scripts,
// plugin, the move to the next state), the forces and damping, and the state's Lua methods.
#include <particles-physics/particles/KOVAParticleState.h>
#include <particles-physics/particles/KOVAParticle.h>
#include <particles-physics/particles/KOVAParticleForce.h>
#include <particles-physics/particles/KOVAParticlePlugin.h>
#include <particles-physics/particles/KOVAParticleRandom.h>
#include <particles-physics/particles/KOVAParticleScript.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <core/lua/KOVABinding.h>

KOVAParticleState::KOVAParticleState() {
	RTTI_BEGIN(KOVAParticleState)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAParticleState::~KOVAParticleState() {
	ClearForces();
	SetHeld<KOVAParticleScript>(mInitScript, nullptr);
	SetHeld<KOVAParticleScript>(mRenderScript, nullptr);
	SetHeld<KOVAParticlePlugin>(mPlugin, nullptr);
}

template <typename TYPE>
void KOVAParticleState::SetHeld(TYPE*& member, TYPE* object) {
	if (member == object) return;
	RetainHeldObject(object);
	TYPE* old = member;
	member = object;
	ReleaseHeldObject(old);
}

//----------------------------------------------------------------//
// Configuration

void KOVAParticleState::ClearForces() {
	while (USLeanLink<KOVAParticleForce*>* link = mForces.Head()) {
		KOVAParticleForce* force = link->mData;
		mForces.Remove(*link);
		delete link;
		ReleaseHeldObject(force);
	}
}

void KOVAParticleState::PushForce(KOVAParticleForce* force) {
	if (!force) return;
	RetainHeldObject(force);
	mForces.PushBack(*new USLeanLink<KOVAParticleForce*>(force));
}

void KOVAParticleState::SetInitScript(KOVAParticleScript* script) {
	if (script) script->Compile();
	SetHeld(mInitScript, script);
}

void KOVAParticleState::SetRenderScript(KOVAParticleScript* script) {
	if (script) script->Compile();
	SetHeld(mRenderScript, script);
}

void KOVAParticleState::SetPlugin(KOVAParticlePlugin* plugin) {
	SetHeld(mPlugin, plugin);
	mPluginSkipLogged = false;
}

bool KOVAParticleState::PluginRuns(const KOVAParticleSystem& system) {
	if (!mPlugin) return false;
	uint32_t registers = system.GetRegisterCount();
	if (mPlugin->FitsRegisterCount(registers)) return true;
	if (!mPluginSkipLogged) {
		LogPrintf("KOVAParticleState: plugin of %d registers skipped: the system's particles have %u registers, "
		          "%lld needed (reserve more); the particles live, nothing is drawn\n",
		          (int)mPlugin->GetSize(), registers, (long long)mPlugin->GetSize() + KOVAParticle::REG_USER);
		mPluginSkipLogged = true;
	}
	return false;
}

//----------------------------------------------------------------//
// Stepping particles

void KOVAParticleState::InitParticle(KOVAParticleSystem& system, KOVAParticle& particle) {
	float* registers = particle.mRegisters;
	registers[KOVAParticle::REG_BASE_SCALE_X] = system.GetBaseScaleX();
	registers[KOVAParticle::REG_BASE_SCALE_Y] = system.GetBaseScaleY();
	registers[KOVAParticle::REG_BASE_ROTATION] = system.GetBaseRotation();

	if (mInitScript) mInitScript->Run(system, particle, 0.0f, 0.0f);
	// A plugin whose registers would run past the particle's block does not run at all.
	if (PluginRuns(system)) {
		mPlugin->SeedParticle(registers, registers + KOVAParticle::REG_USER);
	}

	particle.mAge = 0.0f;
	// The term's draw comes before the mass's. A negative (or undefined) term is a term
	// of 0: the particle then spends exactly one step in the state.
	float term = KOVAParticleRandom::Range(mTermMin, mTermMax);
	particle.mTerm = term > 0.0f ? term : 0.0f;
	particle.mMass = KOVAParticleRandom::Range(mMassMin, mMassMax);
	particle.mState = this;
}

void KOVAParticleState::ProcessParticle(KOVAParticleSystem& system, KOVAParticle& particle, float s) {
	float* registers = particle.mRegisters;

	// The normalised ages; a term of 0 covers the whole of its single step (0 to 1)
	// instead of dividing 0 by 0.
	float term = particle.mTerm;
	float old = particle.mAge;
	float age = old + s;
	particle.mAge = age < term ? age : term;
	float t0 = 0.0f;
	float t1 = 1.0f;
	if (term > 0.0f) {
		t0 = old / term;
		t1 = particle.mAge / term;
	}

	USMetaVec3D<float> loc(registers[KOVAParticle::REG_X], registers[KOVAParticle::REG_Y], 0.0f);
	USMetaVec3D<float> velocity(registers[KOVAParticle::REG_DX], registers[KOVAParticle::REG_DY], 0.0f);
	GatherForces(loc, velocity, particle.mMass, s);
	registers[KOVAParticle::REG_X] = loc.mX;
	registers[KOVAParticle::REG_Y] = loc.mY;
	registers[KOVAParticle::REG_DX] = velocity.mX;
	registers[KOVAParticle::REG_DY] = velocity.mY;

	if (mRenderScript) mRenderScript->Run(system, particle, t0, t1);

	if (PluginRuns(system)) {
		// What the plugin leaves unwritten is what a script's sprite starts from.
		AKUParticleSprite sprite;
		sprite.mX = registers[KOVAParticle::REG_X];
		sprite.mY = registers[KOVAParticle::REG_Y];
		sprite.mRotation = registers[KOVAParticle::REG_BASE_ROTATION];
		sprite.mScaleX = 1.0f;
		sprite.mScaleY = 1.0f;
		sprite.mRed = 1.0f;
		sprite.mGreen = 1.0f;
		sprite.mBlue = 1.0f;
		sprite.mAlpha = 1.0f;
		sprite.mDeckIndex = 1;
		sprite.mBaseScaleX = system.GetBaseScaleX();
		sprite.mBaseScaleY = system.GetBaseScaleY();
		mPlugin->WriteSprite(registers, registers + KOVAParticle::REG_USER, sprite, t0, t1, particle.mTerm);
		system.PushSprite(sprite);
	}

	if (particle.mAge >= particle.mTerm) {
		if (KOVAParticleState* next = mNext.Get()) {
			next->InitParticle(system, particle);
		} else {
			particle.mState = nullptr;
		}
	}
}

void KOVAParticleState::GatherForces(USMetaVec3D<float>& loc, USMetaVec3D<float>& velocity, float mass, float s) {
	USMetaVec3D<float> acceleration(0.0f, 0.0f, 0.0f);
	USMetaVec3D<float> offset(0.0f, 0.0f, 0.0f);
	for (USLeanLink<KOVAParticleForce*>* link = mForces.Head(); link; link = link->mNext) {
		link->mData->Eval(loc, mass, acceleration, offset);
	}

	acceleration.Scale(s);
	velocity.Add(acceleration);

	float damping = 1.0f - mDamping * s;
	damping = damping < 0.0f ? 0.0f : (damping > 1.0f ? 1.0f : damping);
	velocity.Scale(damping);

	USMetaVec3D<float> move = velocity;
	move.Add(offset);
	move.Scale(s);
	loc.Add(move);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAParticleState
/// Area: Particles
/// A stage of a particle's life: how long it lasts, its mass and damping, the forces it feels,
/// the scripts (or plugin) that seed and draw it, and the state that follows.
/// Made by: KOVAParticleState.new()
/// Example:
///     local state = KOVAParticleState.new()
///     state:setTerm(1, 2)
///     state:setInitScript(init)
///     state:setRenderScript(render)
///     system:setState(1, state)

void KOVAParticleState::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"clearForces", _clearForces},
		{"pushForce", _pushForce},
		{"setDamping", _setDamping},
		{"setInitScript", _setInitScript},
		{"setMass", _setMass},
		{"setPlugin", _setPlugin},
		{"setNext", _setNext},
		{"setRenderScript", _setRenderScript},
		{"setTerm", _setTerm},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: state:clearForces() -> nil
/// Removes every force; particles feel the change from their next step.
int KOVAParticleState::_clearForces(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleState, "U")
	self->ClearForces();
	return 0;
}

/// Lua: state:pushForce(force: KOVAParticleForce) -> nil
/// Adds a force the state's particles feel (one force may be pushed more than once).
/// Param: force: the force to add after those already pushed
int KOVAParticleState::_pushForce(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleState, "UU")
	self->PushForce(state.GetLuaObject<KOVAParticleForce>(2, true));
	return 0;
}

/// Lua: state:setDamping(damping: number) -> nil
/// The velocity lost per second.
/// Param: damping: the fraction of velocity lost per second (0 at first); at step length s the
///     velocity is scaled by 1 − damping × s, kept between 0 and 1
int KOVAParticleState::_setDamping(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleState, "UN")
	self->SetDamping(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: state:setInitScript([script: KOVAParticleScript]) -> nil
/// The script run once as a particle enters the state (compiled now); none clears it.
/// Param: script: the script run as a particle enters; absent or nil clears it
int KOVAParticleState::_setInitScript(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleState, "U")
	self->SetInitScript(state.GetLuaObject<KOVAParticleScript>(2, true));
	return 0;
}

/// Lua: state:setMass(min: number, [max: number = min]) -> nil
/// Each particle entering the state gets a mass between min and max.
/// Param: min: the smallest mass a particle gets (1 at first)
/// Param: max: the largest mass a particle gets; absent means min
int KOVAParticleState::_setMass(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleState, "UN")
	float min = state.GetFloat(2, 0.0f);
	self->SetMass(min, state.GetFloat(3, min));
	return 0;
}

/// Lua: state:setPlugin([plugin: KOVAParticlePlugin]) -> nil
/// Native code run beside the scripts to seed and draw the particles; none clears it.
/// Param: plugin: the plugin that seeds and draws the particles; absent or nil clears it
int KOVAParticleState::_setPlugin(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleState, "U")
	self->SetPlugin(state.GetLuaObject<KOVAParticlePlugin>(2, true));
	return 0;
}

/// Lua: state:setNext([next: KOVAParticleState]) -> nil
/// The state particles move to when their term ends (held weakly); none: they die.
/// Param: next: the state particles move to when their term ends; absent or nil lets them die
int KOVAParticleState::_setNext(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleState, "U")
	self->SetNext(state.GetLuaObject<KOVAParticleState>(2, true));
	return 0;
}

/// Lua: state:setRenderScript([script: KOVAParticleScript]) -> nil
/// The script run at every step to move the particle and write its sprites (compiled now);
/// none clears it.
/// Param: script: the script run at every step; absent or nil clears it
int KOVAParticleState::_setRenderScript(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleState, "U")
	self->SetRenderScript(state.GetLuaObject<KOVAParticleScript>(2, true));
	return 0;
}

/// Lua: state:setTerm(min: number, [max: number = min]) -> nil
/// How long, in seconds, a particle stays in the state: between min and max.
/// Param: min: the shortest time in the state, in seconds (1 at first); a negative term counts
///     as 0, one step
/// Param: max: the longest time in the state, in seconds; absent means min
int KOVAParticleState::_setTerm(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleState, "UN")
	float min = state.GetFloat(2, 0.0f);
	self->SetTerm(min, state.GetFloat(3, min));
	return 0;
}
