// KOVAParticleSystem.cpp: the particle and sprite pools, spawning, the step over the live
// list, the sprite ring with its bounds, drawing the ring through the deck, and the
// system's Lua methods.
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <core/registry/KOVAShortCuts.h>
#include <particles-physics/particles/KOVAParticleState.h>
#include <core/lua/KOVABinding.h>
#include <core/registry/KOVAGlobals.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <scene/decks/KOVADeck.h>
#include <scene/decks/KOVADeckRemapper.h>
#include <cmath>

namespace {

bool IsFiniteBox(const USBox& box) {
	return std::isfinite(box.mMin.mX) && std::isfinite(box.mMin.mY) && std::isfinite(box.mMin.mZ) &&
	       std::isfinite(box.mMax.mX) && std::isfinite(box.mMax.mY) && std::isfinite(box.mMax.mZ);
}

} // namespace

KOVAParticleSystem::KOVAParticleSystem() {
	RTTI_BEGIN(KOVAParticleSystem)
		RTTI_EXTEND(KOVAProp)
		RTTI_EXTEND(KOVAAction)
	RTTI_END
	// Sprite indexes are added to the index word: with 0, sprite index 1 draws item 1.
	mIndex = 0;
	ClearSpriteBounds();
}

KOVAParticleSystem::~KOVAParticleSystem() {
	ReleaseLiveParticles();
	ClearStates();
}

//----------------------------------------------------------------//
// Pools and states

void KOVAParticleSystem::RetainState(KOVAParticleState* state) {
	if (state) state->AddRef();
}

void KOVAParticleSystem::ReleaseState(KOVAParticleState* state) {
	if (state) state->DropRef();
}

void KOVAParticleSystem::ReleaseLiveParticles() {
	KOVAParticle* particle = mLiveHead;
	mLiveHead = mLiveTail = nullptr;
	mFreeHead = nullptr;
	while (particle) {
		KOVAParticle* next = particle->mNext;
		KOVAParticleState* state = particle->mState;
		particle->mState = nullptr;
		particle->mNext = nullptr;
		ReleaseState(state);
		particle = next;
	}
}

bool KOVAParticleSystem::ReserveParticles(uint32_t count, uint32_t userRegisters) {
	if (count > MAX_PARTICLES || userRegisters > MAX_USER_REGISTERS) return false;
	const uint32_t registerCount = userRegisters + KOVAParticle::REG_USER;
	const uint64_t floats = (uint64_t)count * registerCount;
	if (floats > MAX_REGISTER_FLOATS) return false;

	ReleaseLiveParticles();
	mRegisterCount = registerCount;
	mParticlePool.Init(count);
	mRegisterPool.Init((uint32_t)floats);  // zero-filled
	if (mParticlePool.Size() != count || mRegisterPool.Size() != floats) {
		mParticlePool.Clear();
		mRegisterPool.Clear();
		mRegisterCount = 0;
		return false;
	}
	for (uint32_t i = 0; i < count; ++i) {
		KOVAParticle& particle = mParticlePool[i];
		particle.mRegisters = mRegisterPool.Data() + (uint64_t)i * registerCount;
		particle.mNext = i > 0 ? &mParticlePool[i - 1] : nullptr;
	}
	// The free list runs from the last record to the first.
	mFreeHead = count > 0 ? &mParticlePool[count - 1] : nullptr;
	return true;
}

bool KOVAParticleSystem::ReserveSprites(uint32_t count) {
	if (count > MAX_SPRITES) return false;
	mSpriteRing.Init(count);
	mSpriteCount = 0;
	return mSpriteRing.Size() == count;
}

void KOVAParticleSystem::ClearStates() {
	for (uint32_t i = 0; i < mStates.Size(); ++i) {
		KOVAParticleState* state = mStates[i];
		mStates[i] = nullptr;
		ReleaseHeldObject(state);
	}
	mStates.Clear();
}

bool KOVAParticleSystem::ReserveStates(uint32_t count) {
	if (count > MAX_STATES) return false;
	ClearStates();
	mStates.Init(count);  // value-initialised: every slot empty
	return mStates.Size() == count;
}

