// KOVAGridSpace.cpp: grid set-up for the four shapes, conversions between points, cells and
// addresses, covered cell ranges, the serialised fields and the Lua methods.
#include <scene/grids/KOVAGridSpace.h>
#include <core/log/KOVALogMgr.h>
#include <algorithm>
#include <cmath>

namespace {

// Saturating conversions: coordinates come from arbitrary floats and script numbers, and
// an out-of-range conversion would be undefined (NaN gives 0).
int32_t Saturate(int64_t v) {
	if (v > INT32_MAX) return INT32_MAX;
	if (v < INT32_MIN) return INT32_MIN;
	return (int32_t)v;
}

int64_t FloorToInt(double v) {
	if (!(v == v)) return 0;
	if (v >= 2147483647.0) return INT32_MAX;
	if (v <= -2147483648.0) return INT32_MIN;
	return (int64_t)std::floor(v);
}

// v mod size made non-negative (size > 0).
int32_t WrapInto(int32_t v, int32_t size) {
	int32_t r = v % size;
	return r < 0 ? r + size : r;
}

int32_t ClampInto(int32_t v, int32_t size) {
	if (v > size - 1) v = size - 1;
	return v < 0 ? 0 : v;
}

} // namespace

KOVAGridSpace::KOVAGridSpace() {
	RTTI_BEGIN(KOVAGridSpace)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAGridSpace::~KOVAGridSpace() {}

//----------------------------------------------------------------//
// Set-up

bool KOVAGridSpace::IsAcceptableSize(double width, double height) {
	if (!(width >= 0.0 && height >= 0.0)) return false;  // NaN fails too
	if (width > (double)MAX_CELLS || height > (double)MAX_CELLS) return false;
	return (uint64_t)width * (uint64_t)height <= MAX_CELLS;
}

bool KOVAGridSpace::SetSize(int32_t width, int32_t height) {
	if (!IsAcceptableSize(width, height)) return false;
	mWidth = width;
	mHeight = height;
	NotifyResize();
	NotifyGeometry();
	return true;
}

bool KOVAGridSpace::InitRectGrid(int32_t width, int32_t height, float w, float h, float gx, float gy) {
	if (!IsAcceptableSize(width, height)) return false;
	mShape = RECT_SHAPE;
	SetCellSize(w, h);
	SetOffset(gx * 0.5f, gy * 0.5f);
	SetTileSize(w - gx, h - gy);
	return SetSize(width, height);
}

bool KOVAGridSpace::InitObliqueGrid(int32_t width, int32_t height, float w, float h, float gx, float gy) {
	if (!IsAcceptableSize(width, height)) return false;
	mShape = OBLIQUE_SHAPE;
	SetCellSize(w, h);
	SetOffset(gx * 0.5f, gy * 0.5f);
	SetTileSize(w * 2.0f - gx, h - gy);
	return SetSize(width, height);
}

bool KOVAGridSpace::InitDiamondGrid(int32_t width, int32_t height, float w, float h, float gx, float gy) {
	if (!IsAcceptableSize(width, height)) return false;
	mShape = DIAMOND_SHAPE;
	SetCellSize(w, h * 0.5f);
	SetOffset(gx * 0.5f, gy * 0.5f - h * 0.25f);
	SetTileSize(w - gx, h - gy);
	return SetSize(width, height);
}

bool KOVAGridSpace::InitHexGrid(int32_t width, int32_t height, float radius, float gx, float gy) {
	if (!IsAcceptableSize(width, height)) return false;
	mShape = HEX_SHAPE;
	// radius * sqrt(3), with 2 sqrt(3) taken as its single-precision value.
	float rootThree = radius * 0.5f * 3.4641016f;
	SetCellSize(radius * 3.0f, rootThree * 0.5f);
	SetOffset(radius * 0.5f + gx * 0.5f, gy * 0.5f - rootThree * 0.25f);
	SetTileSize(radius * 2.0f - gx, rootThree - gy);
	return SetSize(width, height);
}

//----------------------------------------------------------------//
// Cells and addresses

uint32_t KOVAGridSpace::AddressOf(const KOVACellCoord& cell) const {
	if (mWidth <= 0 || mHeight <= 0) return 0;
	return (uint32_t)WrapInto(cell.mX, mWidth) + (uint32_t)mWidth * (uint32_t)WrapInto(cell.mY, mHeight);
}

KOVACellCoord KOVAGridSpace::CoordFromAddress(uint32_t address) const {
	if (mWidth <= 0) return KOVACellCoord(0, 0);
	int32_t column = (int32_t)(address % (uint32_t)mWidth);
	int32_t row = mHeight > 0 ? (int32_t)((address / (uint32_t)mWidth) % (uint32_t)mHeight) : 0;
	return KOVACellCoord(column, row);
}

KOVACellCoord KOVAGridSpace::WrapCoord(int32_t column, int32_t row) const {
	return KOVACellCoord(mWidth > 0 ? WrapInto(column, mWidth) : column, mHeight > 0 ? WrapInto(row, mHeight) : row);
}

bool KOVAGridSpace::IsValidCoord(const KOVACellCoord& cell) const {
	return cell.mX >= 0 && cell.mX < mWidth && cell.mY >= 0 && cell.mY < mHeight;
}

//----------------------------------------------------------------//
// Geometry

float KOVAGridSpace::RowShift(int32_t row) const {
	return (IsStaggered() && (row & 1)) ? mCellWidth * 0.5f : 0.0f;
}

USMetaVec2D<float> KOVAGridSpace::RectPoint(float x, float y, float w, float h, uint32_t position) {
	switch (position) {
		case TILE_LEFT_TOP: return USMetaVec2D<float>(x, y);
		case TILE_RIGHT_TOP: return USMetaVec2D<float>(x + w, y);
		case TILE_LEFT_BOTTOM: return USMetaVec2D<float>(x, y + h);
		case TILE_RIGHT_BOTTOM: return USMetaVec2D<float>(x + w, y + h);
		case TILE_LEFT_CENTER: return USMetaVec2D<float>(x, y + h * 0.5f);
		case TILE_RIGHT_CENTER: return USMetaVec2D<float>(x + w, y + h * 0.5f);
		case TILE_TOP_CENTER: return USMetaVec2D<float>(x + w * 0.5f, y);
		case TILE_BOTTOM_CENTER: return USMetaVec2D<float>(x + w * 0.5f, y + h);
		default: return USMetaVec2D<float>(x + w * 0.5f, y + h * 0.5f);
	}
}

USMetaVec2D<float> KOVAGridSpace::TilePoint(const KOVACellCoord& cell, uint32_t position) const {
	USMetaRect<float> rect = TileRect(cell);
	return RectPoint(rect.mXMin, rect.mYMin, mTileWidth, mTileHeight, position);
}

USMetaRect<float> KOVAGridSpace::TileRect(const KOVACellCoord& cell) const {
	float x = mXOff + (float)cell.mX * mCellWidth + RowShift(cell.mY);
	float y = mYOff + (float)cell.mY * mCellHeight;
	USMetaRect<float> rect;
	rect.Init(x, y, x + mTileWidth, y + mTileHeight);
	return rect;
}

USMetaVec2D<float> KOVAGridSpace::CellPoint(const KOVACellCoord& cell, uint32_t position) const {
	float x = (float)cell.mX * mCellWidth + RowShift(cell.mY);
	float y = (float)cell.mY * mCellHeight - mCellHeight * 0.5f;
	return RectPoint(x, y, mCellWidth, mCellHeight * 2.0f, position);
}

USMetaRect<float> KOVAGridSpace::CellRect(const KOVACellCoord& cell) const {
	float x = (float)cell.mX * mCellWidth + RowShift(cell.mY);
	float y = (float)cell.mY * mCellHeight;
	USMetaRect<float> rect;
	rect.Init(x, y, x + mCellWidth, y + mCellHeight);
	return rect;
}

USMetaRect<float> KOVAGridSpace::RangeBounds(const KOVACellCoord& first, const KOVACellCoord& last) const {
	USMetaRect<float> rect = CellRect(first);
	rect.Grow(CellRect(last));
	if (IsStaggered()) {
		rect.mXMax += mCellWidth * 0.5f;
		rect.mYMin -= mCellHeight * 0.5f;
		rect.mYMax += mCellHeight * 0.5f;
	}
	return rect;
}

USMetaRect<float> KOVAGridSpace::GridFrame() const {
	USMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, (float)mWidth * mCellWidth, (float)mHeight * mCellHeight);
	if (IsStaggered()) {
		rect.mXMax += mCellWidth * 0.5f;
		rect.mYMin -= mCellHeight * 0.5f;
		rect.mYMax += mCellHeight * 0.5f;
	}
	return rect;
}

