// KOVATextureList.h: multi-textures kept by index with an active index; applying the list
// binds its first multi-texture.
#pragma once
#include <gfx/resources/KOVAGfxState.h>
#include <core/containers/USLeanArray.h>
#include <core/lua/KOVALuaFactoryClass.h>

class KOVAMultiTexture;
class KOVATextureBase;

class KOVATextureList : public KOVAGfxState {
	int32_t mActiveIndex = -1;
	USLeanArray<KOVAMultiTexture*> mTextures;  ///< held; null for an empty slot

	static int _reserve(lua_State* L);
	static int _setActiveIndex(lua_State* L);
	static int _setTexture(lua_State* L);
	static int _setTextureMulti(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVATextureList)

	KOVATextureList();
	~KOVATextureList() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The device keeps the list and binds its first multi-texture.
	bool ApplyToDevice() override;

	void Reserve(uint32_t total);
	/// Holds multi in slot index (0-based; null empties it); nothing past the slots.
	void SetTextureMulti(uint32_t index, KOVAMultiTexture* multi);
	/// A new one-slot multi-texture holding texture, stored at index.
	void SetTexture(KOVALuaState& state, uint32_t index, KOVATextureBase* texture);
	/// Flushes the device's batch when the index changes.
	void SetActiveIndex(int32_t index);
	int32_t GetActiveIndex() const { return mActiveIndex; }
	uint32_t Size() const { return mTextures.Size(); }
	KOVAMultiTexture* GetMultiTexture(uint32_t index) const { return index < mTextures.Size() ? mTextures[index] : nullptr; }
};
