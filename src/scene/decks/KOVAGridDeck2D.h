// KOVAGridDeck2D.h: a deck of brushes, each drawing a rectangular window of a grid through
// another deck (and an optional remapper), so that a block of map tiles is placed as one item.
#pragma once
#include <scene/decks/KOVADeck.h>
#include <scene/grids/KOVAGridSpace.h>
#include <core/containers/USLeanArray.h>

class KOVADeckRemapper;
class KOVAGrid;

/// A window of cells from the first to the last (inclusive, from 0) and where its minimum
/// corner is placed.
struct KOVAGridDeckBrush {
	KOVACellCoord mMin;
	KOVACellCoord mMax;
	USMetaVec2D<float> mOffset = USMetaVec2D<float>(0.0f, 0.0f);
};

class KOVAGridDeck2D : public KOVADeck {
	USLeanArray<KOVAGridDeckBrush> mBrushes;
	KOVAGrid* mGrid = nullptr;               ///< held
	KOVADeck* mDeck = nullptr;               ///< held; draws each tile
	KOVADeckRemapper* mRemapper = nullptr;   ///< held; applied to each tile value

	static int _reserveBrushes(lua_State* L);
	static int _setBrush(lua_State* L);
	static int _setDeck(lua_State* L);
	static int _setGrid(lua_State* L);
	static int _setRemapper(lua_State* L);

	const KOVAGridDeckBrush* BrushOf(uint32_t item) const;

public:
	KOVA_DECL_LUA_FACTORY(KOVAGridDeck2D)

	/// The most cells a brush draws on each axis; a wider window is cut at its first cells.
	static constexpr int32_t MAX_BRUSH_SPAN = 1024;

	KOVAGridDeck2D();
	/// Releases the grid, the sub-deck and the remapper.
	~KOVAGridDeck2D() override;

	void ReserveBrushes(uint32_t count);
	/// Brush index (from 0): width x height cells from the first cell; false outside the table.
	bool SetBrush(uint32_t index, const KOVACellCoord& first, int32_t width, int32_t height,
	              const USMetaVec2D<float>& offset);
	/// Holds deck as the sub-deck. Refuses (false, nothing changed) this deck itself and a
	/// deck that draws through this one, since drawing would never end.
	bool SetDeck(KOVADeck* deck);
	void SetGrid(KOVAGrid* grid);
	void SetRemapper(KOVADeckRemapper* remapper);
	KOVADeck* GetDeck() const { return mDeck; }
	KOVAGrid* GetGrid() const { return mGrid; }

	/// The union of every brush's bounds; the zero box without brushes.
	USBox ComputeDeckBounds() override;
	/// The brush window's extent placed at the brush offset, z 0..0; the zero box without a
	/// grid or brushes.
	USBox ComputeItemBounds(uint32_t item) override;
	/// Every tile of the item's window through the sub-deck, wrapped tiles at their
	/// unwrapped places.
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override;
	/// The sub-deck's choice, then this deck's own shader and texture over it.
	void PickShaderAndTexture(ShaderAndTexture& choice) override;

	void FillMethodTable(KOVALuaState& state) override;
};
