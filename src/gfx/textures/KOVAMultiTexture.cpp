// KOVAMultiTexture.cpp: the slots of a multi-texture and their Lua methods.
#include <gfx/textures/KOVAMultiTexture.h>
#include <gfx/textures/KOVATextureBase.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/lua/KOVABinding.h>

KOVAMultiTexture::KOVAMultiTexture() {
	RTTI_BEGIN(KOVAMultiTexture)
		RTTI_EXTEND(KOVAGfxState)
	RTTI_END
}

KOVAMultiTexture::~KOVAMultiTexture() { Reserve(0); }

bool KOVAMultiTexture::ApplyToDevice() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	return device && device->SetMultiTexture(this);
}

void KOVAMultiTexture::Reserve(uint32_t total) {
	for (uint32_t i = 0; i < mTextures.Size(); ++i) {
		KOVATextureBase* texture = mTextures[i];
		mTextures[i] = nullptr;
		ReleaseHeldObject(texture);
	}
	mTextures.Clear();
	if (!total) return;
	mTextures.Init(total);
	for (uint32_t i = 0; i < mTextures.Size(); ++i) mTextures[i] = nullptr;
}

void KOVAMultiTexture::SetTexture(uint32_t index, KOVATextureBase* texture) {
	if (index >= mTextures.Size() || mTextures[index] == texture) return;
	RetainHeldObject(texture);
	KOVATextureBase* old = mTextures[index];
	mTextures[index] = texture;
	ReleaseHeldObject(old);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAMultiTexture
/// Area: Graphics
/// Several textures bound at once, one per texture unit, for shaders that sample more than one.
/// Made by: KOVAMultiTexture.new()
void KOVAMultiTexture::FillMethodTable(KOVALuaState& state) {
	KOVAGfxState::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserve", _reserve},
		{"setTexture", _setTexture},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: multiTexture:reserve([total: integer = 0]) -> nil
/// Makes total empty slots, dropping the textures held.
/// Param: total: the number of empty slots to make; absent means 0
int KOVAMultiTexture::_reserve(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMultiTexture, "U")
	self->Reserve(state.GetUInt(2, 0));
	return 0;
}

/// Lua: multiTexture:setTexture(index: integer, [texture: KOVATextureBase]) -> nil
/// Puts a texture in slot index (from 1; slot 1 is the first texture unit); nil empties it. An index beyond the reserved slots is ignored.
/// Param: index: the slot, from 1 (slot 1 is the first texture unit) to the count reserved
/// Param: texture: the texture put in the slot; nil or absent empties it
int KOVAMultiTexture::_setTexture(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMultiTexture, "UN")
	uint32_t index = state.GetUInt(2, 1);
	self->SetTexture(index - 1, state.GetLuaObject<KOVATextureBase>(3, true));
	return 0;
}
