// KOVAGridSpace.h: the geometry of a regular 2D grid: columns and rows, cell size, the size
// and offset of the tile drawn in each cell, a shape (rectangular, diamond, oblique or
// hexagonal cells) and wrap-around flags. Converts between points, cells, cell addresses and
// tile positions. Cells count from 0 here and from 1 in every Lua method.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec2D.h>
#include <cstdint>

/// A cell: column and row, counted from 0, not necessarily inside the grid.
struct KOVACellCoord {
	int32_t mX = 0;
	int32_t mY = 0;

	KOVACellCoord() = default;
	KOVACellCoord(int32_t x, int32_t y) : mX(x), mY(y) {}
	bool operator==(const KOVACellCoord& other) const { return mX == other.mX && mY == other.mY; }
	bool operator!=(const KOVACellCoord& other) const { return !(*this == other); }
};

class KOVAGridSpace : public virtual KOVALuaObject {
public:
	/// Shapes. The top bit marks a staggered shape: its odd rows sit half a cell to the right.
	enum : uint32_t {
		RECT_SHAPE = 0,
		DIAMOND_SHAPE = 0x80000001,
		OBLIQUE_SHAPE = 2,
		HEX_SHAPE = 0x80000003,
		STAGGER_FLAG = 0x80000000,
	};
	/// Repeat flags.
	enum : uint32_t {
		REPEAT_X = 1,
		REPEAT_Y = 2,
	};
	/// Points of a tile or cell rectangle ("TOP" names the smaller y).
	enum : uint32_t {
		TILE_LEFT_TOP = 0,
		TILE_RIGHT_TOP,
		TILE_LEFT_BOTTOM,
		TILE_RIGHT_BOTTOM,
		TILE_LEFT_CENTER,
		TILE_RIGHT_CENTER,
		TILE_TOP_CENTER,
		TILE_BOTTOM_CENTER,
		TILE_CENTER,
	};
	/// The most cells a grid may have (a tile array of 64 MB). Sizes beyond it, negative
	/// sizes and sizes whose product passes it are refused wherever they come from.
	static constexpr uint32_t MAX_CELLS = 1u << 24;

protected:
	float mXOff = 0.0f;
	float mYOff = 0.0f;
	float mCellWidth = 1.0f;
	float mCellHeight = 1.0f;
	float mTileWidth = 0.0f;
	float mTileHeight = 0.0f;
	int32_t mWidth = 0;   ///< in cells
	int32_t mHeight = 0;  ///< in cells
	uint32_t mShape = RECT_SHAPE;
	uint32_t mRepeat = 0;

	/// Reads the ten serialised fields from the table on top (a missing field keeps its
	/// value). A saved size that is not acceptable refuses the whole table: nothing changes,
	/// the refusal is logged and the result is false.
	bool LoadGridSpaceFields(KOVALuaState& state, const char* className);
	/// The row shift of a cell: half a cell width on odd rows of staggered shapes, else 0.
	float RowShift(int32_t row) const;
	/// Lua counts columns and rows from 1, the engine from 0; both directions wrap in 32
	/// bits instead of overflowing.
	static int32_t FromLuaIndex(int32_t v) { return (int32_t)((uint32_t)v - 1u); }
	static int32_t ToLuaIndex(int32_t v) { return (int32_t)((uint32_t)v + 1u); }
	/// The staggered point-to-cell rule with the shape's constants (c, d).
	KOVACellCoord StaggeredLocToCoord(float x, float y, float c, float d) const;

private:
	static int _cellAddrToCoord(lua_State* L);
	static int _getCellAddr(lua_State* L);
	static int _getCellSize(lua_State* L);
	static int _getOffset(lua_State* L);
	static int _getSize(lua_State* L);
	static int _getTileLoc(lua_State* L);
	static int _getTileSize(lua_State* L);
	static int _initDiamondGrid(lua_State* L);
	static int _initHexGrid(lua_State* L);
	static int _initObliqueGrid(lua_State* L);
	static int _initRectGrid(lua_State* L);
	static int _locToCellAddr(lua_State* L);
	static int _locToCoord(lua_State* L);
	static int _setRepeat(lua_State* L);
	static int _setShape(lua_State* L);
	static int _setSize(lua_State* L);
	static int _wrapCoord(lua_State* L);

	/// The shared body of the four grid initialisers (shape and the six arguments from 2).
	static int InitGridBinding(lua_State* L, uint32_t shape);

public:
	KOVA_DECL_LUA_FACTORY(KOVAGridSpace)

	KOVAGridSpace();
	~KOVAGridSpace() override;

	/// Called after every change of the size; a grid resets its tiles.
	virtual void NotifyResize() {}
	/// Called after every change of what the cells cover (size, cell and tile size, offset,
	/// shape, repeat); a grid has the props and grid decks that show it measure again.
	virtual void NotifyGeometry() {}

