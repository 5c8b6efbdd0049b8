// KOVAGridDeck2D.cpp: grid windows drawn through a sub-deck, their bounds, the sub-deck loop
// check, and the grid deck's Lua methods.
#include <scene/decks/KOVAGridDeck2D.h>
#include <scene/decks/KOVADeckRemapper.h>
#include <scene/grids/KOVAGrid.h>
#include <gfx/shaders/KOVAShader.h>
#include <core/lua/KOVABinding.h>

KOVAGridDeck2D::KOVAGridDeck2D() {
	RTTI_BEGIN(KOVAGridDeck2D)
		RTTI_EXTEND(KOVADeck)
	RTTI_END
	mContentMask = 1;
}

KOVAGridDeck2D::~KOVAGridDeck2D() {
	SetGrid(nullptr);
	SetDeck(nullptr);
	SetRemapper(nullptr);
}

void KOVAGridDeck2D::ReserveBrushes(uint32_t count) {
	mBrushes.Init(count);
	SetBoundsDirty();
}

bool KOVAGridDeck2D::SetBrush(uint32_t index, const KOVACellCoord& first, int32_t width, int32_t height,
                              const USMetaVec2D<float>& offset) {
	if (index >= mBrushes.Size()) return false;
	KOVAGridDeckBrush& brush = mBrushes[index];
	brush.mMin = first;
	// Kept in 32 bits, wrapping as the cell numbers of the grid space do.
	brush.mMax = KOVACellCoord((int32_t)((uint32_t)first.mX + (uint32_t)width - 1u),
	                           (int32_t)((uint32_t)first.mY + (uint32_t)height - 1u));
	brush.mOffset = offset;
	SetBoundsDirty();
	return true;
}

bool KOVAGridDeck2D::SetDeck(KOVADeck* deck) {
	// Follow the chain of grid decks below the new one: meeting this deck means a loop.
	for (KOVADeck* link = deck; link;) {
		if (link == this) return false;
		KOVAGridDeck2D* gridDeck = link->AsType<KOVAGridDeck2D>();
		link = gridDeck ? gridDeck->mDeck : nullptr;
	}
	if (deck != mDeck) {
		RetainHeldObject(deck);
		KOVADeck* old = mDeck;
		mDeck = deck;
		ReleaseHeldObject(old);
	}
	SetBoundsDirty();
	return true;
}

void KOVAGridDeck2D::SetGrid(KOVAGrid* grid) {
	if (grid != mGrid) {
		RetainHeldObject(grid);
		KOVAGrid* old = mGrid;
		if (old) old->RemoveGridDeck(this);
		mGrid = grid;
		if (grid) grid->AddGridDeck(this);
		ReleaseHeldObject(old);
	}
	SetBoundsDirty();
}

void KOVAGridDeck2D::SetRemapper(KOVADeckRemapper* remapper) {
	if (remapper == mRemapper) return;
	RetainHeldObject(remapper);
	KOVADeckRemapper* old = mRemapper;
	mRemapper = remapper;
	ReleaseHeldObject(old);
}

const KOVAGridDeckBrush* KOVAGridDeck2D::BrushOf(uint32_t item) const {
	if (!mBrushes.Size()) return nullptr;
	return &mBrushes[(item - 1u) % mBrushes.Size()];
}

USBox KOVAGridDeck2D::ComputeDeckBounds() {
	if (!mBrushes.Size()) return ZeroBox();
	USBox bounds = ComputeItemBounds(1);
	for (uint32_t item = 2; item <= mBrushes.Size(); ++item) bounds.Grow(ComputeItemBounds(item));
	return bounds;
}

USBox KOVAGridDeck2D::ComputeItemBounds(uint32_t item) {
	const KOVAGridDeckBrush* brush = BrushOf(item);
	if (!mGrid || !brush) return ZeroBox();
	USMetaRect<float> range = mGrid->RangeBounds(brush->mMin, brush->mMax);
	USMetaRect<float> rect;
	rect.Init(brush->mOffset.mX, brush->mOffset.mY, brush->mOffset.mX + range.Width(),
	          brush->mOffset.mY + range.Height());
	return RectBox(rect);
}

