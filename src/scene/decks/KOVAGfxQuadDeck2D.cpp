// KOVAGfxQuadDeck2D.cpp: the sprite sheet's brushes, bounds, drawing and Lua methods.
#include <scene/decks/KOVAGfxQuadDeck2D.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVABinding.h>

KOVAGfxQuadDeck2D::KOVAGfxQuadDeck2D() {
	RTTI_BEGIN(KOVAGfxQuadDeck2D)
		RTTI_EXTEND(KOVADeck)
	RTTI_END
	mContentMask = 1;
}

KOVAGfxQuadDeck2D::~KOVAGfxQuadDeck2D() {}

void KOVAGfxQuadDeck2D::Reserve(uint32_t count) {
	mBrushes.Init(count);
	USMetaRect<float> corners, uvs;
	corners.Init(-0.5f, -0.5f, 0.5f, 0.5f);
	uvs.Init(0.0f, 1.0f, 1.0f, 0.0f);
	for (uint32_t i = 0; i < mBrushes.Size(); ++i) {
		mBrushes[i].SetVertexRect(corners);
		mBrushes[i].SetUVRect(uvs);
	}
	SetBoundsDirty();
}

const KOVAQuadBrush* KOVAGfxQuadDeck2D::BrushOf(uint32_t item) const {
	if (!mBrushes.Size()) return nullptr;
	return &mBrushes[(item - 1u) % mBrushes.Size()];
}

USBox KOVAGfxQuadDeck2D::ComputeDeckBounds() {
	USMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, 0.0f, 0.0f);
	for (uint32_t i = 0; i < mBrushes.Size(); ++i) rect.Grow(mBrushes[i].GetVtxBounds());
	return RectBox(rect);
}

USBox KOVAGfxQuadDeck2D::ComputeItemBounds(uint32_t item) {
	const KOVAQuadBrush* brush = BrushOf(item);
	return brush ? RectBox(brush->GetVtxBounds()) : ZeroBox();
}

void KOVAGfxQuadDeck2D::RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff,
                                   float xScale, float yScale, float zScale) {
	KOVAQuadBrush::BeginDrawing(device);
	if (const KOVAQuadBrush* brush = BrushOf(item)) brush->DrawOffsetScale(device, xOff, yOff, zOff, xScale, yScale);
}