KOVACellCoord KOVAGridSpace::LocToCoord(float x, float y) const {
	switch (mShape) {
		case RECT_SHAPE:
			return KOVACellCoord(Saturate(FloorToInt(x / mCellWidth)), Saturate(FloorToInt(y / mCellHeight)));
		case OBLIQUE_SHAPE: {
			float u = x / mCellWidth;
			float b = y / mCellHeight;
			int64_t column = FloorToInt(u);
			int64_t row = FloorToInt(b);
			if ((b - (float)row) > (u - (float)column)) --column;
			return KOVACellCoord(Saturate(column), Saturate(row));
		}
		case DIAMOND_SHAPE: return StaggeredLocToCoord(x, y, 0.0f, 4.0f);
		case HEX_SHAPE: return StaggeredLocToCoord(x, y, 2.0f, 10.0f);
		default: return KOVACellCoord(0, 0);
	}
}

KOVACellCoord KOVAGridSpace::StaggeredLocToCoord(float x, float y, float c, float d) const {
	float b = y / mCellHeight;
	int64_t row = FloorToInt(b);
	bool odd = (row & 1) != 0;
	float u = x / mCellWidth;
	if (odd) u -= 0.5f;
	int64_t column = FloorToInt(u);

	float o = (c + d) * (u - (float)column);  // across the cell, 0 .. c + d
	float r = 2.0f * (b - (float)row) - 1.0f;  // -1 at the bottom of the row band, 1 at its top

	if (o < c + 1.0f) {
		// Left corner: the neighbours below or above, which lie to the left on even rows.
		if (r < 0.0f && r < c - o) {
			--row;
			if (!odd) --column;
		} else if (r >= 0.0f && r > o - c) {
			++row;
			if (!odd) --column;
		}
	} else if (o > d - 1.0f) {
		// Right corner: the neighbours below or above, which lie to the right on odd rows.
		if (r < 0.0f && r < o - d) {
			--row;
			if (odd) ++column;
		} else if (r >= 0.0f && r > d - o) {
			++row;
			if (odd) ++column;
		}
	}
	return KOVACellCoord(Saturate(column), Saturate(row));
}