void KOVAParticleSystem::SetState(uint32_t index, KOVAParticleState* state) {
	if (index >= mStates.Size() || mStates[index] == state) return;
	RetainHeldObject(state);
	KOVAParticleState* old = mStates[index];
	mStates[index] = state;
	ReleaseHeldObject(old);
}

KOVAParticleState* KOVAParticleSystem::GetState(uint32_t index) const {
	return index < mStates.Size() ? mStates[index] : nullptr;
}

//----------------------------------------------------------------//
// Particles

bool KOVAParticleSystem::PushParticle(float x, float y, float dx, float dy) {
	if (!mFreeHead && mCapParticles) return false;
	KOVAParticleState* state = GetState(0);
	if (!state) return false;

	KOVAParticle* particle = mFreeHead;
	if (particle) {
		mFreeHead = particle->mNext;
	} else if (mLiveHead) {
		// Uncapped: the oldest live particle starts over.
		particle = mLiveHead;
		mLiveHead = particle->mNext;
		if (!mLiveHead) mLiveTail = nullptr;
	} else {
		return false;
	}

	float* registers = particle->mRegisters;
	registers[KOVAParticle::REG_X] = x;
	registers[KOVAParticle::REG_Y] = y;
	registers[KOVAParticle::REG_DX] = dx;
	registers[KOVAParticle::REG_DY] = dy;
	registers[KOVAParticle::REG_BASE_SCALE_X] = mBaseScaleX;
	registers[KOVAParticle::REG_BASE_SCALE_Y] = mBaseScaleY;
	registers[KOVAParticle::REG_BASE_ROTATION] = mBaseRotation;
	for (uint32_t i = KOVAParticle::REG_USER; i < mRegisterCount; ++i) registers[i] = 0.0f;

	KOVAParticleState* old = particle->mState;
	state->InitParticle(*this, *particle);
	RetainState(particle->mState);
	// Released only now: the recycled particle's old state may have lived through it alone.
	ReleaseState(old);

	particle->mNext = nullptr;
	if (mLiveTail) {
		mLiveTail->mNext = particle;
	} else {
		mLiveHead = particle;
	}
	mLiveTail = particle;
	return true;
}

uint32_t KOVAParticleSystem::Surge(uint32_t count, float x, float y, float dx, float dy) {
	// More pushes than particles would only recycle the ones just spawned.
	if (count > mParticlePool.Size()) count = mParticlePool.Size();
	uint32_t spawned = 0;
	for (uint32_t i = 0; i < count; ++i) {
		if (PushParticle(x, y, dx, dy)) ++spawned;
	}
	return spawned;
}

uint32_t KOVAParticleSystem::GetLiveCount() const {
	uint32_t count = 0;
	for (KOVAParticle* particle = mLiveHead; particle; particle = particle->mNext) ++count;
	return count;
}

void KOVAParticleSystem::Tick(float step) {
	mSpriteCount = 0;
	ClearSpriteBounds();
	if (!mLiveHead) return;

	KOVAParticle* particle = mLiveHead;
	mLiveHead = mLiveTail = nullptr;
	while (particle) {
		KOVAParticle* next = particle->mNext;
		KOVAParticleState* old = particle->mState;
		if (old) old->ProcessParticle(*this, *particle, step);
		if (particle->mState != old) {
			RetainState(particle->mState);
			// The particle no longer runs in the old state, which may go now.
			ReleaseState(old);
		}
		if (particle->mState) {
			particle->mNext = nullptr;
			if (mLiveTail) {
				mLiveTail->mNext = particle;
			} else {
				mLiveHead = particle;
			}
			mLiveTail = particle;
		} else {
			particle->mNext = mFreeHead;
			mFreeHead = particle;
		}
		particle = next;
	}

	if (mComputeBounds && mSpriteCount > 0) RequestUpdate();
}

//----------------------------------------------------------------//
// Sprites

void KOVAParticleSystem::ClearSpriteBounds() {
	mSpriteBounds.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
	mSpriteBoundsSet = false;
}

