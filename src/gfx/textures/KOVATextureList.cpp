// KOVATextureList.cpp: the slots and active index of a texture list, and its Lua methods.
#include <gfx/textures/KOVATextureList.h>
#include <cstdint>
#include <gfx/textures/KOVAMultiTexture.h>
#include <gfx/textures/KOVATextureBase.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/lua/KOVABinding.h>

KOVATextureList::KOVATextureList() {
	RTTI_BEGIN(KOVATextureList)
		RTTI_EXTEND(KOVAGfxState)
	RTTI_END
}

KOVATextureList::~KOVATextureList() { Reserve(0); }

bool KOVATextureList::ApplyToDevice() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	return device && device->SetTextureList(this);
}

void KOVATextureList::Reserve(uint32_t total) {
	for (uint32_t i = 0; i < mTextures.Size(); ++i) {
		KOVAMultiTexture* multi = mTextures[i];
		mTextures[i] = nullptr;
		ReleaseHeldObject(multi);
	}
	mTextures.Clear();
	if (!total) return;
	mTextures.Init(total);
	for (uint32_t i = 0; i < mTextures.Size(); ++i) mTextures[i] = nullptr;
}

void KOVATextureList::SetTextureMulti(uint32_t index, KOVAMultiTexture* multi) {
	if (index >= mTextures.Size() || mTextures[index] == multi) return;
	RetainHeldObject(multi);
	KOVAMultiTexture* old = mTextures[index];
	mTextures[index] = multi;
	ReleaseHeldObject(old);
}

void KOVATextureList::SetTexture(KOVALuaState& state, uint32_t index, KOVATextureBase* texture) {
	// Bound before it holds the texture: a bound holder keeps the texture's userdata too, and
	// with it the fields scripts stored on it. Its own userdata stays on the stack until the
	// list holds it.
	KOVAMultiTexture* multi = new KOVAMultiTexture();
	multi->BindToNewUserdata(state);
	multi->AddRef();  // kept alive through the store below even when it is not stored
	multi->Reserve(1);
	multi->SetTexture(0, texture);
	SetTextureMulti(index, multi);
	lua_pop(state, 1);
	multi->DropRef();
}

void KOVATextureList::SetActiveIndex(int32_t index) {
	if (index != mActiveIndex) {
		if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->Flush();
	}
	mActiveIndex = index;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVATextureList
/// Area: Graphics
/// A list of textures (each a multi-texture) whose first slot a deck, prop or drawing given the list draws with, whatever its active index (the device binds the first slot when it applies a list). Only KOVAGfxQuadListExDeck2D draws other slots, each sprite with the slot its UV quad names; to switch a deck's image, set the deck's texture (or the list's first slot).
/// Made by: KOVATextureList.new()
void KOVATextureList::FillMethodTable(KOVALuaState& state) {
	KOVAGfxState::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserve", _reserve},
		{"setActiveIndex", _setActiveIndex},
		{"setTexture", _setTexture},
		{"setTextureMulti", _setTextureMulti},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: textureList:reserve([total: integer = 0]) -> nil
/// Makes total empty slots, dropping the textures held.
/// Param: total: the number of empty slots to make; absent means 0
int KOVATextureList::_reserve(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextureList, "U")
	self->Reserve(state.GetUInt(2, 0));
	return 0;
}

/// Lua: textureList:setActiveIndex(index: integer) -> nil
/// Records the active slot (from 1), flushing the batch drawn so far when it changes. It does
/// not change what a deck given the list draws (its first slot).
/// Param: index: the slot recorded as active, from 1
int KOVATextureList::_setActiveIndex(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextureList, "UN")
	// In 64 bits: the lowest int minus one would overflow.
	int64_t index = (int64_t)state.GetInt(2, 1) - 1;
	self->SetActiveIndex(index < INT32_MIN ? INT32_MIN : (int32_t)index);
	return 0;
}

/// Lua: textureList:setTexture(index: integer, [texture: KOVATextureBase]) -> nil
/// Puts a texture in slot index (from 1), wrapped in a one-slot multi-texture; nil empties it. An index beyond the reserved slots is ignored.
/// Param: index: the slot, from 1 to the count reserved
/// Param: texture: the texture put in the slot; nil or absent empties it
int KOVATextureList::_setTexture(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextureList, "UN")
	uint32_t index = state.GetUInt(2, 1);
	self->SetTexture(state, index - 1, state.GetLuaObject<KOVATextureBase>(3, true));
	return 0;
}

/// Lua: textureList:setTextureMulti(index: integer, [multiTexture: KOVAMultiTexture]) -> nil
/// Puts a multi-texture in slot index (from 1); nil empties it. An index beyond the reserved slots is ignored.
/// Param: index: the slot, from 1 to the count reserved
/// Param: multiTexture: the multi-texture put in the slot; nil or absent empties it
int KOVATextureList::_setTextureMulti(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextureList, "UN")
	uint32_t index = state.GetUInt(2, 1);
	self->SetTextureMulti(index - 1, state.GetLuaObject<KOVAMultiTexture>(3, true));
	return 0;
}
