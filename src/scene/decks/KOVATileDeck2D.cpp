// KOVATileDeck2D.cpp: tile UVs from the grid space, the tile deck's drawing, serialisation
// and Lua methods.
#include <scene/decks/KOVATileDeck2D.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/textures/KOVATextureBase.h>
#include <core/data/KOVADeserializer.h>
#include <core/data/KOVASerializer.h>
#include <core/lua/KOVABinding.h>
#include <limits>

KOVATileDeck2D::KOVATileDeck2D() {
	RTTI_BEGIN(KOVATileDeck2D)
		RTTI_EXTEND(KOVADeck)
		RTTI_EXTEND(KOVAGridSpace)
	RTTI_END
	mContentMask = 1;
	USMetaRect<float> centred;
	centred.Init(-0.5f, -0.5f, 0.5f, 0.5f);
	mQuad.SetVertexRect(centred);
	mQuad.SetUVRect(centred);
}

KOVATileDeck2D::~KOVATileDeck2D() {}

USMetaRect<float> KOVATileDeck2D::GetTileUVRect(uint32_t item) const {
	return TileRect(CoordFromAddress(item - 1u));
}

USBox KOVATileDeck2D::ComputeDeckBounds() { return ComputeItemBounds(0); }

USBox KOVATileDeck2D::ComputeItemBounds(uint32_t item) { return RectBox(mQuad.GetVtxBounds()); }

void KOVATileDeck2D::RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff,
                                float xScale, float yScale, float zScale) {
	// No columns or rows: no tile to cut (and no cell size worth dividing by).
	if (mWidth <= 0 || mHeight <= 0) return;
	KOVAQuadBrush::BeginDrawing(device);
	USMetaRect<float> uv = GetTileUVRect(item);
	// Texture rows run downward: corner 0 (top left) samples (x0, y0).
	mQuad.DrawOffsetScaleUV(device, xOff, yOff, zOff, xScale, yScale, (uv.mXMin + uv.mXMax) * 0.5f,
	                        (uv.mYMin + uv.mYMax) * 0.5f, uv.mXMax - uv.mXMin, -(uv.mYMax - uv.mYMin));
}

void KOVATileDeck2D::LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) {
	if (!LoadGridSpaceFields(state, GetClassName())) return;
	lua_getfield(state, -1, "mTexture");
	KOVATextureBase* texture = deserializer.MemberIDToObject<KOVATextureBase>(state.GetUInt(-1, 0));
	lua_pop(state, 1);
	if (texture) SetTexture(texture);
}

void KOVATileDeck2D::SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) {
	KOVAGridSpace::SaveSerialized(state, serializer);
	uint32_t textureID = serializer.ObjectToMemberID(mTexture);
	state.SetField(-1, "mTexture", textureID);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVATileDeck2D : KOVADeck, KOVAGridSpace
/// Area: Scene
/// A deck of tiles cut from a texture laid out as a grid: item n is the n-th tile, counted along rows from the top left, each drawn on one quad. The deck of grids' tile maps and of simple sprite sheets.
/// Made by: KOVATileDeck2D.new()
/// Example:
///     local tiles = KOVATileDeck2D.new()
///     local texture = tiles:setTexture("tiles.png")
///     texture:setFilter(KOVATexture.GL_NEAREST) -- pixel art at whole pixels (texture:setFilter)
///     tiles:setSize(8, 8)
///     tiles:setRect(-16, -16, 16, 16)
///     prop:setDeck(tiles)
///     prop:setIndex(3)
void KOVATileDeck2D::FillClassTable(KOVALuaState& state) {
	KOVAGridSpace::FillClassTable(state);
}

void KOVATileDeck2D::FillMethodTable(KOVALuaState& state) {
	KOVADeck::FillMethodTable(state);
	KOVAGridSpace::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"setQuad", _setQuad},
		{"setRect", _setRect},
		{"setSize", _setSize},
		{"setUVQuad", _setUVQuad},
		{"setUVRect", _setUVRect},
		{"transform", _transform},
		{"transformUV", _transformUV},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: deck:setQuad(x0: number, y0: number, x1: number, y1: number, x2: number, y2: number, x3: number, y3: number) -> nil
/// Sets the four corners every tile is drawn on, in model units.
/// Param: x0: the x of corner 1, in model units
/// Param: y0: the y of corner 1, in model units
/// Param: x1: the x of corner 2, in model units
/// Param: y1: the y of corner 2, in model units
/// Param: x2: the x of corner 3, in model units
/// Param: y2: the y of corner 3, in model units
/// Param: x3: the x of corner 4, in model units
/// Param: y3: the y of corner 4, in model units
int KOVATileDeck2D::_setQuad(lua_State* L) {
	KOVA_LUA_SETUP(KOVATileDeck2D, "UNNNNNNNN")
	ReadQuad(state, 2, self->mQuad.mVtx);
	self->SetBoundsDirty();
	return 0;
}

/// Lua: deck:setRect(x0: number, y0: number, x1: number, y1: number) -> nil
/// Sets the rectangle every tile is drawn on, in model units.
/// Param: x0: the x of one corner, in model units
/// Param: y0: the y of one corner, in model units
/// Param: x1: the x of the opposite corner, in model units
/// Param: y1: the y of the opposite corner, in model units
int KOVATileDeck2D::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVATileDeck2D, "UNNNN")
	self->mQuad.SetVertexRect(state.GetRect<float>(2));
	self->SetBoundsDirty();
	return 0;
}

