// KOVAGfxQuad2D.h: the simplest deck, one quad brush shown for every item number.
#pragma once
#include <scene/decks/KOVADeck.h>
#include <scene/decks/KOVAQuadBrush.h>

class KOVAGfxQuad2D : public KOVADeck {
	KOVAQuadBrush mQuad;
	/// The item bounds and the corners they were measured from, bit for bit: every prop
	/// showing the quad measures them at each of its updates, and corners rarely change.
	USMetaVec2D<float> mMeasuredCorners[4];
	USBox mMeasuredBounds;
	bool mMeasured = false;

	static int _setQuad(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setUVQuad(lua_State* L);
	static int _setUVRect(lua_State* L);
	static int _transform(lua_State* L);
	static int _transformUV(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAGfxQuad2D)

	/// The GL nearest and linear filter values, published for scripts.
	static constexpr uint32_t FILTER_POINT = 0x2600;
	static constexpr uint32_t FILTER_BILERP = 0x2601;

	/// Corners (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5), (-0.5, -0.5); UVs (0, 0), (1, 0), (1, 1), (0, 1).
	KOVAGfxQuad2D();
	~KOVAGfxQuad2D() override;

	const KOVAQuadBrush& GetQuad() const { return mQuad; }
	/// Replaces the brush; corners changed this way mark the bounds stale.
	void SetQuad(const KOVAQuadBrush& quad);

	USBox ComputeDeckBounds() override;
	/// The corners' rectangle with z from 0 to 0, whatever the item.
	USBox ComputeItemBounds(uint32_t item) override;
	/// The quad at the offset and x and y scale (z is not scaled), whatever the item, from
	/// model space to clip space on the processor, with UVs through the UV transform.
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override;
	bool GetSpriteQuad(uint32_t, const USMetaVec2D<float>*& corners, const USMetaVec2D<float>*& uvs) override {
		corners = mQuad.mVtx.mV;
		uvs = mQuad.mUV.mV;
		return true;
	}

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
