// KOVAGfxQuad2D.cpp: the single-quad deck's bounds, its drawing and its Lua methods.
#include <scene/decks/KOVAGfxQuad2D.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/log/KOVALogMgr.h>
#include <core/registry/KOVAShortCuts.h>

#include <cstring>

KOVAGfxQuad2D::KOVAGfxQuad2D() {
	RTTI_BEGIN(KOVAGfxQuad2D)
		RTTI_EXTEND(KOVADeck)
	RTTI_END
	mContentMask = 1;
	// Its items' bounds are the quad's corners, which only its setters change.
	mItemBoundsStamped = true;
	mQuad.SetVerts(USMetaVec2D<float>(-0.5f, 0.5f), USMetaVec2D<float>(0.5f, 0.5f), USMetaVec2D<float>(0.5f, -0.5f),
	               USMetaVec2D<float>(-0.5f, -0.5f));
	mQuad.SetUVs(USMetaVec2D<float>(0.0f, 0.0f), USMetaVec2D<float>(1.0f, 0.0f), USMetaVec2D<float>(1.0f, 1.0f),
	             USMetaVec2D<float>(0.0f, 1.0f));
}

KOVAGfxQuad2D::~KOVAGfxQuad2D() {}

void KOVAGfxQuad2D::SetQuad(const KOVAQuadBrush& quad) {
	mQuad = quad;
	SetBoundsDirty();
}

USBox KOVAGfxQuad2D::ComputeDeckBounds() {
	return ComputeItemBounds(0);
}

USBox KOVAGfxQuad2D::ComputeItemBounds(uint32_t item) {
	// Measured again whenever any corner differs in any bit, whoever changed it.
	const USMetaVec2D<float>* corners = mQuad.mVtx.mV;
	if (!KOVAShortCuts::On() || !mMeasured || std::memcmp(mMeasuredCorners, corners, sizeof(mMeasuredCorners)) != 0) {
		USMetaRect<float> rect = mQuad.GetVtxBounds();
		mMeasuredBounds.Init(rect.mXMin, rect.mYMax, rect.mXMax, rect.mYMin, 0.0f, 0.0f);
		std::memcpy(mMeasuredCorners, corners, sizeof(mMeasuredCorners));
		mMeasured = true;
	}
	return mMeasuredBounds;
}

void KOVAGfxQuad2D::RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff,
                               float xScale, float yScale, float zScale) {
	KOVAQuadBrush::BeginDrawing(device);
	mQuad.DrawOffsetScale(device, xOff, yOff, zOff, xScale, yScale);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAGfxQuad2D : KOVADeck
/// Area: Scene
/// A deck of one textured quad (every item number shows it): a single sprite image. Its corners are in model units around the prop's origin; its UVs pick the part of the texture shown (0-1, v down).
/// Made by: KOVAGfxQuad2D.new()
/// Constants: FILTER_POINT, FILTER_BILERP: the GL_NEAREST and GL_LINEAR values, for texture:setFilter
/// Example:
///     local sprite = KOVAGfxQuad2D.new()
///     local texture = sprite:setTexture("ship.png")
///     texture:setFilter(KOVATexture.GL_LINEAR) -- one filter both ways (texture:setFilter)
///     sprite:setRect(-32, -32, 32, 32)
///     prop:setDeck(sprite)
void KOVAGfxQuad2D::FillClassTable(KOVALuaState& state) {
	KOVADeck::FillClassTable(state);
	state.SetField(-1, "FILTER_POINT", FILTER_POINT);
	state.SetField(-1, "FILTER_BILERP", FILTER_BILERP);
}

void KOVAGfxQuad2D::FillMethodTable(KOVALuaState& state) {
	KOVADeck::FillMethodTable(state);
	luaL_Reg regTable[] = {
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

namespace {

// Four points from eight numbers at idx (0 for non-numbers).
void ReadCorners(KOVALuaState& state, int idx, USMetaVec2D<float>* corners) {
	for (int i = 0; i < 4; ++i) corners[i].Init(state.GetFloat(idx + 2 * i, 0.0f), state.GetFloat(idx + 2 * i + 1, 0.0f));
}

} // namespace

/// Lua: quad:setQuad(x0: number, y0: number, x1: number, y1: number, x2: number, y2: number, x3: number, y3: number) -> nil
/// Sets the four corners of the quad (corner 0 to 3), in model units.
/// Param: x0: the x of corner 0, in model units
/// Param: y0: the y of corner 0, in model units
/// Param: x1: the x of corner 1, in model units
/// Param: y1: the y of corner 1, in model units
/// Param: x2: the x of corner 2, in model units
/// Param: y2: the y of corner 2, in model units
/// Param: x3: the x of corner 3, in model units
/// Param: y3: the y of corner 3, in model units
int KOVAGfxQuad2D::_setQuad(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuad2D, "UNNNNNNNN")
	ReadCorners(state, 2, self->mQuad.mVtx.mV);
	self->SetBoundsDirty();
	return 0;
}

/// Lua: quad:setRect(x0: number, y0: number, x1: number, y1: number) -> nil
/// Sets the quad to a rectangle between two corners, in model units (corners (x0, y1), (x1, y1), (x1, y0), (x0, y0)).
/// Param: x0: the x of one corner, in model units
/// Param: y0: the y of one corner, in model units
/// Param: x1: the x of the opposite corner, in model units
/// Param: y1: the y of the opposite corner, in model units
int KOVAGfxQuad2D::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuad2D, "UNNNN")
	self->mQuad.SetVertexRect(state.GetRect<float>(2));
	self->SetBoundsDirty();
	return 0;
}

