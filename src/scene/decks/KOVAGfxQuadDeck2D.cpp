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

void KOVAGfxQuadDeck2D::RenderItem(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
                                   float zScale) {
	KOVAGfxDevice* device = KOVAQuadBrush::BeginDrawing();
	if (!device) return;
	if (const KOVAQuadBrush* brush = BrushOf(item)) brush->DrawOffsetScale(*device, xOff, yOff, zOff, xScale, yScale);
}

//================================================================//
// --- Lua binding ---
//================================================================//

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

/// Lua: deck:reserve([count = 0]) -> nil   (count default quads)
int KOVAGfxQuadDeck2D::_reserve(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserve", count)) self->Reserve(count);
	return 0;
}

/// Lua: deck:setQuad([index = 1], x0, y0, x1, y1, x2, y2, x3, y3) -> nil
int KOVAGfxQuadDeck2D::_setQuad(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UNNNNNNNNN")
	if (KOVAQuadBrush* brush = EntryAt(state, 2, self->mBrushes)) {
		ReadQuad(state, 3, brush->mVtx);
		self->SetBoundsDirty();
	}
	return 0;
}

/// Lua: deck:setRect([index = 1], x0, y0, x1, y1) -> nil   (corners (x0, y1), (x1, y1), (x1, y0), (x0, y0))
int KOVAGfxQuadDeck2D::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UNNNNN")
	if (KOVAQuadBrush* brush = EntryAt(state, 2, self->mBrushes)) {
		brush->SetVertexRect(state.GetRect<float>(3));
		self->SetBoundsDirty();
	}
	return 0;
}

/// Lua: deck:setUVQuad([index = 1], u0, v0, u1, v1, u2, v2, u3, v3) -> nil
int KOVAGfxQuadDeck2D::_setUVQuad(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UNNNNNNNNN")
	if (KOVAQuadBrush* brush = EntryAt(state, 2, self->mBrushes)) ReadQuad(state, 3, brush->mUV);
	return 0;
}

/// Lua: deck:setUVRect([index = 1], u0, v0, u1, v1) -> nil   (the mapping of setRect)
int KOVAGfxQuadDeck2D::_setUVRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UNNNNN")
	if (KOVAQuadBrush* brush = EntryAt(state, 2, self->mBrushes)) brush->SetUVRect(state.GetRect<float>(3));
	return 0;
}

/// Lua: deck:transform(transform) -> nil   (bakes its local-to-world matrix into every brush's corners)
int KOVAGfxQuadDeck2D::_transform(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UU")
	auto bake = [](KOVAQuadBrush& brush, const USMetaAffine3D<float>& mtx) { brush.TransformVerts(mtx); };
	if (TransformEach(state, 2, self->mBrushes, bake)) self->SetBoundsDirty();
	return 0;
}

/// Lua: deck:transformUV(transform) -> nil   (as transform, for every brush's UV corners)
int KOVAGfxQuadDeck2D::_transformUV(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadDeck2D, "UU")
	auto bake = [](KOVAQuadBrush& brush, const USMetaAffine3D<float>& mtx) { brush.TransformUVs(mtx); };
	TransformEach(state, 2, self->mBrushes, bake);
	return 0;
}
