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

	/// Lua: quad:setQuad(x0, y0, x1, y1, x2, y2, x3, y3) -> nil
	static int _setQuad(lua_State* L);
	/// Lua: quad:setRect(x0, y0, x1, y1) -> nil
	static int _setRect(lua_State* L);
	/// Lua: quad:setUVQuad(u0, v0, u1, v1, u2, v2, u3, v3) -> nil
	static int _setUVQuad(lua_State* L);
	/// Lua: quad:setUVRect(u0, v0, u1, v1) -> nil
	static int _setUVRect(lua_State* L);
	/// Lua: quad:transform(transform) -> nil
	static int _transform(lua_State* L);
	/// Lua: quad:transformUV(transform) -> nil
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
	void RenderItem(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
	                float zScale) override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
