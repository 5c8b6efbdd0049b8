// GridTest.cpp: grid set-up for each shape, point-to-cell conversions (every tile centre
// maps back to its cell), addresses and wrapping, covered cell ranges, tiles, and saved
// grids: the round trip and malformed data.
#include "SceneRig.h"
#include <core/streams/USZipCodec.h>
#include <scene/grids/KOVAGrid.h>
#include <cmath>

namespace {

using Cell = KOVACellCoord;

// Uses non-fatal checks that allow the usual few-ULP float tolerance. A failure is reported at
// these lines and not at the caller's, so callers that loop over cases set a SCOPED_TRACE first.
void ExpectPoint(const USMetaVec2D<float>& p, float x, float y) {
	EXPECT_FLOAT_EQ(p.mX, x);
	EXPECT_FLOAT_EQ(p.mY, y);
}

std::string CellText(const Cell& c) { return "(" + std::to_string(c.mX) + ", " + std::to_string(c.mY) + ")"; }

} // namespace

TEST(GridSpaceTest, InitialisersSetCellOffsetAndTileSizes) {
	struct Case {
		const char* mName;
		uint32_t mShape;
		float mArgs[4];  // tile width or radius, tile height, x gutter, y gutter
		float mCell[2], mOffset[2], mTile[2];
	};
	// Rect keeps its cell, offsets the tile by half the gutter (2 / 2 = 1) and shrinks it by the
	// whole gutter (32 - 2 = 30). The oblique tile is two cells wide less the gutter, 2 * 32 - 2 =
	// 62. A diamond cell is half a tile high, so its tile starts half a cell higher, at -16 / 2 =
	// -8. A hex of radius 10 has a cell of 3 * 10 by 10 * sqrt(3) / 2 and a tile of 2 * 10 by 10 *
	// sqrt(3).
	const Case cases[] = {
		{"rect", KOVAGridSpace::RECT_SHAPE, {32, 32, 2, 2}, {32, 32}, {1, 1}, {30, 30}},
		{"oblique", KOVAGridSpace::OBLIQUE_SHAPE, {32, 16, 2, 4}, {32, 16}, {1, 2}, {62, 12}},
		{"diamond", KOVAGridSpace::DIAMOND_SHAPE, {64, 32, 0, 0}, {64, 16}, {0, -8}, {64, 32}},
		{"hex", KOVAGridSpace::HEX_SHAPE, {10, 0, 0, 0}, {30, 8.6602535f}, {5, -4.3301268f}, {20, 17.320507f}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		KOVAGridSpace grid;
		const float* a = c.mArgs;
		switch (c.mShape) {
			case KOVAGridSpace::RECT_SHAPE: ASSERT_TRUE(grid.InitRectGrid(4, 3, a[0], a[1], a[2], a[3])); break;
			case KOVAGridSpace::OBLIQUE_SHAPE: ASSERT_TRUE(grid.InitObliqueGrid(4, 3, a[0], a[1], a[2], a[3])); break;
			case KOVAGridSpace::DIAMOND_SHAPE: ASSERT_TRUE(grid.InitDiamondGrid(4, 3, a[0], a[1], a[2], a[3])); break;
			// Hex grids take one radius in place of the tile's width and height, so a[1] is
			// skipped.
			default: ASSERT_TRUE(grid.InitHexGrid(4, 3, a[0], a[2], a[3])); break;
		}
		EXPECT_EQ(grid.GetShape(), c.mShape);
		EXPECT_EQ(grid.GetWidth(), 4);
		EXPECT_EQ(grid.GetHeight(), 3);
		EXPECT_FLOAT_EQ(grid.GetCellWidth(), c.mCell[0]);
		EXPECT_FLOAT_EQ(grid.GetCellHeight(), c.mCell[1]);
		EXPECT_FLOAT_EQ(grid.GetXOff(), c.mOffset[0]);
		EXPECT_FLOAT_EQ(grid.GetYOff(), c.mOffset[1]);
		EXPECT_FLOAT_EQ(grid.GetTileWidth(), c.mTile[0]);
		EXPECT_FLOAT_EQ(grid.GetTileHeight(), c.mTile[1]);
	}
}

// Runs TilePoint and LocToCoord against each other, so a change to the offset, stagger or gutter
// handling of just one of them shows up here.
TEST(GridSpaceTest, EveryTileCentreMapsBackToItsCell) {
	struct Case {
		const char* mName;
		uint32_t mShape;
		float mW, mH, mGx, mGy;
	};
	const Case cases[] = {
		{"rect", KOVAGridSpace::RECT_SHAPE, 32, 24, 2, 2},
		{"oblique", KOVAGridSpace::OBLIQUE_SHAPE, 32, 16, 0, 0},
		{"diamond", KOVAGridSpace::DIAMOND_SHAPE, 64, 32, 2, 2},
		{"hex", KOVAGridSpace::HEX_SHAPE, 10, 0, 1, 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		KOVAGridSpace grid;
		switch (c.mShape) {
			case KOVAGridSpace::RECT_SHAPE: grid.InitRectGrid(6, 6, c.mW, c.mH, c.mGx, c.mGy); break;
			case KOVAGridSpace::OBLIQUE_SHAPE: grid.InitObliqueGrid(6, 6, c.mW, c.mH, c.mGx, c.mGy); break;
			case KOVAGridSpace::DIAMOND_SHAPE: grid.InitDiamondGrid(6, 6, c.mW, c.mH, c.mGx, c.mGy); break;
			default: grid.InitHexGrid(6, 6, c.mW, c.mGx, c.mGy); break;
		}
		// Cells outside the grid too: the conversion neither wraps nor clamps.
		for (int32_t row = -3; row < 9; ++row) {
			for (int32_t column = -3; column < 9; ++column) {
				Cell cell(column, row);
				USMetaVec2D<float> p = grid.TilePoint(cell, KOVAGridSpace::TILE_CENTER);
				// Left of or above the origin the conversion has to round down and not toward
				// zero. For the rect case, column -1 has its centre at -32 + 1 + 15 = -16; -16 /
				// 32 = -0.5 must give -1, where truncation would give 0.
				Cell back = grid.LocToCoord(p.mX, p.mY);
				EXPECT_EQ(back, cell) << CellText(cell) << " came back as " << CellText(back);
			}
		}
	}
}

// Probes points where the plain division by the cell size picks the wrong tile for slanted or
// staggered shapes. Both oblique points divide to (1, 1), but at (12, 18) the point is further
// down its cell than across, so it belongs to column 0.
TEST(GridSpaceTest, PointsNearCellEdges) {
	struct Case {
		const char* mName;
		uint32_t mShape;
		float mX, mY;
		Cell mCell;
	};
	// Rect: cell 1 x 1. Oblique: 10 x 10. Diamond: (8, 8, 64, 32): cell 64 x 16, odd rows
	// shifted by 32. Hex: radius 10: cell 30 x 8.66.
	const Case cases[] = {
		{"rect below the grid", KOVAGridSpace::RECT_SHAPE, -0.5f, 0.0f, Cell(-1, 0)},
		{"rect edge", KOVAGridSpace::RECT_SHAPE, 1.0f, 2.999f, Cell(1, 2)},
		{"oblique under the diagonal", KOVAGridSpace::OBLIQUE_SHAPE, 18.0f, 12.0f, Cell(1, 1)},
		{"oblique above the diagonal", KOVAGridSpace::OBLIQUE_SHAPE, 12.0f, 18.0f, Cell(0, 1)},
		{"diamond centre, odd row", KOVAGridSpace::DIAMOND_SHAPE, 48.0f, 24.0f, Cell(0, 1)},
		{"diamond left corner, even row, below", KOVAGridSpace::DIAMOND_SHAPE, 1.0f, 32.5f, Cell(-1, 1)},
		{"diamond left corner, even row, above", KOVAGridSpace::DIAMOND_SHAPE, 1.0f, 47.5f, Cell(-1, 3)},
		{"diamond right corner, odd row, below", KOVAGridSpace::DIAMOND_SHAPE, 95.0f, 16.5f, Cell(1, 0)},
		{"diamond right corner, odd row, above", KOVAGridSpace::DIAMOND_SHAPE, 95.0f, 31.5f, Cell(1, 2)},
		{"hex left part", KOVAGridSpace::HEX_SHAPE, 1.0f, 0.5f, Cell(-1, -1)},
		{"hex middle", KOVAGridSpace::HEX_SHAPE, 15.0f, 0.5f, Cell(0, 0)},
	};
	// The diamond corners follow from the distance to a tile's centre, |dx| / 32 + |dy| / 16 < 1.
	// Cell (-1, 3) has its centre at (0, 56), so (1, 47.5) gives 1 / 32 + 8.5 / 16 = 0.56 and lies
	// inside. The hex point (1, 0.5) also needs row -1 to count as odd: only the half-cell shift
	// moves that tile's centre from x = -15 to x = 0.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		KOVAGridSpace grid;
		switch (c.mShape) {
			case KOVAGridSpace::RECT_SHAPE: grid.InitRectGrid(4, 4, 1, 1, 0, 0); break;
			case KOVAGridSpace::OBLIQUE_SHAPE: grid.InitObliqueGrid(4, 4, 10, 10, 0, 0); break;
			case KOVAGridSpace::DIAMOND_SHAPE: grid.InitDiamondGrid(8, 8, 64, 32, 0, 0); break;
			default: grid.InitHexGrid(5, 5, 10, 0, 0); break;
		}
		Cell cell = grid.LocToCoord(c.mX, c.mY);
		EXPECT_EQ(cell, c.mCell) << CellText(cell);
	}
	KOVAGridSpace grid;
	grid.InitDiamondGrid(8, 8, 64, 32, 0, 0);
	// Row 1 is shifted by half a cell, so the centre is x = 32 + 32 and y = 16 - 8 + 16. The point
	// (48, 24) in the table above is 16 to the left of it, inside the half width of 32.
	ExpectPoint(grid.TilePoint(Cell(0, 1), KOVAGridSpace::TILE_CENTER), 64, 24);
	grid.SetShape(7);
	EXPECT_EQ(grid.LocToCoord(100, 100), Cell(0, 0)) << "unknown shapes map every point to (0, 0)";
}

TEST(GridSpaceTest, TileAndCellPointsRangesAndFrames) {
	KOVAGridSpace grid;
	grid.InitRectGrid(4, 3, 32, 32, 2, 2);
	struct Case {
		uint32_t mPosition;
		float mX, mY;
	};
	// Tile of cell (1, 0): origin (33, 1), size 30 x 30.
	const Case cases[] = {
		{KOVAGridSpace::TILE_LEFT_TOP, 33, 1}, {KOVAGridSpace::TILE_RIGHT_TOP, 63, 1},
		{KOVAGridSpace::TILE_LEFT_BOTTOM, 33, 31}, {KOVAGridSpace::TILE_RIGHT_BOTTOM, 63, 31},
		{KOVAGridSpace::TILE_LEFT_CENTER, 33, 16}, {KOVAGridSpace::TILE_RIGHT_CENTER, 63, 16},
		{KOVAGridSpace::TILE_TOP_CENTER, 48, 1}, {KOVAGridSpace::TILE_BOTTOM_CENTER, 48, 31},
		{KOVAGridSpace::TILE_CENTER, 48, 16}, {99, 48, 16},
	};
	// Top is the smaller y. The last case, 99, is no known position and gets the tile's centre.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mPosition);
		ExpectPoint(grid.TilePoint(Cell(1, 0), c.mPosition), c.mX, c.mY);
	}
	// The cell box has no offset and is two cells high, centred on the row band.
	ExpectPoint(grid.CellPoint(Cell(1, 1), KOVAGridSpace::TILE_LEFT_TOP), 32, 16);
	// The box of cell (1, 1) runs from x 32 to 64 and from y 16 to 80, which puts its middle at
	// (48, 48).
	ExpectPoint(grid.CellPoint(Cell(1, 1), KOVAGridSpace::TILE_CENTER), 48, 48);

	USMetaRect<float> frame = grid.GridFrame();
	EXPECT_EQ(frame.mXMax, 128.0f);
	EXPECT_EQ(frame.mYMax, 96.0f);
	// The last cell is included: columns 1 to 2 end at (2 + 1) * 32 = 96. The bounds are made of
	// whole cells, without the tile's gutter offset.
	USMetaRect<float> range = grid.RangeBounds(Cell(1, 1), Cell(2, 2));
	EXPECT_EQ(range.mXMin, 32.0f);
	EXPECT_EQ(range.mXMax, 96.0f);
	EXPECT_EQ(range.mYMin, 32.0f);
	EXPECT_EQ(range.mYMax, 96.0f);

	// Staggered shapes widen both by half a cell.
	grid.InitDiamondGrid(4, 4, 64, 32, 0, 0);
	ExpectPoint(grid.CellPoint(Cell(0, 1), KOVAGridSpace::TILE_LEFT_TOP), 32, 8);
	frame = grid.GridFrame();
	EXPECT_EQ(frame.mXMax, 4 * 64.0f + 32.0f);
	EXPECT_EQ(frame.mYMin, -8.0f);
	EXPECT_EQ(frame.mYMax, 4 * 16.0f + 8.0f);
	// Row 0 is not shifted, so the left edge stays at 0. Vertically, two rows of 16 gain 8 at each
	// end: -8 to 2 * 16 + 8 = 40.
	range = grid.RangeBounds(Cell(0, 0), Cell(1, 1));
	EXPECT_EQ(range.mXMin, 0.0f);
	EXPECT_EQ(range.mXMax, 64.0f + 32.0f + 64.0f + 32.0f);  // cell (1, 1) is shifted, then the half cell
	EXPECT_EQ(range.mYMin, -8.0f);
	EXPECT_EQ(range.mYMax, 40.0f);
}