/// Lua: quad:setUVQuad(u0: number, v0: number, u1: number, v1: number, u2: number, v2: number, u3: number, v3: number) -> nil
/// Sets the texture coordinates of the four corners (0-1).
/// Param: u0: the u of corner 0, in texture coordinates (0-1)
/// Param: v0: the v of corner 0, in texture coordinates (0-1)
/// Param: u1: the u of corner 1, in texture coordinates (0-1)
/// Param: v1: the v of corner 1, in texture coordinates (0-1)
/// Param: u2: the u of corner 2, in texture coordinates (0-1)
/// Param: v2: the v of corner 2, in texture coordinates (0-1)
/// Param: u3: the u of corner 3, in texture coordinates (0-1)
/// Param: v3: the v of corner 3, in texture coordinates (0-1)
int KOVAGfxQuad2D::_setUVQuad(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuad2D, "UNNNNNNNN")
	ReadCorners(state, 2, self->mQuad.mUV.mV);
	return 0;
}

/// Lua: quad:setUVRect(u0: number, v0: number, u1: number, v1: number) -> nil
/// Sets the texture coordinates to a rectangle, mapped to the corners as setRect does: u0 goes with x0, v0 with y0. v runs down the image (0 is its top row) while y runs up, so (0, 1, 1, 0), the default, shows an image upright on a rectangle whose y0 is below its y1, and (0, 0, 1, 1) shows it upside down (the right way for a frame-buffer texture, whose first row is its bottom).
/// Param: u0: the u of one corner, in texture coordinates (0-1)
/// Param: v0: the v of one corner, in texture coordinates (0-1)
/// Param: u1: the u of the opposite corner, in texture coordinates (0-1)
/// Param: v1: the v of the opposite corner, in texture coordinates (0-1)
int KOVAGfxQuad2D::_setUVRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuad2D, "UNNNN")
	self->mQuad.SetUVRect(state.GetRect<float>(2));
	return 0;
}

/// Lua: quad:transform(transform: KOVATransformBase) -> nil
/// Applies the transform's current matrix to the corners once (baked in; later changes to the transform do nothing).
/// Param: transform: the transform whose matrix is baked into the corners
int KOVAGfxQuad2D::_transform(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuad2D, "UU")
	const USMetaAffine3D<float>* mtx = ReadTransform(state, 2);
	if (!mtx) return 0;
	self->mQuad.TransformVerts(*mtx);
	self->SetBoundsDirty();
	return 0;
}

/// Lua: quad:transformUV(transform: KOVATransformBase) -> nil
/// Applies the transform's current matrix to the texture coordinates once.
/// Param: transform: the transform whose matrix is baked into the texture coordinates
int KOVAGfxQuad2D::_transformUV(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuad2D, "UU")
	const USMetaAffine3D<float>* mtx = ReadTransform(state, 2);
	if (!mtx) return 0;
	self->mQuad.TransformUVs(*mtx);
	return 0;
}
