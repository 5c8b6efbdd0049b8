// KOVAStretchPatch2D.cpp: the stretch patch's layout, its drawing with the world scale taken
// out, and its Lua methods.
#include <scene/decks/KOVAStretchPatch2D.h>
#include <scene/decks/KOVAQuadBrush.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVABinding.h>
#include <cmath>

KOVAStretchPatch2D::KOVAStretchPatch2D() {
	RTTI_BEGIN(KOVAStretchPatch2D)
		RTTI_EXTEND(KOVADeck)
	RTTI_END
	mContentMask = 1;
	mRect.Init(0.0f, 0.0f, 0.0f, 0.0f);
}

KOVAStretchPatch2D::~KOVAStretchPatch2D() {}

void KOVAStretchPatch2D::ReserveRows(uint32_t count) {
	mRows.Init(count);
	mNeedsUpdate = true;
}

void KOVAStretchPatch2D::ReserveColumns(uint32_t count) {
	mCols.Init(count);
	mNeedsUpdate = true;
}

void KOVAStretchPatch2D::ReserveUVRects(uint32_t count) {
	mUVRects.Init(count);
	for (uint32_t i = 0; i < mUVRects.Size(); ++i) mUVRects[i].Init(0.0f, 1.0f, 1.0f, 0.0f);
}

bool KOVAStretchPatch2D::SetRow(uint32_t index, float percent, bool canStretch) {
	if (index >= mRows.Size()) return false;
	mRows[index].mPercent = percent;
	mRows[index].mCanStretch = canStretch;
	mNeedsUpdate = true;
	return true;
}

bool KOVAStretchPatch2D::SetColumn(uint32_t index, float percent, bool canStretch) {
	if (index >= mCols.Size()) return false;
	mCols[index].mPercent = percent;
	mCols[index].mCanStretch = canStretch;
	mNeedsUpdate = true;
	return true;
}

void KOVAStretchPatch2D::SetRect(const USMetaRect<float>& rect) {
	mRect = rect;
	SetBoundsDirty();
}

bool KOVAStretchPatch2D::SetUVRect(uint32_t index, const USMetaRect<float>& rect) {
	if (index >= mUVRects.Size()) return false;
	mUVRects[index] = rect;
	return true;
}

void KOVAStretchPatch2D::UpdateParams() {
	mXFix = mXFlex = mYFix = mYFlex = 0.0f;
	for (uint32_t i = 0; i < mCols.Size(); ++i) (mCols[i].mCanStretch ? mXFlex : mXFix) += mCols[i].mPercent;
	for (uint32_t i = 0; i < mRows.Size(); ++i) (mRows[i].mCanStretch ? mYFlex : mYFix) += mRows[i].mPercent;
	mNeedsUpdate = false;
}

void KOVAStretchPatch2D::AxisFactors(float length, float scale, float fixedSum, float stretchSum,
                                     float& fixedFactor, float& stretchFactor) {
	float scaled = length * scale;
	// Nothing to stretch, or no length to keep: every span scales alike.
	if (scaled > length && stretchSum != 0.0f && length != 0.0f) {
		fixedFactor = 1.0f;
		stretchFactor = (scaled - length * fixedSum) / (length * stretchSum);
	} else {
		fixedFactor = stretchFactor = scale;
	}
}