/// Lua: deck:setSize(width: integer, height: integer, [cellWidth: number = 1 / width], [cellHeight: number = 1 / height], [xOff: number = 0], [yOff: number = 0], [tileWidth: number = cellWidth], [tileHeight: number = cellHeight]) -> nil
/// Cuts the texture into width by height tiles, in texture coordinates (0-1): the spacing of the cells, the offset of the first and the size of each tile within its cell. Sizes below 0 or with too many tiles log a line and leave the deck unchanged.
/// Param: width: the number of tile columns, 0 or more
/// Param: height: the number of tile rows, 0 or more (at most 16,777,216 tiles in all)
/// Param: cellWidth: the horizontal cell spacing, in texture coordinates; absent means 1 / width
/// Param: cellHeight: the vertical cell spacing, in texture coordinates; absent means 1 / height
/// Param: xOff: the first cell's u offset, in texture coordinates; absent means 0
/// Param: yOff: the first cell's v offset, in texture coordinates; absent means 0
/// Param: tileWidth: the tile's width within its cell, in texture coordinates; absent means cellWidth
/// Param: tileHeight: the tile's height within its cell, in texture coordinates; absent means cellHeight
int KOVATileDeck2D::_setSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVATileDeck2D, "UNN")
	double width = state.GetDouble(2, 0.0);
	double height = state.GetDouble(3, 0.0);
	if (!IsAcceptableSize(width, height)) {
		LogPrintf("KOVATileDeck2D.setSize: %g x %g tiles refused (sizes must be 0 or more and hold at most %u tiles)\n",
		          width, height, MAX_CELLS);
		return 0;
	}
	int32_t columns = (int32_t)width;
	int32_t rows = (int32_t)height;
	// No columns gives an infinite cell width, as 1 / 0 would.
	const float inf = std::numeric_limits<float>::infinity();
	float cellWidth = state.GetFloat(4, columns ? 1.0f / (float)columns : inf);
	float cellHeight = state.GetFloat(5, rows ? 1.0f / (float)rows : inf);
	self->SetCellSize(cellWidth, cellHeight);
	self->SetOffset(state.GetFloat(6, 0.0f), state.GetFloat(7, 0.0f));
	self->SetTileSize(state.GetFloat(8, cellWidth), state.GetFloat(9, cellHeight));
	self->mWidth = columns;
	self->mHeight = rows;
	return 0;
}

/// Lua: deck:setUVQuad(u0: number, v0: number, u1: number, v1: number, u2: number, v2: number, u3: number, v3: number) -> nil
/// Sets the corners' texture coordinates relative to the tile's centre, in tile sizes.
/// Param: u0: the u of corner 1, relative to the tile's centre, in tile sizes
/// Param: v0: the v of corner 1, relative to the tile's centre, in tile sizes
/// Param: u1: the u of corner 2, relative to the tile's centre, in tile sizes
/// Param: v1: the v of corner 2, relative to the tile's centre, in tile sizes
/// Param: u2: the u of corner 3, relative to the tile's centre, in tile sizes
/// Param: v2: the v of corner 3, relative to the tile's centre, in tile sizes
/// Param: u3: the u of corner 4, relative to the tile's centre, in tile sizes
/// Param: v3: the v of corner 4, relative to the tile's centre, in tile sizes
int KOVATileDeck2D::_setUVQuad(lua_State* L) {
	KOVA_LUA_SETUP(KOVATileDeck2D, "UNNNNNNNN")
	ReadQuad(state, 2, self->mQuad.mUV);
	return 0;
}

/// Lua: deck:setUVRect(u0: number, v0: number, u1: number, v1: number) -> nil
/// Sets the texture rectangle relative to the tile, in tile sizes.
/// Param: u0: the u of one corner, relative to the tile, in tile sizes
/// Param: v0: the v of one corner, relative to the tile, in tile sizes
/// Param: u1: the u of the opposite corner, relative to the tile, in tile sizes
/// Param: v1: the v of the opposite corner, relative to the tile, in tile sizes
int KOVATileDeck2D::_setUVRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVATileDeck2D, "UNNNN")
	self->mQuad.SetUVRect(state.GetRect<float>(2));
	return 0;
}

/// Lua: deck:transform(transform: KOVATransformBase) -> nil
/// Applies the transform's current matrix to the tile quad's corners once.
/// Param: transform: the transform whose matrix is baked into the corners
int KOVATileDeck2D::_transform(lua_State* L) {
	KOVA_LUA_SETUP(KOVATileDeck2D, "UU")
	const USMetaAffine3D<float>* mtx = ReadTransform(state, 2);
	if (!mtx) return 0;
	self->mQuad.TransformVerts(*mtx);
	self->SetBoundsDirty();
	return 0;
}

/// Lua: deck:transformUV(transform: KOVATransformBase) -> nil
/// Applies the transform's current matrix to the tile quad's texture coordinates once.
/// Param: transform: the transform whose matrix is baked into the texture coordinates
int KOVATileDeck2D::_transformUV(lua_State* L) {
	KOVA_LUA_SETUP(KOVATileDeck2D, "UU")
	const USMetaAffine3D<float>* mtx = ReadTransform(state, 2);
	if (!mtx) return 0;
	self->mQuad.TransformUVs(*mtx);
	return 0;
}