bool KOVAParticleSystem::PushSprite(const AKUParticleSprite& sprite) {
	const uint32_t capacity = mSpriteRing.Size();
	if (capacity == 0 || !mDeck) return false;
	if (mSpriteCount >= capacity && mCapSprites) return false;

	mSpriteRing[mSpriteCount % capacity] = sprite;
	++mSpriteCount;

	// Rotation and the base scale do not enter: the padded largest extent covers every
	// rotation of the item.
	// The largest absolute coordinate of the item box scaled by (x scale, y scale, 0), at
	// least 0; fmax passes over undefined products as the box's own measure does.
	// Short cut: the extents kept from the last sprite while the deck's items and the index
	// are the same (a remapper may map the index elsewhere without the deck knowing).
	KOVADeckRemapper* remapper = GetRemapper();
	const uint64_t stamp = KOVAShortCuts::On() && !remapper ? mDeck->ItemBoundsStamp() : 0;
	if (!stamp || stamp != mKeptExtents.mStamp || sprite.mDeckIndex != mKeptExtents.mIndex) {
		USBox item = mDeck->RemappedItemBounds((uint32_t)sprite.mDeckIndex, remapper);
		mKeptExtents.mStamp = stamp;
		mKeptExtents.mIndex = sprite.mDeckIndex;
		mKeptExtents.mX = std::fmax(std::fabs(item.mMin.mX), std::fabs(item.mMax.mX));
		mKeptExtents.mY = std::fmax(std::fabs(item.mMin.mY), std::fabs(item.mMax.mY));
	}
	const float xReach = mKeptExtents.mX * std::fabs(sprite.mScaleX);
	const float yReach = mKeptExtents.mY * std::fabs(sprite.mScaleY);
	const float reach = std::fmax(std::fmax(xReach, yReach), 0.0f) * SPRITE_BOUNDS_PAD;
	USBox box;
	box.Init(sprite.mX - reach, sprite.mY + reach, sprite.mX + reach, sprite.mY - reach, -reach, reach);

	if (mSpriteCount == 1) ClearSpriteBounds();
	// A sprite at a location or of a size that is not finite would make the system's
	// bounds (and its partition cell) meaningless.
	if (IsFiniteBox(box)) {
		if (mSpriteBoundsSet) {
			mSpriteBounds.Grow(box);
		} else {
			mSpriteBounds = box;
			mSpriteBoundsSet = true;
		}
	}
	return true;
}

AKUParticleSprite* KOVAParticleSystem::GetLastSprite() {
	const uint32_t capacity = mSpriteRing.Size();
	if (mSpriteCount == 0 || capacity == 0) return nullptr;
	return &mSpriteRing[(mSpriteCount - 1) % capacity];
}

uint32_t KOVAParticleSystem::GetDrawnSpriteCount() const {
	const uint32_t capacity = mSpriteRing.Size();
	return mSpriteCount < capacity ? mSpriteCount : capacity;
}

const AKUParticleSprite& KOVAParticleSystem::GetDrawnSprite(uint32_t k) const {
	const uint32_t capacity = mSpriteRing.Size();
	const uint32_t first = mSpriteCount > capacity ? mSpriteCount % capacity : 0;
	return mSpriteRing[(first + k) % capacity];
}

//----------------------------------------------------------------//
// Drawing

void KOVAParticleSystem::RenderProp(KOVAGfxDevice& device, int32_t) {
	// Hidden as any prop is: setVisible(false) and an invisible parent hide the sprites.
	if (!mDeck || !IsVisible()) return;

	if (KOVATransformBase* uv = GetUVTransform()) {
		device.SetUVTransformAffine(uv->ModelToWorldMatrix());
	} else {
		device.SetUVTransformIdentity();
	}
	ApplyGfxState(device);

	const uint32_t count = GetDrawnSpriteCount();
	KOVADeckRemapper* remapper = GetRemapper();
	for (uint32_t k = 0; k < count; ++k) {
		const AKUParticleSprite& sprite = GetDrawnSprite(k);
		// The sprite's colour replaces the pen colour: the system's own colour does not tint it.
		device.SetPenColor(sprite.mRed, sprite.mGreen, sprite.mBlue, sprite.mAlpha);
		USMetaAffine3D<float> mtx;
		mtx.ScRoTr(sprite.mScaleX * sprite.mBaseScaleX, sprite.mScaleY * sprite.mBaseScaleY, 1.0f, 0.0f, 0.0f,
		           sprite.mRotation * USTrig::D2R, sprite.mX, sprite.mY, 0.0f);
		mtx.Multiply(mtx, ModelToWorldMatrix());
		device.SetVertexTransformAffine(KOVAGfxDevice::VTX_WORLD_TRANSFORM, mtx);
		mDeck->RenderIndex(device, mIndex + (uint32_t)sprite.mDeckIndex, remapper);
	}
}

