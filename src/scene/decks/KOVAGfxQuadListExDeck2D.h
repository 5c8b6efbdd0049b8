// KOVAGfxQuadListExDeck2D.h: the sprite-list deck whose UV quads each name an entry of the
// texture list bound on the device, with a shader per texture index and each sprite culled
// against the view, so that one item may draw parts from several textures. Order sprites by
// texture: each change of texture draws what is pending.
#pragma once
#include <scene/decks/KOVAGfxQuadListDeck2D.h>

class KOVAGfxDevice;
class KOVAShader;

class KOVAGfxQuadListExDeck2D : public KOVAGfxQuadListDeck2D {
	/// Per UV quad: the texture-list entry (from 0) it samples; below 0 uses what is bound.
	USLeanArray<int32_t> mUVTextures;
	USLeanArray<KOVAShader*> mShaders;  ///< held; per texture index, null for the default
	uint32_t mActiveTexture = 0;        ///< stamped by setUVQuad and setUVRect
	bool mCullEnabled = true;
	uint32_t mCulledSprites = 0;        ///< instrumentation: sprites skipped by the cull

	/// Releases every held shader and empties the table.
	void ClearShaders();
	/// True when the sprite, placed at the offset and scale and carried by the device's
	/// world matrix (all four corners), lies outside the view volume.
	bool IsCulled(KOVAGfxDevice& device, const USQuad& quad, float xOff, float yOff, float xScale,
	              float yScale) const;

	static int _reserveShaders(lua_State* L);
	static int _setActiveTextureIndex(lua_State* L);
	static int _setCullEnabled(lua_State* L);
	static int _setShaderSlot(lua_State* L);
	static int _setUVQuadStamped(lua_State* L);
	static int _setUVQuadEx(lua_State* L);
	static int _setUVRectStamped(lua_State* L);
	static int _setUVRectEx(lua_State* L);

protected:
	void OnUVQuadsReserved(uint32_t count) override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAGfxQuadListExDeck2D)

	KOVAGfxQuadListExDeck2D();
	/// Releases the shaders first.
	~KOVAGfxQuadListExDeck2D() override;

	void ReserveShaders(uint32_t count);
	/// Holds shader in slot (from 0; null: the default shader); false outside the table.
	bool SetShaderSlot(uint32_t slot, KOVAShader* shader);
	/// UV quad (from 0) samples texture-list entry texture (from 0; below 0: whatever is bound).
	bool SetUVQuadTexture(uint32_t uvQuad, int32_t texture);
	int32_t GetUVQuadTexture(uint32_t uvQuad) const { return uvQuad < mUVTextures.Size() ? mUVTextures[uvQuad] : -1; }
	void SetActiveTextureIndex(uint32_t texture) { mActiveTexture = texture; }
	void SetCullEnabled(bool enabled) { mCullEnabled = enabled; }
	uint32_t GetCulledSprites() const { return mCulledSprites; }

	/// Draws the item's sprites, switching the texture (and its shader) when a sprite's
	/// texture index differs from the last one's; sprites outside the view are skipped when
	/// culling is on; a sprite whose entry is missing from the bound list is skipped.
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override;

	void FillMethodTable(KOVALuaState& state) override;
};