void KOVAGridSpace::CellRange(const USMetaRect<float>& rect, const USMetaRect<float>& pad, KOVACellCoord& first,
                              KOVACellCoord& last) const {
	float xMin = std::min(rect.mXMin, rect.mXMax);
	float xMax = std::max(rect.mXMin, rect.mXMax);
	float yMin = std::min(rect.mYMin, rect.mYMax);
	float yMax = std::max(rect.mYMin, rect.mYMax);
	float padXMin = std::min(pad.mXMin, pad.mXMax);
	float padXMax = std::max(pad.mXMin, pad.mXMax);
	float padYMin = std::min(pad.mYMin, pad.mYMax);
	float padYMax = std::max(pad.mYMin, pad.mYMax);

	// An item spanning -0.5 .. 0.5 tile units needs no padding.
	int64_t c0 = FloorToInt(xMin / mCellWidth - (2.0f * padXMax - 1.0f));
	int64_t r0 = FloorToInt(yMin / mCellHeight - (2.0f * padYMax - 1.0f));
	int64_t c1 = FloorToInt(xMax / mCellWidth - 2.0f * padXMin - 1.0f);
	int64_t r1 = FloorToInt(yMax / mCellHeight - 2.0f * padYMin - 1.0f);

	if (IsStaggered()) {
		--c0;
		--r0;
		++r1;
	} else if (mShape == OBLIQUE_SHAPE) {
		--c0;
	}

	first = KOVACellCoord(Saturate(c0), Saturate(r0));
	last = KOVACellCoord(Saturate(c1), Saturate(r1));
	if (!(mRepeat & REPEAT_X)) {
		first.mX = ClampInto(first.mX, mWidth);
		last.mX = ClampInto(last.mX, mWidth);
	}
	if (!(mRepeat & REPEAT_Y)) {
		first.mY = ClampInto(first.mY, mHeight);
		last.mY = ClampInto(last.mY, mHeight);
	}
}