	/// True when a width and height (cells, as read) are whole-grid sizes the engine takes:
	/// both 0 or more (NaN is not) and width x height, computed in 64 bits, at most MAX_CELLS.
	static bool IsAcceptableSize(double width, double height);

	//----------------------------------------------------------------//
	// Set-up. The sized setters refuse unacceptable sizes (false; nothing changes).
	bool SetSize(int32_t width, int32_t height);
	/// Stores the size and shape, then the cell size, offset and tile size of the shape's
	/// table for tile size (w, h) or radius, and gutters (gx, gy); then NotifyResize.
	bool InitRectGrid(int32_t width, int32_t height, float w, float h, float gx, float gy);
	bool InitObliqueGrid(int32_t width, int32_t height, float w, float h, float gx, float gy);
	bool InitDiamondGrid(int32_t width, int32_t height, float w, float h, float gx, float gy);
	bool InitHexGrid(int32_t width, int32_t height, float radius, float gx, float gy);
	void SetCellSize(float width, float height) {
		mCellWidth = width;
		mCellHeight = height;
		NotifyGeometry();
	}
	void SetOffset(float x, float y) {
		mXOff = x;
		mYOff = y;
		NotifyGeometry();
	}
	void SetTileSize(float width, float height) {
		mTileWidth = width;
		mTileHeight = height;
		NotifyGeometry();
	}
	void SetShape(uint32_t shape) {
		mShape = shape;
		NotifyGeometry();
	}
	void SetRepeat(bool x, bool y) {
		mRepeat = (x ? (uint32_t)REPEAT_X : 0u) | (y ? (uint32_t)REPEAT_Y : 0u);
		NotifyGeometry();
	}

	int32_t GetWidth() const { return mWidth; }
	int32_t GetHeight() const { return mHeight; }
	float GetCellWidth() const { return mCellWidth; }
	float GetCellHeight() const { return mCellHeight; }
	float GetTileWidth() const { return mTileWidth; }
	float GetTileHeight() const { return mTileHeight; }
	float GetXOff() const { return mXOff; }
	float GetYOff() const { return mYOff; }
	uint32_t GetShape() const { return mShape; }
	uint32_t GetRepeat() const { return mRepeat; }
	bool IsStaggered() const { return (mShape & STAGGER_FLAG) != 0; }

	//----------------------------------------------------------------//
	// Cells and addresses
	/// The address (column + width x row) of the wrapped cell; 0 when the grid has no cells.
	uint32_t AddressOf(const KOVACellCoord& cell) const;
	/// Column = address mod width, row = (address / width) mod height; a dimension of 0
	/// gives 0 there.
	KOVACellCoord CoordFromAddress(uint32_t address) const;
	KOVACellCoord CoordOf(int32_t column, int32_t row) const { return KOVACellCoord(column, row); }
	/// Both coordinates wrapped into the grid, non-negative; a dimension of 0 leaves its
	/// coordinate as it is.
	KOVACellCoord WrapCoord(int32_t column, int32_t row) const;
	bool IsValidCoord(const KOVACellCoord& cell) const;
	uint32_t GetTotalCells() const { return (uint32_t)mWidth * (uint32_t)mHeight; }

	//----------------------------------------------------------------//
	// Geometry (grid-space coordinates; cells start at the origin, the offset moves tiles)
	/// The cell under the point, not wrapped and not clamped.
	KOVACellCoord LocToCoord(float x, float y) const;
	/// A point (a TILE_* code; other codes give the centre) of the cell's tile rectangle.
	USMetaVec2D<float> TilePoint(const KOVACellCoord& cell, uint32_t position) const;
	USMetaRect<float> TileRect(const KOVACellCoord& cell) const;
	/// A point of the cell's box (one cell wide, two cells high, centred on the row band).
	USMetaVec2D<float> CellPoint(const KOVACellCoord& cell, uint32_t position) const;
	USMetaRect<float> CellRect(const KOVACellCoord& cell) const;
	/// The rectangle covering the cells from first to last (grown by half a cell for
	/// staggered shapes).
	USMetaRect<float> RangeBounds(const KOVACellCoord& first, const KOVACellCoord& last) const;
	USMetaRect<float> GridFrame() const;
	/// The first and last cells (inclusive) that a rectangle covers, padded by an item's
	/// bounds in tile units; clamped into the grid on each axis that does not repeat.
	void CellRange(const USMetaRect<float>& rect, const USMetaRect<float>& pad, KOVACellCoord& first,
	               KOVACellCoord& last) const;

	/// A point of the rectangle with origin (x, y) and size (w, h) by position code.
	static USMetaVec2D<float> RectPoint(float x, float y, float w, float h, uint32_t position);

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override;
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override;
};