uint32_t KOVAParticleSystem::MeasureLocalBounds(USBox& bounds) {
	if (!mComputeBounds) return BOUNDS_GLOBAL;
	bounds = mSpriteBounds;
	return BOUNDS_OK;
}

void KOVAParticleSystem::LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) {
	KOVAProp::LoadSerialized(state, deserializer);
}

void KOVAParticleSystem::SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) {
	KOVAProp::SaveSerialized(state, serializer);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAParticleSystem : KOVAProp, KOVAAction
/// Area: Particles
/// A pool of particles and a ring of sprites, drawn with the deck the prop shows. While it
/// runs as an action it steps each particle through its state (forces, scripts, plugin) and
/// writes sprites; particles start in state 1. Emitters or the script push particles.
/// Made by: KOVAParticleSystem.new()
/// Example:
///     local system = KOVAParticleSystem.new()
///     system:reserveParticles(256, 4)
///     system:reserveSprites(256)
///     system:reserveStates(1)
///     system:setDeck(deck)
///     system:setState(1, state)
///     system:start()
///     layer:insertProp(system)

void KOVAParticleSystem::FillClassTable(KOVALuaState& state) {
	KOVAProp::FillClassTable(state);
	KOVAAction::FillClassTable(state);
}

void KOVAParticleSystem::FillMethodTable(KOVALuaState& state) {
	KOVAProp::FillMethodTable(state);
	KOVAAction::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"capParticles", _capParticles},
		{"capSprites", _capSprites},
		{"clearSprites", _clearSprites},
		{"isIdle", _isIdle},
		{"getState", _getState},
		{"pushParticle", _pushParticle},
		{"pushSprite", _pushSprite},
		{"reserveParticles", _reserveParticles},
		{"reserveSprites", _reserveSprites},
		{"reserveStates", _reserveStates},
		{"setComputeBounds", _setComputeBounds},
		{"setSpriteColor", _setSpriteColor},
		{"setSpriteDeckIdx", _setSpriteDeckIdx},
		{"setBaseScl", _setBaseScl},
		{"setBaseRot", _setBaseRot},
		{"setState", _setState},
		{"surge", _surge},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: system:capParticles([cap: boolean = true]) -> nil
/// When capped, pushing a particle into a full pool fails; otherwise the oldest is recycled.
/// Param: cap: true or absent makes a push into a full pool fail; false recycles the oldest
///     particle (the first setting)
int KOVAParticleSystem::_capParticles(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "U")
	self->SetCapParticles(state.GetBool(2, true));
	return 0;
}

/// Lua: system:capSprites([cap: boolean = true]) -> nil
/// When capped, pushing a sprite into a full ring fails; otherwise the oldest is overwritten.
/// Param: cap: true or absent makes a push into a full ring fail; false overwrites the oldest
///     sprite (the first setting)
int KOVAParticleSystem::_capSprites(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "U")
	self->SetCapSprites(state.GetBool(2, true));
	return 0;
}

/// Lua: system:clearSprites() -> nil
/// Removes every sprite.
int KOVAParticleSystem::_clearSprites(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "U")
	self->ClearSprites();
	return 0;
}

/// Lua: system:isIdle() -> idle: boolean
/// True when no particle lives.
/// Return: idle: true when no particle lives
int KOVAParticleSystem::_isIdle(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "U")
	state.PushBool(self->IsIdle());
	return 1;
}

/// Lua: system:getState(index: integer) -> state: KOVAParticleState?
/// The state in slot index (from 1); nothing for an empty or missing slot.
/// Param: index: the slot's index, counted from 1
/// Return: state: the state in that slot; nothing for an empty slot or one past those reserved
int KOVAParticleSystem::_getState(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UN")
	KOVAParticleState* particleState = self->GetState(state.GetUInt(2, 1) - 1);
	if (!particleState) return 0;
	state.PushObject(particleState);
	return 1;
}