//----------------------------------------------------------------//
// Serialisation

bool KOVAGridSpace::LoadGridSpaceFields(KOVALuaState& state, const char* className) {
	if (!lua_istable(state, -1)) return false;
	struct FloatField {
		const char* mName;
		float mValue;
	};
	FloatField floats[] = {
		{"mXOff", mXOff}, {"mYOff", mYOff}, {"mCellWidth", mCellWidth},
		{"mCellHeight", mCellHeight}, {"mTileWidth", mTileWidth}, {"mTileHeight", mTileHeight},
	};
	for (FloatField& f : floats) {
		lua_getfield(state, -1, f.mName);
		f.mValue = state.GetFloat(-1, f.mValue);
		lua_pop(state, 1);
	}
	lua_getfield(state, -1, "mWidth");
	double width = state.GetDouble(-1, mWidth);
	lua_getfield(state, -2, "mHeight");
	double height = state.GetDouble(-1, mHeight);
	lua_getfield(state, -3, "mShape");
	uint32_t shape = state.GetUInt(-1, mShape);
	lua_getfield(state, -4, "mRepeat");
	uint32_t repeat = state.GetUInt(-1, mRepeat);
	lua_pop(state, 4);

	// Checked before anything changes or is allocated.
	if (!IsAcceptableSize(width, height)) {
		LogPrintf("%s: saved grid refused: %g x %g cells (sizes must be 0 or more and hold at most %u cells)\n",
		          className, width, height, MAX_CELLS);
		return false;
	}
	mXOff = floats[0].mValue;
	mYOff = floats[1].mValue;
	mCellWidth = floats[2].mValue;
	mCellHeight = floats[3].mValue;
	mTileWidth = floats[4].mValue;
	mTileHeight = floats[5].mValue;
	mWidth = (int32_t)width;
	mHeight = (int32_t)height;
	mShape = shape;
	mRepeat = repeat;
	NotifyGeometry();
	return true;
}

void KOVAGridSpace::LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) {
	LoadGridSpaceFields(state, GetClassName());
}

