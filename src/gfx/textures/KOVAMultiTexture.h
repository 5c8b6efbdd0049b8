// KOVAMultiTexture.h: several textures bound at once on consecutive texture units, for
// shaders with more than one sampler. Each slot holds its texture.
#pragma once
#include <gfx/resources/KOVAGfxState.h>
#include <core/containers/USLeanArray.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVATextureBase;

class KOVAMultiTexture : public KOVAGfxState {
	USLeanArray<KOVATextureBase*> mTextures;  ///< one a unit; null for an empty slot

	static int _reserve(lua_State* L);
	static int _setTexture(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAMultiTexture)

	KOVAMultiTexture();
	~KOVAMultiTexture() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Binds the leading non-empty slots on units 0, 1, ... through the device.
	bool ApplyToDevice() override;

	/// Releases every texture and makes total empty slots.
	void Reserve(uint32_t total);
	/// Holds texture in slot index (0-based; null empties it); nothing past the slots.
	void SetTexture(uint32_t index, KOVATextureBase* texture);
	uint32_t Size() const { return mTextures.Size(); }
	KOVATextureBase* GetTexture(uint32_t index) const { return index < mTextures.Size() ? mTextures[index] : nullptr; }
};