/// Lua: system:pushParticle([x: number = 0, y: number = 0, dx: number = 0, dy: number = 0]) -> pushed: boolean
/// Adds a particle at a position with a velocity, in the system's coordinates, entering the
/// state in slot 1; false when that slot is empty, or the pool is full and capped (or has no
/// room reserved).
/// Param: x: the particle's x, in the system's model units; absent means 0
/// Param: y: the particle's y, in the system's model units; absent means 0
/// Param: dx: the x of its velocity, in model units per second; absent means 0
/// Param: dy: the y of its velocity, in model units per second; absent means 0
/// Return: pushed: true when the particle was added; false when slot 1 is empty or the pool
///     is full and capped or empty
int KOVAParticleSystem::_pushParticle(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "U")
	bool pushed = self->PushParticle(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	                                 state.GetFloat(5, 0.0f));
	state.PushBool(pushed);
	return 1;
}

/// Lua: system:pushSprite(x: number, y: number, [rotation: number = 0, xScale: number = 1, yScale: number = 1]) -> pushed: boolean
/// Adds a white sprite of deck index 1 with the system's base scale; rotation in degrees.
/// False when the ring is full and capped.
/// Param: x: the sprite's x, in the system's model units
/// Param: y: the sprite's y, in the system's model units
/// Param: rotation: the sprite's rotation, in degrees counter-clockwise; absent means 0
/// Param: xScale: the sprite's x scale, multiplied by the base scale; absent means 1
/// Param: yScale: the sprite's y scale, multiplied by the base scale; absent means 1
/// Return: pushed: true when the sprite was added; false when the ring is full and capped
int KOVAParticleSystem::_pushSprite(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UNN")
	AKUParticleSprite sprite;
	sprite.mX = state.GetFloat(2, 0.0f);
	sprite.mY = state.GetFloat(3, 0.0f);
	sprite.mRotation = state.GetFloat(4, 0.0f);
	sprite.mScaleX = state.GetFloat(5, 1.0f);
	sprite.mScaleY = state.GetFloat(6, 1.0f);
	sprite.mRed = sprite.mGreen = sprite.mBlue = sprite.mAlpha = 1.0f;
	sprite.mDeckIndex = 1;
	sprite.mBaseScaleX = self->mBaseScaleX;
	sprite.mBaseScaleY = self->mBaseScaleY;
	bool pushed = self->PushSprite(sprite);
	if (pushed) self->RequestUpdate();
	state.PushBool(pushed);
	return 1;
}

/// Lua: system:reserveParticles(count: integer, [userRegisters: integer = 0]) -> nil
/// Makes a pool of count particles, each with that many user registers for scripts, discarding
/// every particle. Over 2^20 particles, 249 user registers or 2^25 registers in all is refused
/// with a log line.
/// Param: count: the number of particles in the pool, at most 1,048,576
/// Param: userRegisters: the user registers each particle has for scripts, at most 249; absent
///     means 0
int KOVAParticleSystem::_reserveParticles(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UN")
	uint32_t count = state.GetUInt(2, 0);
	uint32_t userRegisters = state.GetUInt(3, 0);
	if (!self->ReserveParticles(count, userRegisters)) {
		LogPrintf("KOVAParticleSystem.reserveParticles: %u particles of %u user registers refused (at most %u "
		          "particles, %u user registers, %u registers in all); pool unchanged\n",
		          count, userRegisters, MAX_PARTICLES, MAX_USER_REGISTERS, (uint32_t)MAX_REGISTER_FLOATS);
	}
	return 0;
}

/// Lua: system:reserveSprites(count: integer) -> nil
/// Makes a ring of count sprites (at most 2^20; more is refused with a log line).
/// Param: count: the number of sprites in the ring, at most 1,048,576
int KOVAParticleSystem::_reserveSprites(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UN")
	uint32_t count = state.GetUInt(2, 0);
	if (!self->ReserveSprites(count)) {
		LogPrintf("KOVAParticleSystem.reserveSprites: %u sprites refused (at most %u); ring unchanged\n", count,
		          MAX_SPRITES);
	}
	return 0;
}