void KOVAGridSpace::SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) {
	state.SetField(-1, "mXOff", mXOff);
	state.SetField(-1, "mYOff", mYOff);
	state.SetField(-1, "mCellWidth", mCellWidth);
	state.SetField(-1, "mCellHeight", mCellHeight);
	state.SetField(-1, "mTileWidth", mTileWidth);
	state.SetField(-1, "mTileHeight", mTileHeight);
	state.SetField(-1, "mWidth", mWidth);
	state.SetField(-1, "mHeight", mHeight);
	state.SetField(-1, "mShape", mShape);
	state.SetField(-1, "mRepeat", mRepeat);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAGridSpace
/// Area: Scene
/// The geometry of a grid of cells (rectangular, diamond, oblique or hexagonal): its size in cells, cell and tile sizes, offset and repeat, with conversions between world locations, cells (column and row from 1) and cell addresses (from 1, along rows). Y grows upward: row 1 is the bottom row, column 1 the left.
/// Made by: KOVAGridSpace.new() (geometry alone); KOVAGrid.new() and KOVATileDeck2D.new() add tiles
/// Constants: TILE_X_FLIP, TILE_Y_FLIP, TILE_XY_FLIP: index-word bits that draw a tile or prop item mirrored
/// Constant: TILE_HIDE: index-word bit that hides a tile or prop item; a hidden tile is a wall to KOVAPathFinder
/// Constants: TILE_LEFT_TOP, TILE_RIGHT_TOP, TILE_LEFT_BOTTOM, TILE_RIGHT_BOTTOM, TILE_LEFT_CENTER, TILE_RIGHT_CENTER, TILE_TOP_CENTER, TILE_BOTTOM_CENTER, TILE_CENTER: points of a tile, for getTileLoc
/// Constants: RECT_SHAPE, DIAMOND_SHAPE, OBLIQUE_SHAPE, HEX_SHAPE: cell shapes
void KOVAGridSpace::FillClassTable(KOVALuaState& state) {
	KOVALuaObject::FillClassTable(state);
	state.SetField(-1, "TILE_X_FLIP", (uint32_t)0x20000000);
	state.SetField(-1, "TILE_Y_FLIP", (uint32_t)0x40000000);
	state.SetField(-1, "TILE_XY_FLIP", (uint32_t)0x60000000);
	state.SetField(-1, "TILE_HIDE", (uint32_t)0x80000000);
	state.SetField(-1, "TILE_LEFT_TOP", (uint32_t)TILE_LEFT_TOP);
	state.SetField(-1, "TILE_RIGHT_TOP", (uint32_t)TILE_RIGHT_TOP);
	state.SetField(-1, "TILE_LEFT_BOTTOM", (uint32_t)TILE_LEFT_BOTTOM);
	state.SetField(-1, "TILE_RIGHT_BOTTOM", (uint32_t)TILE_RIGHT_BOTTOM);
	state.SetField(-1, "TILE_LEFT_CENTER", (uint32_t)TILE_LEFT_CENTER);
	state.SetField(-1, "TILE_RIGHT_CENTER", (uint32_t)TILE_RIGHT_CENTER);
	state.SetField(-1, "TILE_TOP_CENTER", (uint32_t)TILE_TOP_CENTER);
	state.SetField(-1, "TILE_BOTTOM_CENTER", (uint32_t)TILE_BOTTOM_CENTER);
	state.SetField(-1, "TILE_CENTER", (uint32_t)TILE_CENTER);
	state.SetField(-1, "RECT_SHAPE", (uint32_t)RECT_SHAPE);
	state.SetField(-1, "DIAMOND_SHAPE", (uint32_t)DIAMOND_SHAPE);
	state.SetField(-1, "OBLIQUE_SHAPE", (uint32_t)OBLIQUE_SHAPE);
	state.SetField(-1, "HEX_SHAPE", (uint32_t)HEX_SHAPE);
}

void KOVAGridSpace::FillMethodTable(KOVALuaState& state) {
	KOVALuaObject::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"cellAddrToCoord", _cellAddrToCoord},
		{"getCellAddr", _getCellAddr},
		{"getCellSize", _getCellSize},
		{"getOffset", _getOffset},
		{"getSize", _getSize},
		{"getTileLoc", _getTileLoc},
		{"getTileSize", _getTileSize},
		{"initDiamondGrid", _initDiamondGrid},
		{"initHexGrid", _initHexGrid},
		{"initObliqueGrid", _initObliqueGrid},
		{"initRectGrid", _initRectGrid},
		{"locToCellAddr", _locToCellAddr},
		{"locToCoord", _locToCoord},
		{"setRepeat", _setRepeat},
		{"setShape", _setShape},
		{"setSize", _setSize},
		{"wrapCoord", _wrapCoord},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

namespace {

void PushCoord(KOVALuaState& state, const KOVACellCoord& cell) {
	state.PushInt((int32_t)((uint32_t)cell.mX + 1u));
	state.PushInt((int32_t)((uint32_t)cell.mY + 1u));
}

// The width and height at idx, idx + 1 (default 0) when acceptable; otherwise logs why the
// method changed nothing and returns false.
bool ReadSize(KOVALuaState& state, int idx, KOVAGridSpace& grid, const char* method, int32_t& width,
              int32_t& height) {
	double w = state.GetDouble(idx, 0.0);
	double h = state.GetDouble(idx + 1, 0.0);
	if (!KOVAGridSpace::IsAcceptableSize(w, h)) {
		LogPrintf("%s.%s: %g x %g cells refused (sizes must be 0 or more and hold at most %u cells); grid unchanged\n",
		          grid.GetClassName(), method, w, h, KOVAGridSpace::MAX_CELLS);
		return false;
	}
	width = (int32_t)w;
	height = (int32_t)h;
	return true;
}

} // namespace

/// Lua: grid:cellAddrToCoord(address: integer) -> column: integer, row: integer
/// Returns the cell (from 1) of a cell address (from 1, counted along rows).
/// Param: address: the cell address, from 1, counted along rows
/// Return: column: the cell's column, from 1
/// Return: row: the cell's row, from 1
int KOVAGridSpace::_cellAddrToCoord(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "UN")
	PushCoord(state, self->CoordFromAddress(state.GetUInt(2, 1) - 1u));
	return 2;
}

