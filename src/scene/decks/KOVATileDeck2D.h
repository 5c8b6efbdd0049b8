// KOVATileDeck2D.h: one texture cut into equal tiles laid out by a grid space (in texture
// coordinates): item n is the n-th tile, left to right and top to bottom, drawn with one
// shared quad brush. The usual deck of tile maps.
#pragma once
#include <scene/decks/KOVADeck.h>
#include <scene/decks/KOVAQuadBrush.h>
#include <scene/grids/KOVAGridSpace.h>

class KOVATileDeck2D : public KOVADeck, public KOVAGridSpace {
	/// Corners in the item's space; UV corners relative to the tile's centre, in tile sizes.
	KOVAQuadBrush mQuad;

	static int _setQuad(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setSize(lua_State* L);
	static int _setUVQuad(lua_State* L);
	static int _setUVRect(lua_State* L);
	static int _transform(lua_State* L);
	static int _transformUV(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVATileDeck2D)

	/// Corners and UV corners both (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5), (-0.5, -0.5).
	KOVATileDeck2D();
	~KOVATileDeck2D() override;

	const KOVAQuadBrush& GetQuad() const { return mQuad; }
	/// The texture rectangle item (from 1) samples: the tile of cell (n - 1) by address.
	USMetaRect<float> GetTileUVRect(uint32_t item) const;

	USBox ComputeDeckBounds() override;
	/// The brush's corner rectangle, z 0..0, whatever the item.
	USBox ComputeItemBounds(uint32_t item) override;
	/// The brush at the offset and scale sampling the item's tile; nothing while the grid
	/// has no columns or rows (a new deck).
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	/// The grid space's fields, then "mTexture" (a member id) held as the texture.
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override;
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override;
};
