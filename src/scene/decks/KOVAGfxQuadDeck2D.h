// KOVAGfxQuadDeck2D.h: a sprite sheet: one quad brush per item, each with its own corners and
// UV corners over the deck's one texture. Item numbers past the brush count wrap around.
#pragma once
#include <scene/decks/KOVADeck.h>
#include <scene/decks/KOVAQuadBrush.h>
#include <core/containers/USLeanArray.h>

class KOVAGfxQuadDeck2D : public KOVADeck {
	USLeanArray<KOVAQuadBrush> mBrushes;

	static int _reserve(lua_State* L);
	static int _setQuad(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setUVQuad(lua_State* L);
	static int _setUVRect(lua_State* L);
	static int _transform(lua_State* L);
	static int _transformUV(lua_State* L);

	/// The brush of item (from 1): (item - 1) mod count; null without brushes.
	const KOVAQuadBrush* BrushOf(uint32_t item) const;

public:
	KOVA_DECL_LUA_FACTORY(KOVAGfxQuadDeck2D)

	KOVAGfxQuadDeck2D();
	~KOVAGfxQuadDeck2D() override;

	/// count brushes of the default quad: corners +-0.5, UVs 0..1 (v 0 at the top).
	void Reserve(uint32_t count);
	uint32_t GetBrushCount() const { return mBrushes.Size(); }
	KOVAQuadBrush& GetBrush(uint32_t index) { return mBrushes[index]; }

	/// The union of the origin and every brush's corner rectangle, z 0..0.
	USBox ComputeDeckBounds() override;
	/// The item's brush rectangle, z 0..0; the zero box without brushes.
	USBox ComputeItemBounds(uint32_t item) override;
	/// The item's brush at the offset and x and y scale, model to clip space on the processor.
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override;
	bool GetSpriteQuad(uint32_t item, const USMetaVec2D<float>*& corners, const USMetaVec2D<float>*& uvs) override;

	void FillMethodTable(KOVALuaState& state) override;
};