/// Lua: grid:getCellAddr(column: integer, row: integer) -> address: integer
/// Returns the address (from 1) of a cell, wrapped into the grid; 1 when the grid has no cells.
/// Param: column: the cell's column, from 1
/// Param: row: the cell's row, from 1
/// Return: address: the cell address, from 1, counted along rows
int KOVAGridSpace::_getCellAddr(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "UNN")
	KOVACellCoord cell(FromLuaIndex(state.GetInt(2, 1)), FromLuaIndex(state.GetInt(3, 1)));
	state.PushUInt(self->AddressOf(cell) + 1u);
	return 1;
}

/// Lua: grid:getCellSize() -> width: number, height: number
/// Returns the spacing of the cells, in model units.
/// Return: width: the horizontal cell spacing, in model units
/// Return: height: the vertical cell spacing, in model units
int KOVAGridSpace::_getCellSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "U")
	state.PushFloat(self->mCellWidth);
	state.PushFloat(self->mCellHeight);
	return 2;
}

/// Lua: grid:getOffset() -> x: number, y: number
/// Returns the offset of the first cell, in model units.
/// Return: x: the first cell's x offset, in model units
/// Return: y: the first cell's y offset, in model units
int KOVAGridSpace::_getOffset(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "U")
	state.PushFloat(self->mXOff);
	state.PushFloat(self->mYOff);
	return 2;
}

/// Lua: grid:getSize() -> width: integer, height: integer
/// Returns the grid's size in cells.
/// Return: width: the number of columns
/// Return: height: the number of rows
int KOVAGridSpace::_getSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "U")
	state.PushInt(self->mWidth);
	state.PushInt(self->mHeight);
	return 2;
}

/// Lua: grid:getTileLoc(column: integer, row: integer, [position: integer = KOVAGridSpace.TILE_CENTER]) -> x: number, y: number
/// Returns the model location of a point of a cell's tile (a TILE_ position constant).
/// Param: column: the cell's column, from 1
/// Param: row: the cell's row, from 1
/// Param: position: a TILE_ position constant (corner, edge or centre); absent means TILE_CENTER
/// Return: x: the point's x, in model units
/// Return: y: the point's y, in model units
int KOVAGridSpace::_getTileLoc(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "UNN")
	KOVACellCoord cell(FromLuaIndex(state.GetInt(2, 1)), FromLuaIndex(state.GetInt(3, 1)));
	USMetaVec2D<float> p = self->TilePoint(cell, state.GetUInt(4, TILE_CENTER));
	state.PushFloat(p.mX);
	state.PushFloat(p.mY);
	return 2;
}

/// Lua: grid:getTileSize() -> width: number, height: number
/// Returns the size of the tile drawn in each cell, in model units.
/// Return: width: the drawn tile's width, in model units
/// Return: height: the drawn tile's height, in model units
int KOVAGridSpace::_getTileSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "U")
	state.PushFloat(self->mTileWidth);
	state.PushFloat(self->mTileHeight);
	return 2;
}

int KOVAGridSpace::InitGridBinding(lua_State* L, uint32_t shape) {
	KOVA_LUA_SETUP(KOVAGridSpace, "UNN")
	const char* method = shape == RECT_SHAPE ? "initRectGrid"
	                     : shape == OBLIQUE_SHAPE ? "initObliqueGrid"
	                     : shape == DIAMOND_SHAPE ? "initDiamondGrid"
	                                              : "initHexGrid";
	int32_t width, height;
	if (!ReadSize(state, 2, *self, method, width, height)) return 0;
	if (shape == HEX_SHAPE) {
		self->InitHexGrid(width, height, state.GetFloat(4, 1.0f), state.GetFloat(5, 0.0f), state.GetFloat(6, 0.0f));
		return 0;
	}
	float w = state.GetFloat(4, 1.0f);
	float h = state.GetFloat(5, 1.0f);
	float gx = state.GetFloat(6, 0.0f);
	float gy = state.GetFloat(7, 0.0f);
	if (shape == RECT_SHAPE) self->InitRectGrid(width, height, w, h, gx, gy);
	else if (shape == OBLIQUE_SHAPE) self->InitObliqueGrid(width, height, w, h, gx, gy);
	else self->InitDiamondGrid(width, height, w, h, gx, gy);
	return 0;
}