void KOVAGridDeck2D::RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff,
                                float xScale, float yScale, float zScale) {
	const KOVAGridDeckBrush* brush = BrushOf(item);
	if (!brush || !mGrid || !mDeck) return;
	float tileWidth = xScale * mGrid->GetTileWidth();
	float tileHeight = yScale * mGrid->GetTileHeight();
	int64_t lastX = brush->mMax.mX, lastY = brush->mMax.mY;
	if (lastX - brush->mMin.mX >= MAX_BRUSH_SPAN) lastX = (int64_t)brush->mMin.mX + MAX_BRUSH_SPAN - 1;
	if (lastY - brush->mMin.mY >= MAX_BRUSH_SPAN) lastY = (int64_t)brush->mMin.mY + MAX_BRUSH_SPAN - 1;
	float x0 = brush->mOffset.mX + xOff - (float)brush->mMin.mX * tileWidth;
	float y0 = brush->mOffset.mY + yOff - (float)brush->mMin.mY * tileHeight;
	for (int64_t row = brush->mMin.mY; row <= lastY; ++row) {
		for (int64_t column = brush->mMin.mX; column <= lastX; ++column) {
			KOVACellCoord cell((int32_t)column, (int32_t)row);
			KOVACellCoord wrapped = mGrid->WrapCoord(cell.mX, cell.mY);
			uint32_t tile = mGrid->TileAt(wrapped.mX, wrapped.mY);
			USMetaVec2D<float> centre = mGrid->TilePoint(cell, KOVAGridSpace::TILE_CENTER);
			mDeck->RenderIndexAt(device, tile, mRemapper, x0 + xScale * centre.mX, y0 + yScale * centre.mY, zOff, tileWidth,
			                     tileHeight, 1.0f);
		}
	}
}

void KOVAGridDeck2D::PickShaderAndTexture(ShaderAndTexture& choice) {
	if (mDeck) mDeck->PickShaderAndTexture(choice);
	choice.SetShader(mShader);
	choice.SetTexture(mTexture);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAGridDeck2D : KOVADeck
/// Area: Scene
/// A deck whose items (brushes) are windows of a grid, each tile drawn through a sub-deck: reusable multi-tile pieces (a house, a tree) from a tile map.
/// Made by: KOVAGridDeck2D.new()
void KOVAGridDeck2D::FillMethodTable(KOVALuaState& state) {
	KOVADeck::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserveBrushes", _reserveBrushes},
		{"setBrush", _setBrush},
		{"setDeck", _setDeck},
		{"setGrid", _setGrid},
		{"setRemapper", _setRemapper},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: deck:reserveBrushes(count: integer) -> nil
/// Makes count brushes (items 1 to count), each empty. A bad count logs a line and changes nothing.
/// Param: count: the number of brushes, 0 to 16,777,216
int KOVAGridDeck2D::_reserveBrushes(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridDeck2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveBrushes", count)) self->ReserveBrushes(count);
	return 0;
}

/// Lua: deck:setBrush(index: integer, column: integer, row: integer, width: integer, height: integer, [xOff: number = 0], [yOff: number = 0]) -> nil
/// Makes brush index (from 1) the window of width by height cells from cell (column, row) (from 1), its minimum corner drawn at the offset in model units. An index outside the brushes is ignored.
/// Param: index: the brush to set, from 1
/// Param: column: the first cell's column in the grid, from 1
/// Param: row: the first cell's row in the grid, from 1
/// Param: width: the window's width, in cells
/// Param: height: the window's height, in cells
/// Param: xOff: the x the window's minimum corner is drawn at, in model units; absent means 0
/// Param: yOff: the y the window's minimum corner is drawn at, in model units; absent means 0
int KOVAGridDeck2D::_setBrush(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridDeck2D, "UNNNNN")
	KOVACellCoord first((int32_t)((uint32_t)state.GetInt(3, 1) - 1u), (int32_t)((uint32_t)state.GetInt(4, 1) - 1u));
	USMetaVec2D<float> offset(state.GetFloat(7, 0.0f), state.GetFloat(8, 0.0f));
	self->SetBrush(state.GetUInt(2, 1) - 1u, first, state.GetInt(5, 0), state.GetInt(6, 0), offset);
	return 0;
}

/// Lua: deck:setDeck([deck: KOVADeck]) -> nil
/// Sets the deck that draws each tile; anything but a deck clears it. This deck itself, or a deck that draws through it, logs a line and changes nothing: drawing or measuring such a loop would call itself until the stack ran out and the game ended.
/// Param: deck: the deck drawing each tile; nil or another value clears it
int KOVAGridDeck2D::_setDeck(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridDeck2D, "U")
	if (!self->SetDeck(state.GetLuaObject<KOVADeck>(2, true))) {
		LogPrintf("KOVAGridDeck2D.setDeck: a grid deck cannot draw through itself; sub-deck unchanged\n");
	}
	return 0;
}

/// Lua: deck:setGrid([grid: KOVAGrid]) -> nil
/// Sets the grid the brushes take their tiles from; anything but a grid clears it.
/// Param: grid: the grid of tile values; nil or another value clears it
int KOVAGridDeck2D::_setGrid(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridDeck2D, "U")
	self->SetGrid(state.GetLuaObject<KOVAGrid>(2, true));
	return 0;
}

/// Lua: deck:setRemapper([remapper: KOVADeckRemapper]) -> nil
/// Maps each tile value through a remapper before drawing; anything but a remapper clears it.
/// Param: remapper: the remapper tile values go through; nil or another value clears it
int KOVAGridDeck2D::_setRemapper(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridDeck2D, "U")
	self->SetRemapper(state.GetLuaObject<KOVADeckRemapper>(2, true));
	return 0;
}