bool KOVAGfxQuadDeck2D::GetSpriteQuad(uint32_t item, const USMetaVec2D<float>*& corners, const USMetaVec2D<float>*& uvs) {
	const KOVAQuadBrush* brush = BrushOf(item);
	if (!brush) return false;
	corners = brush->mVtx.mV;
	uvs = brush->mUV.mV;
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAGfxQuadDeck2D : KOVADeck
/// Area: Scene
/// A deck of numbered textured quads from one texture, each with its own corners and texture coordinates: a sprite sheet whose frames are not on a grid.
/// Made by: KOVAGfxQuadDeck2D.new()
/// Example:
///     local sheet = KOVAGfxQuadDeck2D.new()
///     sheet:setTexture("sheet.png")
///     sheet:reserve(2)
///     sheet:setRect(1, -16, -16, 16, 16)
///     sheet:setUVRect(1, 0, 1, 0.5, 0)
///     sheet:setRect(2, -16, -16, 16, 16)
///     sheet:setUVRect(2, 0.5, 1, 1, 0)
void KOVAGfxQuadDeck2D::FillMethodTable(KOVALuaState& state) {
	KOVADeck::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserve", _reserve},
		{"setQuad", _setQuad},
		{"setRect", _setRect},
		{"setUVQuad", _setUVQuad},
		{"setUVRect", _setUVRect},
		{"transform", _transform},
		{"transformUV", _transformUV},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: deck:reserve(count: integer) -> nil
/// Makes count quads (items 1 to count), each a default one. A negative, non-finite or too large count logs a line and changes nothing.
/// Param: count: the number of quads, 0 to 16,777,216
int KOVAGfxQuadDeck2D::_reserve(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserve", count)) self->Reserve(count);
	return 0;
}

/// Lua: deck:setQuad(index: integer, x0: number, y0: number, x1: number, y1: number, x2: number, y2: number, x3: number, y3: number) -> nil
/// Sets the four corners of quad index (from 1), in model units. An index outside the quads logs the index-out-of-range message.
/// Param: index: the quad to set, from 1
/// Param: x0: the x of corner 1, in model units
/// Param: y0: the y of corner 1, in model units
/// Param: x1: the x of corner 2, in model units
/// Param: y1: the y of corner 2, in model units
/// Param: x2: the x of corner 3, in model units
/// Param: y2: the y of corner 3, in model units
/// Param: x3: the x of corner 4, in model units
/// Param: y3: the y of corner 4, in model units
int KOVAGfxQuadDeck2D::_setQuad(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UNNNNNNNNN")
	if (KOVAQuadBrush* brush = EntryAt(state, 2, self->mBrushes)) {
		ReadQuad(state, 3, brush->mVtx);
		self->SetBoundsDirty();
	}
	return 0;
}

/// Lua: deck:setRect(index: integer, x0: number, y0: number, x1: number, y1: number) -> nil
/// Sets quad index (from 1) to a rectangle between two corners, in model units. An index outside the quads logs the index-out-of-range message.
/// Param: index: the quad to set, from 1
/// Param: x0: the x of one corner, in model units
/// Param: y0: the y of one corner, in model units
/// Param: x1: the x of the opposite corner, in model units
/// Param: y1: the y of the opposite corner, in model units
int KOVAGfxQuadDeck2D::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UNNNNN")
	if (KOVAQuadBrush* brush = EntryAt(state, 2, self->mBrushes)) {
		brush->SetVertexRect(state.GetRect<float>(3));
		self->SetBoundsDirty();
	}
	return 0;
}

/// Lua: deck:setUVQuad(index: integer, u0: number, v0: number, u1: number, v1: number, u2: number, v2: number, u3: number, v3: number) -> nil
/// Sets the texture coordinates of the four corners of quad index (from 1).
/// Param: index: the quad to set, from 1
/// Param: u0: the u of corner 1, in texture coordinates (0-1)
/// Param: v0: the v of corner 1, in texture coordinates (0-1)
/// Param: u1: the u of corner 2, in texture coordinates (0-1)
/// Param: v1: the v of corner 2, in texture coordinates (0-1)
/// Param: u2: the u of corner 3, in texture coordinates (0-1)
/// Param: v2: the v of corner 3, in texture coordinates (0-1)
/// Param: u3: the u of corner 4, in texture coordinates (0-1)
/// Param: v3: the v of corner 4, in texture coordinates (0-1)
int KOVAGfxQuadDeck2D::_setUVQuad(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UNNNNNNNNN")
	if (KOVAQuadBrush* brush = EntryAt(state, 2, self->mBrushes)) ReadQuad(state, 3, brush->mUV);
	return 0;
}

/// Lua: deck:setUVRect(index: integer, u0: number, v0: number, u1: number, v1: number) -> nil
/// Sets the texture coordinates of quad index (from 1) to a rectangle (0-1), mapped as setRect maps corners: u0 goes with x0, v0 with y0. v runs down the image while y runs up, so (0, 1, 1, 0) shows the image upright on a rectangle whose y0 is below its y1, and (0, 0, 1, 1) upside down.
/// Param: index: the quad to set, from 1
/// Param: u0: the u of one corner, in texture coordinates (0-1)
/// Param: v0: the v of one corner, in texture coordinates (0-1)
/// Param: u1: the u of the opposite corner, in texture coordinates (0-1)
/// Param: v1: the v of the opposite corner, in texture coordinates (0-1)
int KOVAGfxQuadDeck2D::_setUVRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UNNNNN")
	if (KOVAQuadBrush* brush = EntryAt(state, 2, self->mBrushes)) brush->SetUVRect(state.GetRect<float>(3));
	return 0;
}

/// Lua: deck:transform(transform: KOVATransformBase) -> nil
/// Applies the transform's current matrix to every quad's corners once.
/// Param: transform: the transform whose matrix is baked into the corners
int KOVAGfxQuadDeck2D::_transform(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UU")
	auto bake = [](KOVAQuadBrush& brush, const USMetaAffine3D<float>& mtx) { brush.TransformVerts(mtx); };
	if (TransformEach(state, 2, self->mBrushes, bake)) self->SetBoundsDirty();
	return 0;
}

/// Lua: deck:transformUV(transform: KOVATransformBase) -> nil
/// Applies the transform's current matrix to every quad's texture coordinates once.
/// Param: transform: the transform whose matrix is baked into the texture coordinates
int KOVAGfxQuadDeck2D::_transformUV(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UU")
	auto bake = [](KOVAQuadBrush& brush, const USMetaAffine3D<float>& mtx) { brush.TransformUVs(mtx); };
	TransformEach(state, 2, self->mBrushes, bake);
	return 0;
}