/// Lua: grid:initDiamondGrid(width: integer, height: integer, [tileWidth: number = 1], [tileHeight: number = 1], [xGutter: number = 0], [yGutter: number = 0]) -> nil
/// Makes a diamond (isometric) grid of width by height cells of the tile size, with gutters between tiles. Sizes below 0 or with too many cells log a line and change nothing.
/// Param: width: the number of columns, 0 or more
/// Param: height: the number of rows, 0 or more (at most 16,777,216 cells)
/// Param: tileWidth: the width of a diamond, in model units; absent means 1
/// Param: tileHeight: the height of a diamond, in model units; absent means 1
/// Param: xGutter: the horizontal gap taken from each tile, in model units; absent means 0
/// Param: yGutter: the vertical gap taken from each tile, in model units; absent means 0
int KOVAGridSpace::_initDiamondGrid(lua_State* L) { return InitGridBinding(L, DIAMOND_SHAPE); }

/// Lua: grid:initHexGrid(width: integer, height: integer, [radius: number = 1], [xGutter: number = 0], [yGutter: number = 0]) -> nil
/// Makes a hexagonal grid of width by height cells of the radius given. Bad sizes log a line and change nothing.
/// Param: width: the number of columns, 0 or more
/// Param: height: the number of rows, 0 or more (at most 16,777,216 cells)
/// Param: radius: the hexagon's corner radius, in model units; absent means 1
/// Param: xGutter: the horizontal gap taken from each tile, in model units; absent means 0
/// Param: yGutter: the vertical gap taken from each tile, in model units; absent means 0
int KOVAGridSpace::_initHexGrid(lua_State* L) { return InitGridBinding(L, HEX_SHAPE); }

/// Lua: grid:initObliqueGrid(width: integer, height: integer, [tileWidth: number = 1], [tileHeight: number = 1], [xGutter: number = 0], [yGutter: number = 0]) -> nil
/// Makes an oblique (slanted) grid of width by height cells. Bad sizes log a line and change nothing.
/// Param: width: the number of columns, 0 or more
/// Param: height: the number of rows, 0 or more (at most 16,777,216 cells)
/// Param: tileWidth: the width of a tile, in model units; absent means 1
/// Param: tileHeight: the height of a tile, in model units; absent means 1
/// Param: xGutter: the horizontal gap taken from each tile, in model units; absent means 0
/// Param: yGutter: the vertical gap taken from each tile, in model units; absent means 0
int KOVAGridSpace::_initObliqueGrid(lua_State* L) { return InitGridBinding(L, OBLIQUE_SHAPE); }

/// Lua: grid:initRectGrid(width: integer, height: integer, [tileWidth: number = 1], [tileHeight: number = 1], [xGutter: number = 0], [yGutter: number = 0]) -> nil
/// Makes a rectangular grid of width by height cells of the tile size, with gutters between tiles. Bad sizes log a line and change nothing.
/// Param: width: the number of columns, 0 or more
/// Param: height: the number of rows, 0 or more (at most 16,777,216 cells)
/// Param: tileWidth: the width of a tile, in model units; absent means 1
/// Param: tileHeight: the height of a tile, in model units; absent means 1
/// Param: xGutter: the horizontal gap taken from each tile, in model units; absent means 0
/// Param: yGutter: the vertical gap taken from each tile, in model units; absent means 0
int KOVAGridSpace::_initRectGrid(lua_State* L) { return InitGridBinding(L, RECT_SHAPE); }

