// KOVAParticleSystem.h: a fixed pool of particles and a ring of sprites. As an action it steps
// every live particle once per simulation step through its state (forces, scripts, plugin,
// the move to the next state); the sprites its particles push in a step are what it draws,
// through its deck. Memory is reserved up front: spawning, dying and pushing sprites never
// allocate. It is a prop, so a layer finds it in its partition and draws it: the deck,
// remapper, index word and drawing state are the prop's, and its bounds are those of the
// last step's sprites or global.
#pragma once
#include <core/containers/USLeanArray.h>
#include <core/math/USBox.h>
#include <particles-physics/particles/AKUParticleSprite.h>
#include <particles-physics/particles/KOVAParticle.h>
#include <scene/props/KOVAProp.h>
#include <sim/actions/KOVAAction.h>
#include <cstdint>

class KOVAParticleState;

class KOVAParticleSystem : public KOVAProp, public KOVAAction {
public:
	/// Pool limits: reserves beyond them are refused with a log line and change nothing.
	static constexpr uint32_t MAX_PARTICLES = 1u << 20;
	/// User registers per particle: the interpreter addresses 256 registers with one byte.
	static constexpr uint32_t MAX_USER_REGISTERS = 256 - KOVAParticle::REG_USER;
	/// Floats of the register pool (particles x registers, counted in 64 bits).
	static constexpr uint64_t MAX_REGISTER_FLOATS = 1u << 25;
	static constexpr uint32_t MAX_SPRITES = 1u << 20;
	static constexpr uint32_t MAX_STATES = 1u << 16;

	/// Sprite boxes are the item's largest extent times this, on every axis, so that any
	/// rotation of the item fits.
	static constexpr float SPRITE_BOUNDS_PAD = 1.4f;

private:
	USLeanArray<KOVAParticleState*> mStates;   ///< held; slot 0 is Lua's slot 1, where particles are born
	USLeanArray<KOVAParticle> mParticlePool;
	USLeanArray<float> mRegisterPool;          ///< mRegisterCount floats per particle, in pool order
	uint32_t mRegisterCount = 0;               ///< 7 + user registers, once reserved
	bool mCapParticles = false;                ///< a push fails instead of recycling the oldest particle
	bool mCapSprites = false;                  ///< a sprite push fails instead of overwriting the oldest
	KOVAParticle* mLiveHead = nullptr;         ///< oldest live particle
	KOVAParticle* mLiveTail = nullptr;
	KOVAParticle* mFreeHead = nullptr;
	USLeanArray<AKUParticleSprite> mSpriteRing;  ///< its size is the capacity
	uint32_t mSpriteCount = 0;                 ///< pushes since the last clear; may exceed the capacity
	bool mComputeBounds = false;
	USBox mSpriteBounds;                       ///< union of the finite sprite boxes since the last clear
	bool mSpriteBoundsSet = false;             ///< a finite sprite box has entered mSpriteBounds
	/// The largest absolute x and y of the last sprite's deck item, kept while the deck's
	/// item bounds stamp (never 0 when kept) and the sprite's deck index stay the same.
	struct KeptExtents {
		uint64_t mStamp = 0;
		int32_t mIndex = 0;
		float mX = 0.0f;
		float mY = 0.0f;
	};
	KeptExtents mKeptExtents;
	float mBaseScaleX = 1.0f;
	float mBaseScaleY = 1.0f;
	float mBaseRotation = 0.0f;                ///< degrees

	/// A live particle keeps its state alive: the state may lose every other holder (a
	/// slot replaced, a next link whose only holder was Lua) while particles are in it.
	static void RetainState(KOVAParticleState* state);
	static void ReleaseState(KOVAParticleState* state);
	/// Releases every live particle's state and empties both lists.
	void ReleaseLiveParticles();
	void ClearSpriteBounds();

	//----------------------------------------------------------------//
	static int _capParticles(lua_State* L);
	static int _capSprites(lua_State* L);
	static int _clearSprites(lua_State* L);
	static int _isIdle(lua_State* L);
	static int _getState(lua_State* L);
	static int _pushParticle(lua_State* L);
	static int _pushSprite(lua_State* L);
	static int _reserveParticles(lua_State* L);
	static int _reserveSprites(lua_State* L);
	static int _reserveStates(lua_State* L);
	static int _setComputeBounds(lua_State* L);
	static int _setSpriteColor(lua_State* L);
	static int _setSpriteDeckIdx(lua_State* L);
	static int _setBaseScl(lua_State* L);
	static int _setBaseRot(lua_State* L);
	static int _setState(lua_State* L);
	static int _surge(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAParticleSystem)