/// Lua: system:reserveStates(count: integer) -> nil
/// Makes count empty state slots, releasing every state (at most 65,536; more is refused with
/// a log line).
/// Param: count: the number of state slots, at most 65,536
int KOVAParticleSystem::_reserveStates(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UN")
	uint32_t count = state.GetUInt(2, 0);
	if (count > MAX_STATES) {
		LogPrintf("KOVAParticleSystem.reserveStates: %u slots refused (at most %u); slots unchanged\n", count,
		          MAX_STATES);
		return 0;
	}
	self->ReserveStates(count);
	return 0;
}

/// Lua: system:setComputeBounds([compute: boolean = false]) -> nil
/// On, the system's bounds are those of the last step's sprites (the zero box when it drew none: getBounds gives six zeros, and the layer finds it nowhere); off, it is found everywhere (getBounds gives nothing).
/// Param: compute: true bounds the system by its last step's sprites; false or absent lets it
///     be found everywhere
int KOVAParticleSystem::_setComputeBounds(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "U")
	self->SetComputeBounds(state.GetBool(2, false));
	return 0;
}

/// Lua: system:setSpriteColor(r: number, g: number, b: number, a: number) -> nil
/// Colours the most recently pushed sprite (0–1 each).
/// Param: r: the red component, 0 to 1
/// Param: g: the green component, 0 to 1
/// Param: b: the blue component, 0 to 1
/// Param: a: the alpha component, 0 to 1
int KOVAParticleSystem::_setSpriteColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UNNNN")
	AKUParticleSprite* sprite = self->GetLastSprite();
	if (!sprite) return 0;
	sprite->mRed = state.GetFloat(2, 1.0f);
	sprite->mGreen = state.GetFloat(3, 1.0f);
	sprite->mBlue = state.GetFloat(4, 1.0f);
	sprite->mAlpha = state.GetFloat(5, 1.0f);
	return 0;
}

/// Lua: system:setSpriteDeckIdx(index: integer) -> nil
/// Sets the deck index of the most recently pushed sprite.
/// Param: index: the index of the deck item the sprite shows, counted from 1
int KOVAParticleSystem::_setSpriteDeckIdx(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UN")
	AKUParticleSprite* sprite = self->GetLastSprite();
	if (!sprite) return 0;
	sprite->mDeckIndex = state.GetInt(2, sprite->mDeckIndex);
	return 0;
}

/// Lua: system:setBaseScl(x: number, y: number) -> nil
/// The scale copied into new particles and plugins' sprites.
/// Param: x: the base x scale copied into new particles and sprites (1 at first)
/// Param: y: the base y scale copied into new particles and sprites (1 at first)
int KOVAParticleSystem::_setBaseScl(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UNN")
	self->SetBaseScale(state.GetFloat(2, 1.0f), state.GetFloat(3, 1.0f));
	return 0;
}

/// Lua: system:setBaseRot(degrees: number) -> nil
/// The rotation copied into new particles.
/// Param: degrees: the base rotation copied into new particles, in degrees (0 at first)
int KOVAParticleSystem::_setBaseRot(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UN")
	self->SetBaseRotation(state.GetFloat(2, 1.0f));
	return 0;
}

/// Lua: system:setState(index: integer, state: KOVAParticleState) -> nil
/// Puts a state in slot index (from 1); another value empties the slot. A slot past those
/// reserved is ignored.
/// Param: index: the slot's index, counted from 1; a slot past those reserved is ignored
/// Param: state: the state to put there; an object of another class empties the slot
int KOVAParticleSystem::_setState(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UNU")
	uint32_t index = state.GetUInt(2, 0) - 1;
	if (index >= self->GetStateCount()) return 0;
	self->SetState(index, state.GetLuaObject<KOVAParticleState>(3, true));
	return 0;
}

/// Lua: system:surge(count: integer, [x: number = 0, y: number = 0, dx: number = 0, dy: number = 0]) -> nil
/// Pushes count particles at once, at most as many as the pool holds.
/// Param: count: how many particles to push, cut to the pool's size
/// Param: x: their x, in the system's model units; absent means 0
/// Param: y: their y, in the system's model units; absent means 0
/// Param: dx: the x of their velocity, in model units per second; absent means 0
/// Param: dy: the y of their velocity, in model units per second; absent means 0
int KOVAParticleSystem::_surge(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleSystem, "UN")
	self->Surge(state.GetUInt(2, 1), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f),
	            state.GetFloat(6, 0.0f));
	return 0;
}