void KOVAStretchPatch2D::DrawStretched(KOVAGfxDevice& device, uint32_t item, float xScale, float yScale) {
	if (!mRows.Size() || !mCols.Size()) return;
	USMetaRect<float> uv;
	if (mUVRects.Size()) {
		uv = mUVRects[(item - 1u) % mUVRects.Size()];
	} else {
		uv.Init(0.0f, 1.0f, 1.0f, 0.0f);
	}
	float width = std::fabs(mRect.mXMax - mRect.mXMin);
	float height = std::fabs(mRect.mYMax - mRect.mYMin);
	float xFixed, xStretch, yFixed, yStretch;
	AxisFactors(width, xScale, mXFix, mXFlex, xFixed, xStretch);
	AxisFactors(height, yScale, mYFix, mYFlex, yFixed, yStretch);

	KOVAQuadBrush brush;
	float y = mRect.mYMin * yScale;
	float v = uv.mYMin;
	for (uint32_t row = 0; row < mRows.Size(); ++row) {
		const KOVAStretchPatchSpan& rowSpan = mRows[row];
		float rowHeight = height * rowSpan.mPercent * (rowSpan.mCanStretch ? yStretch : yFixed);
		float vSpan = (uv.mYMax - uv.mYMin) * rowSpan.mPercent;
		float x = mRect.mXMin * xScale;
		float u = uv.mXMin;
		for (uint32_t col = 0; col < mCols.Size(); ++col) {
			const KOVAStretchPatchSpan& colSpan = mCols[col];
			float colWidth = width * colSpan.mPercent * (colSpan.mCanStretch ? xStretch : xFixed);
			float uSpan = (uv.mXMax - uv.mXMin) * colSpan.mPercent;
			USMetaRect<float> cell, cellUV;
			cell.Init(x, y, x + colWidth, y + rowHeight);
			cellUV.Init(u, v, u + uSpan, v + vSpan);
			brush.SetVertexRect(cell);
			brush.SetUVRect(cellUV);
			brush.EmitQuad(device);
			x += colWidth;
			u += uSpan;
		}
		y += rowHeight;
		v += vSpan;
	}
}

USBox KOVAStretchPatch2D::ComputeDeckBounds() { return ComputeItemBounds(0); }

USBox KOVAStretchPatch2D::ComputeItemBounds(uint32_t item) { return RectBox(mRect); }

void KOVAStretchPatch2D::RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff,
                                    float xScale, float yScale, float zScale) {
	KOVAQuadBrush::BeginDrawing(device);

	// The world matrix's scale goes into the layout: each basis vector made unit length
	// (one of no length is left as it is).
	USMetaMatrix4x4<float> world = device.GetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM);
	USMetaMatrix4x4<float> unscaled = world;
	float scales[3];
	for (int axis = 0; axis < 3; ++axis) {
		float* basis = &unscaled.m[axis * 4];
		float length = std::sqrt(basis[0] * basis[0] + basis[1] * basis[1] + basis[2] * basis[2]);
		scales[axis] = length;
		if (length > 0.0f) {
			for (int i = 0; i < 3; ++i) basis[i] /= length;
		}
	}
	device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, unscaled);
	if (mNeedsUpdate) UpdateParams();
	DrawStretched(device, item, scales[0], scales[1]);
	device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, world);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAStretchPatch2D : KOVADeck
/// Area: Scene
/// A nine-patch style deck: the rectangle is split into rows and columns, some fixed, some stretching, so scaling the prop stretches only the stretching ones (frames, buttons, dialog boxes); a larger setRect grows the fixed ones too (see setRect). Item n draws with UV rectangle n.
/// Made by: KOVAStretchPatch2D.new()
/// Example:
///     local patch = KOVAStretchPatch2D.new()
///     patch:setTexture("frame.png")
///     patch:reserveRows(3)
///     patch:setRow(1, 0.25, false)
///     patch:setRow(2, 0.5, true)
///     patch:setRow(3, 0.25, false)
///     patch:reserveColumns(3)
///     patch:setColumn(1, 0.25, false)
///     patch:setColumn(2, 0.5, true)
///     patch:setColumn(3, 0.25, false)
///     patch:reserveUVRects(1)
///     patch:setUVRect(1, 0, 1, 1, 0)
///     patch:setRect(-32, -32, 32, 32)
void KOVAStretchPatch2D::FillMethodTable(KOVALuaState& state) {
	KOVADeck::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserveColumns", _reserveColumns},
		{"reserveRows", _reserveRows},
		{"reserveUVRects", _reserveUVRects},
		{"setColumn", _setColumn},
		{"setRect", _setRect},
		{"setRow", _setRow},
		{"setUVRect", _setUVRect},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: patch:reserveColumns(count: integer) -> nil
/// Makes count columns (from the left), each of size 0 and fixed. A bad count logs a line and changes nothing.
/// Param: count: the number of columns, 0 to 16,777,216
int KOVAStretchPatch2D::_reserveColumns(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStretchPatch2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveColumns", count)) self->ReserveColumns(count);
	return 0;
}

/// Lua: patch:reserveRows(count: integer) -> nil
/// Makes count rows (from the bottom up), each of size 0 and fixed. A bad count logs a line and changes nothing.
/// Param: count: the number of rows, 0 to 16,777,216
int KOVAStretchPatch2D::_reserveRows(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStretchPatch2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveRows", count)) self->ReserveRows(count);
	return 0;
}

/// Lua: patch:reserveUVRects(count: integer) -> nil
/// Makes count texture rectangles (items 1 to count), each u 0 to 1, v 1 to 0. A bad count logs a line and changes nothing.
/// Param: count: the number of texture rectangles, 0 to 16,777,216
int KOVAStretchPatch2D::_reserveUVRects(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStretchPatch2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveUVRects", count)) self->ReserveUVRects(count);
	return 0;
}

/// Lua: patch:setColumn(index: integer, size: number, canStretch: boolean) -> nil
/// Sets column index (from 1): its share of the width and whether it stretches. An index outside logs the index-out-of-range message.
/// Param: index: the column to set, from 1 at the left
/// Param: size: the column's share of the width
/// Param: canStretch: true when the column stretches with the patch
int KOVAStretchPatch2D::_setColumn(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStretchPatch2D, "UNNB")
	uint32_t index = state.GetUInt(2, 1) - 1u;
	if (!KOVAMessageCatalog::IndexInRangeOrReport(index, self->mCols.Size(), L)) return 0;
	self->SetColumn(index, state.GetFloat(3, 0.0f), state.GetBool(4, false));
	return 0;
}