TEST(GridSpaceTest, CellRangeClampsUnlessTheAxisRepeats) {
	USMetaRect<float> unitPad;
	unitPad.Init(-0.5f, -0.5f, 0.5f, 0.5f);
	USMetaRect<float> wide;
	wide.Init(-100.0f, 1.5f, 100.0f, 2.5f);
	struct Case {
		const char* mName;
		uint32_t mShape;
		bool mRepeatX;
		USMetaRect<float> mPad;
		Cell mFirst, mLast;
	};
	// A pad of half a cell adds no cells to the range, while this one adds two at each end of x:
	// -100 becomes -102 and 100 becomes 102.
	USMetaRect<float> bigPad;
	bigPad.Init(-1.5f, -1.5f, 1.5f, 1.5f);
	const Case cases[] = {
		{"clamped", KOVAGridSpace::RECT_SHAPE, false, unitPad, Cell(0, 1), Cell(3, 2)},
		{"repeating", KOVAGridSpace::RECT_SHAPE, true, unitPad, Cell(-100, 1), Cell(100, 2)},
		{"padded by a large item", KOVAGridSpace::RECT_SHAPE, true, bigPad, Cell(-102, 0), Cell(102, 4)},
		{"oblique: one more column first", KOVAGridSpace::OBLIQUE_SHAPE, true, unitPad, Cell(-101, 1), Cell(100, 2)},
		{"staggered: one more column and row", KOVAGridSpace::DIAMOND_SHAPE, true, unitPad, Cell(-101, 0), Cell(100, 3)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		KOVAGridSpace grid;
		grid.SetSize(4, 5);
		grid.SetShape(c.mShape);
		// Only x ever repeats in this table, so rows stay within 0 to 4. That is why the large pad
		// ends at rows 0 and 4, the whole height of the grid.
		grid.SetRepeat(c.mRepeatX, false);
		Cell first, last;
		grid.CellRange(wide, c.mPad, first, last);
		EXPECT_EQ(first, c.mFirst) << CellText(first);
		EXPECT_EQ(last, c.mLast) << CellText(last);
	}
	// Cell sizes of 0 and infinite rectangles saturate instead of overflowing.
	KOVAGridSpace grid;
	grid.SetSize(4, 4);
	grid.SetCellSize(0.0f, 0.0f);
	// Both axes must repeat here, or clamping to columns 0 to 3 would hide the result. Dividing
	// -100 and 100 by a cell width of 0 gives infinities, and converting those to int32_t is
	// undefined in C++, so they have to be limited before the cast.
	grid.SetRepeat(true, true);
	Cell first, last;
	grid.CellRange(wide, unitPad, first, last);
	EXPECT_EQ(first.mX, INT32_MIN);
	EXPECT_EQ(last.mX, INT32_MAX);
}

// An address is row * width + column after each axis has wrapped. (1, -1) wraps to row 2, giving 2
// * 4 + 1 = 9. INT32_MIN is a multiple of 4 and INT32_MAX leaves 1 when divided by 3, hence 4 * 1
// + 0. Address 13 is one past the 12 cells plus one, so it lands on (1, 0).
TEST(GridSpaceTest, AddressesWrapAndEmptyGridsNeverDivide) {
	KOVAGridSpace grid;
	grid.SetSize(4, 3);
	EXPECT_EQ(grid.AddressOf(Cell(4, 0)), 0u);
	EXPECT_EQ(grid.AddressOf(Cell(-1, 0)), 3u);
	EXPECT_EQ(grid.AddressOf(Cell(1, -1)), 9u);
	EXPECT_EQ(grid.AddressOf(Cell(INT32_MIN, INT32_MAX)), 0u + 4u * 1u);
	EXPECT_EQ(grid.CoordFromAddress(5), Cell(1, 1));
	EXPECT_EQ(grid.CoordFromAddress(13), Cell(1, 0));
	EXPECT_EQ(grid.WrapCoord(-2, 7), Cell(2, 1));

	KOVAGridSpace empty;
	EXPECT_EQ(empty.AddressOf(Cell(3, 3)), 0u);
	EXPECT_EQ(empty.CoordFromAddress(7), Cell(0, 0));
	EXPECT_EQ(empty.WrapCoord(-2, 7), Cell(-2, 7));
	EXPECT_EQ(empty.GetTotalCells(), 0u);
	// The axes wrap independently: with no columns x stays at -2, while y still wraps, 7 - 5 = 2.
	empty.SetSize(0, 5);
	EXPECT_EQ(empty.CoordFromAddress(7), Cell(0, 0));
	EXPECT_EQ(empty.WrapCoord(-2, 7), Cell(-2, 2));
}

TEST(GridSpaceTest, SizesAreCheckedBeforeAnythingChanges) {
	struct Case {
		double mWidth, mHeight;
		bool mAccepted;
	};
	// Sizes arrive as doubles so that they can be judged before any conversion to integers. The
	// limit on cells lies at 4096 * 4096 or just above, below 4097 * 4096. 1e30 by 0 shows that
	// each side is checked on its own, as the product alone would be 0. NaN fails every ordered
	// comparison, so a test written only as "too large" would let it through.
	const Case cases[] = {
		{0, 0, true}, {3, 2, true}, {4096, 4096, true}, {KOVAGridSpace::MAX_CELLS, 1, true},
		{-1, 2, false}, {2, -1, false}, {4097, 4096, false}, {65536, 65536, false},  // 2^32 cells: 0 in 32 bits
		{1e30, 0, false}, {std::nan(""), 1, false}, {1, INFINITY, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.mWidth << " x " << c.mHeight);
		EXPECT_EQ(KOVAGridSpace::IsAcceptableSize(c.mWidth, c.mHeight), c.mAccepted);
	}
	// The refused hex set-up must not even switch the shape, since the old tiles would then be
	// read with the wrong geometry.
	KOVAGrid grid;
	ASSERT_TRUE(grid.InitRectGrid(3, 2, 1, 1, 0, 0));
	EXPECT_FALSE(grid.SetSize(-3, 2));
	EXPECT_FALSE(grid.InitHexGrid(65536, 65536, 1, 0, 0));
	EXPECT_EQ(grid.GetWidth(), 3);
	EXPECT_EQ(grid.GetShape(), KOVAGridSpace::RECT_SHAPE);
	EXPECT_EQ(grid.GetTileCount(), 6u);
}

TEST(GridTest, TilesInsideTheGridOnly) {
	KOVAGrid grid;
	grid.SetSize(2, 2);
	grid.SetTile(1, 1, 7);
	grid.SetTile(-1, 0, 5);
	grid.SetTile(2, 0, 5);
	EXPECT_EQ(grid.TileAt(1, 1), 7u);
	EXPECT_EQ(grid.TileAt(-1, 0), 0u);
	// With the wrapping used by AddressOf, column 3 of a grid 2 wide would be column 1 and return
	// the 7 set above.
	EXPECT_EQ(grid.TileAt(3, 1), 0u) << "no wrapping";
	grid.Fill(9);
	EXPECT_EQ(grid.TileAt(0, 0), 9u);
	grid.SetSize(3, 1);
	EXPECT_EQ(grid.TileAt(0, 0), 0u) << "a resize empties every tile";
	EXPECT_EQ(grid.GetTileCount(), 3u);
}

TEST(GridTest, TilesEncodeAndDecode) {
	KOVAGrid grid;
	grid.SetSize(3, 2);
	for (uint32_t i = 0; i < 6; ++i) grid.SetTile(i % 3, i / 3, i + 1);
	// Sets high bits in the last tile, to show that all 32 bits survive the trip. Little-endian
	// order puts its top byte, 0xE0, last at index 23.
	grid.SetTile(2, 1, 0xE0000006);
	STLString text = grid.EncodeTiles();

	// The text is Base64 of raw deflate data holding 24 little-endian bytes.
	USLeanArray<uint8_t> packed;
	// Base64 text is longer than the bytes it stands for, so its length is a sufficient buffer
	// size; the size returned by the decoder is what counts afterwards.
	packed.Init((uint32_t)text.size());
	size_t size = text.DecodeBase64(packed.Data(), packed.Size());
	USLeanArray<uint8_t> raw;
	ASSERT_EQ(USZipCodec::InflateInto(packed.Data(), (uint32_t)size, raw), 0);
	ASSERT_EQ(raw.Size(), 24u);
	EXPECT_EQ(raw[0], 1);
	EXPECT_EQ(raw[4], 2);
	EXPECT_EQ(raw[23], 0xE0);

	KOVAGrid copy;
	copy.SetSize(3, 2);
	ASSERT_TRUE(copy.DecodeTiles(text.data(), text.size()));
	for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(copy.TileAt(i % 3, i / 3), grid.TileAt(i % 3, i / 3));

	// Into a smaller grid: as many bytes as fit. Into a larger one: the rest stay 0.
	KOVAGrid smaller;
	smaller.SetSize(1, 1);
	ASSERT_TRUE(smaller.DecodeTiles(text.data(), text.size()));
	EXPECT_EQ(smaller.TileAt(0, 0), 1u);
	KOVAGrid larger;
	larger.SetSize(4, 2);
	// The fill makes leftovers visible: decoding has to clear the tiles the data does not reach,
	// such as (3, 1) at address 7.
	larger.Fill(77);
	ASSERT_TRUE(larger.DecodeTiles(text.data(), text.size()));
	// The data holds no width, only tiles in address order. Address 3 was (0, 1) in the grid 3
	// wide and is (3, 0) here; address 5 moves from (2, 1) to (1, 1).
	EXPECT_EQ(larger.TileAt(3, 0), 4u) << "addresses in the new width";
	EXPECT_EQ(larger.TileAt(1, 1), 0xE0000006u);
	EXPECT_EQ(larger.TileAt(3, 1), 0u);

	// Text that does not inflate is no data.
	const char* bad[] = {"!!!!", "AAAAAAAA", "/////w=="};  // nothing, a broken stored block, block type 3
	for (const char* b : bad) {
		// Refilled for each text, so that the 0 read below can only come from the failed decode
		// emptying the grid.
		copy.Fill(5);
		EXPECT_FALSE(copy.DecodeTiles(b, strlen(b))) << b;
		EXPECT_EQ(copy.TileAt(0, 0), 0u) << b;
	}
	copy.Fill(5);
	// Half of the text may still inflate to some tiles before the data runs out. Even so the call
	// reports failure and the first tile reads 0, not a partly loaded value.
	EXPECT_FALSE(copy.DecodeTiles(text.data(), text.size() / 2)) << "truncated data";
	EXPECT_EQ(copy.TileAt(0, 0), 0u);
}