/// Lua: grid:locToCellAddr(x: number, y: number) -> address: integer
/// Returns the address (from 1) of the cell at a model location, wrapped into the grid; 1 when the grid has no cells.
/// Param: x: the x of the location, in model units
/// Param: y: the y of the location, in model units
/// Return: address: the cell address, from 1, counted along rows
int KOVAGridSpace::_locToCellAddr(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "UNN")
	KOVACellCoord cell = self->LocToCoord(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	state.PushUInt(self->AddressOf(cell) + 1u);
	return 1;
}

/// Lua: grid:locToCoord(x: number, y: number) -> column: integer, row: integer
/// Returns the cell (from 1) at a model location, neither wrapped nor clamped (it may lie outside the grid).
/// Param: x: the x of the location, in model units
/// Param: y: the y of the location, in model units
/// Return: column: the cell's column, from 1 (may be outside the grid)
/// Return: row: the cell's row, from 1 (may be outside the grid)
int KOVAGridSpace::_locToCoord(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "UNN")
	PushCoord(state, self->LocToCoord(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f)));
	return 2;
}

/// Lua: grid:setRepeat([repeatX: boolean = true], [repeatY: boolean = repeatX]) -> nil
/// Makes the grid repeat without end along x and y (its bounds then cover everything).
/// Param: repeatX: true repeats along x; absent means true
/// Param: repeatY: true repeats along y; absent means repeatX
int KOVAGridSpace::_setRepeat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "U")
	bool x = state.GetBool(2, true);
	self->SetRepeat(x, state.GetBool(3, x));
	return 0;
}

/// Lua: grid:setShape([shape: integer = KOVAGridSpace.RECT_SHAPE]) -> nil
/// Sets the cell shape (a _SHAPE constant; any value is stored).
/// Param: shape: a _SHAPE constant of KOVAGridSpace; absent means RECT_SHAPE
int KOVAGridSpace::_setShape(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "U")
	self->SetShape(state.GetUInt(2, RECT_SHAPE));
	return 0;
}

/// Lua: grid:setSize(width: integer, height: integer, [cellWidth: number = 1], [cellHeight: number = 1], [xOff: number = 0], [yOff: number = 0], [tileWidth: number = cellWidth], [tileHeight: number = cellHeight]) -> nil
/// Sets the size in cells, the cell spacing, the first cell's offset and the tile size, in model units. Bad sizes log a line and change nothing.
/// Param: width: the number of columns, 0 or more
/// Param: height: the number of rows, 0 or more (at most 16,777,216 cells)
/// Param: cellWidth: the horizontal cell spacing, in model units; absent means 1
/// Param: cellHeight: the vertical cell spacing, in model units; absent means 1
/// Param: xOff: the first cell's x offset, in model units; absent means 0
/// Param: yOff: the first cell's y offset, in model units; absent means 0
/// Param: tileWidth: the drawn tile's width, in model units; absent means cellWidth
/// Param: tileHeight: the drawn tile's height, in model units; absent means cellHeight
int KOVAGridSpace::_setSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "UNN")
	int32_t width, height;
	if (!ReadSize(state, 2, *self, "setSize", width, height)) return 0;
	float cellWidth = state.GetFloat(4, 1.0f);
	float cellHeight = state.GetFloat(5, 1.0f);
	self->SetCellSize(cellWidth, cellHeight);
	self->SetOffset(state.GetFloat(6, 0.0f), state.GetFloat(7, 0.0f));
	self->SetTileSize(state.GetFloat(8, cellWidth), state.GetFloat(9, cellHeight));
	self->SetSize(width, height);
	return 0;
}

/// Lua: grid:wrapCoord(column: integer, row: integer) -> column: integer, row: integer
/// Returns the cell wrapped into the grid.
/// Param: column: the cell's column, from 1, anywhere
/// Param: row: the cell's row, from 1, anywhere
/// Return: column: the column wrapped into the grid, from 1
/// Return: row: the row wrapped into the grid, from 1
int KOVAGridSpace::_wrapCoord(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGridSpace, "UNN")
	PushCoord(state, self->WrapCoord(FromLuaIndex(state.GetInt(2, 1)), FromLuaIndex(state.GetInt(3, 1))));
	return 2;
}