/// Lua: patch:setRect(x0: number, y0: number, x1: number, y1: number) -> nil
/// Sets the patch's outline at scale 1, in model units. Rows and columns are shares of this
/// rectangle, fixed ones too, so a larger rectangle makes the rim larger: a row of 0.25 is 4
/// pixels of a 16-pixel rectangle and 25 of a 100-pixel one. To resize a panel and keep its
/// rim, leave the rectangle at the size the shares were made for (the image's, such as 16 × 16)
/// and scale the prop: prop:setScale(300 / 16, 100 / 16) stretches only the stretching rows and
/// columns.
/// Param: x0: the x of one corner, in model units
/// Param: y0: the y of one corner, in model units
/// Param: x1: the x of the opposite corner, in model units
/// Param: y1: the y of the opposite corner, in model units
int KOVAStretchPatch2D::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStretchPatch2D, "UNNNN")
	self->SetRect(state.GetRect<float>(2));
	return 0;
}

/// Lua: patch:setRow(index: integer, size: number, canStretch: boolean) -> nil
/// Sets row index (from 1, bottom up): its share of the height and whether it stretches. An index outside logs the index-out-of-range message.
/// Param: index: the row to set, from 1 at the bottom
/// Param: size: the row's share of the height
/// Param: canStretch: true when the row stretches with the patch
int KOVAStretchPatch2D::_setRow(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStretchPatch2D, "UNNB")
	uint32_t index = state.GetUInt(2, 1) - 1u;
	if (!KOVAMessageCatalog::IndexInRangeOrReport(index, self->mRows.Size(), L)) return 0;
	self->SetRow(index, state.GetFloat(3, 0.0f), state.GetBool(4, false));
	return 0;
}

/// Lua: patch:setUVRect(index: integer, u0: number, v0: number, u1: number, v1: number) -> nil
/// Sets texture rectangle index (from 1). An index outside logs the index-out-of-range message.
/// Param: index: the texture rectangle to set, from 1
/// Param: u0: the u of one corner, in texture coordinates (0-1)
/// Param: v0: the v of one corner, in texture coordinates (0-1)
/// Param: u1: the u of the opposite corner, in texture coordinates (0-1)
/// Param: v1: the v of the opposite corner, in texture coordinates (0-1)
int KOVAStretchPatch2D::_setUVRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStretchPatch2D, "UNNNNN")
	uint32_t index = state.GetUInt(2, 1) - 1u;
	if (!KOVAMessageCatalog::IndexInRangeOrReport(index, self->mUVRects.Size(), L)) return 0;
	self->SetUVRect(index, state.GetRect<float>(3));
	return 0;
}

