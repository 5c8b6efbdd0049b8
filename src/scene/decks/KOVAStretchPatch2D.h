// KOVAStretchPatch2D.h: a rectangle cut into rows and columns (a nine-patch, usually) whose
// fixed rows and columns keep their size when the prop is scaled while the stretchable ones
// take up the rest, so frames and buttons scale without distorting their borders. Each item
// is the same layout with its own UV rectangle.
#pragma once
#include <scene/decks/KOVADeck.h>
#include <core/containers/USLeanArray.h>

/// One row or column: its size as a fraction of the patch's height or width, and whether
/// it stretches.
struct KOVAStretchPatchSpan {
	float mPercent = 0.0f;
	bool mCanStretch = false;
};

class KOVAStretchPatch2D : public KOVADeck {
	USLeanArray<KOVAStretchPatchSpan> mRows;  ///< from the bottom up
	USLeanArray<KOVAStretchPatchSpan> mCols;  ///< from the left
	USMetaRect<float> mRect;                  ///< the outline at scale 1, as given
	USLeanArray<USMetaRect<float>> mUVRects;  ///< one per item
	float mXFix = 0.0f, mXFlex = 0.0f;        ///< column size sums: fixed, stretching
	float mYFix = 0.0f, mYFlex = 0.0f;        ///< row size sums
	bool mNeedsUpdate = true;

	/// The factors of one axis: fixed spans and stretching spans, for a patch length
	/// (unscaled) drawn at a scale. Enlarged with something to stretch: fixed spans keep
	/// their size; otherwise every span takes the scale.
	static void AxisFactors(float length, float scale, float fixedSum, float stretchSum, float& fixedFactor,
	                        float& stretchFactor);

	static int _reserveColumns(lua_State* L);
	static int _reserveRows(lua_State* L);
	static int _reserveUVRects(lua_State* L);
	static int _setColumn(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setRow(lua_State* L);
	static int _setUVRect(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAStretchPatch2D)

	KOVAStretchPatch2D();
	~KOVAStretchPatch2D() override;

	/// Spans of size 0 that do not stretch.
	void ReserveRows(uint32_t count);
	void ReserveColumns(uint32_t count);
	/// Rectangles u 0..1, v 1..0.
	void ReserveUVRects(uint32_t count);
	bool SetRow(uint32_t index, float percent, bool canStretch);
	bool SetColumn(uint32_t index, float percent, bool canStretch);
	void SetRect(const USMetaRect<float>& rect);
	bool SetUVRect(uint32_t index, const USMetaRect<float>& rect);
	/// The four size sums.
	void UpdateParams();

	/// Lays the item out at scales (sx, sy) in unscaled space and emits each cell as a quad.
	void DrawStretched(KOVAGfxDevice& device, uint32_t item, float xScale, float yScale);

	USBox ComputeDeckBounds() override;
	/// The rectangle as stored, z 0..0, whatever the item.
	USBox ComputeItemBounds(uint32_t item) override;
	/// Takes the scale out of the device's world matrix, lays the patch out with it and
	/// puts the matrix back. The offset, scale and flips passed in are not used.
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override;

	void FillMethodTable(KOVALuaState& state) override;
};