	KOVAParticleSystem();
	/// Releases the states of live particles and of the slots.
	~KOVAParticleSystem() override;

	//----------------------------------------------------------------//
	// Pools
	/// Replaces both pools with count particles of 7 + userRegisters registers each (all
	/// 0) and empties both lists; the free list runs from the last record to the first.
	/// Refused (false, nothing changes) beyond the limits above.
	bool ReserveParticles(uint32_t count, uint32_t userRegisters);
	/// Replaces the ring by count sprites and clears the sprite count; refused (false)
	/// beyond MAX_SPRITES.
	bool ReserveSprites(uint32_t count);
	/// Releases every state slot.
	void ClearStates();
	/// count empty slots; refused (false) beyond MAX_STATES.
	bool ReserveStates(uint32_t count);
	/// Slot index (from 0) holds state (null empties it); out of range does nothing.
	void SetState(uint32_t index, KOVAParticleState* state);
	/// The state of slot index (from 0), or null.
	KOVAParticleState* GetState(uint32_t index) const;
	uint32_t GetStateCount() const { return mStates.Size(); }

	//----------------------------------------------------------------//
	// Particles
	/// Spawns a particle at (x, y) with velocity (dx, dy) in the state of slot 0: a free
	/// record, or else the oldest live one unless particles are capped. False when none
	/// could be had or slot 0 holds no state.
	bool PushParticle(float x, float y, float dx, float dy);
	/// PushParticle count times, but never more often than the pool has particles.
	uint32_t Surge(uint32_t count, float x, float y, float dx, float dy);
	bool IsIdle() const { return mLiveHead == nullptr; }
	uint32_t GetLiveCount() const;
	KOVAParticle* GetLiveHead() const { return mLiveHead; }
	KOVAParticle* GetFreeHead() const { return mFreeHead; }
	const USLeanArray<KOVAParticle>& GetParticlePool() const { return mParticlePool; }
	uint32_t GetRegisterCount() const { return mRegisterCount; }
	void SetCapParticles(bool cap) { mCapParticles = cap; }
	void SetCapSprites(bool cap) { mCapSprites = cap; }

	//----------------------------------------------------------------//
	// Sprites
	/// Stores the sprite at ring position (push number mod capacity) and grows the sprite
	/// bounds by its box. False without a deck, without a ring, or when the ring is full
	/// and sprites are capped. A sprite whose box is not finite is stored (and drawn) but
	/// stays out of the bounds.
	bool PushSprite(const AKUParticleSprite& sprite);
	/// Forgets the pushed sprites; the bounds stay until the next push or step.
	void ClearSprites() { mSpriteCount = 0; }
	uint32_t GetSpriteCount() const { return mSpriteCount; }
	uint32_t GetSpriteCapacity() const { return mSpriteRing.Size(); }
	/// The most recently pushed sprite, or null when none was pushed since the last clear.
	AKUParticleSprite* GetLastSprite();
	/// The k-th surviving sprite, oldest first (k below GetDrawnSpriteCount).
	const AKUParticleSprite& GetDrawnSprite(uint32_t k) const;
	uint32_t GetDrawnSpriteCount() const;
	void SetComputeBounds(bool compute) { mComputeBounds = compute; }

	float GetBaseScaleX() const { return mBaseScaleX; }
	float GetBaseScaleY() const { return mBaseScaleY; }
	float GetBaseRotation() const { return mBaseRotation; }
	void SetBaseScale(float x, float y) { mBaseScaleX = x; mBaseScaleY = y; }
	void SetBaseRotation(float degrees) { mBaseRotation = degrees; }

	//----------------------------------------------------------------//
	// Prop
	/// Visible with a deck: the prop's drawing state, then the surviving sprites oldest
	/// first, each in its own colour (the prop's colour does not tint them), under its own
	/// matrix followed by the system's, deck item (index word + sprite index). The whole
	/// ring draws whatever the sub-item.
	using KOVAProp::RenderProp;
	void RenderProp(KOVAGfxDevice& device, int32_t subItem) override;
	/// With computed bounds: the sprite bounds, BOUNDS_OK; otherwise BOUNDS_GLOBAL.
	uint32_t MeasureLocalBounds(USBox& bounds) override;
	/// The prop part only: nothing of the particles, sprites or states is stored.
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override;
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override;

	//----------------------------------------------------------------//
	// Action
	/// One step: clears the sprites, steps every live particle in spawn order, frees the
	/// ones that died and, with computed bounds and sprites, schedules the node update.
	void Tick(float step) override;
	/// A started system runs until stopped.
	bool IsFinished() override { return false; }

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
