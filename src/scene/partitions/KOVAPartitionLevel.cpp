// KOVAPartitionLevel.cpp: cell geometry, filing, moving props out, and the cells each
// query visits.
#include <scene/partitions/KOVAPartitionLevel.h>
#include <scene/props/KOVAProp.h>

#include <cmath>

namespace {

// Far beyond any world, yet sums of a few of them stay far inside 64 bits.
constexpr double CELL_LIMIT = 1099511627776.0;  // 2^40

// The % operator keeps the sign of the dividend, so a negative remainder is shifted up by one
// size: Wrap(-1, 8) gives 7. The size must not be 0; callers check HasCells first.
int64_t Wrap(int64_t value, uint32_t size) {
	int64_t n = (int64_t)size;
	int64_t r = value % n;
	return r < 0 ? r + n : r;
}

} // namespace

bool KOVAPartitionLevel::IsAcceptableSize(uint32_t columns, uint32_t rows) {
	// Multiplied in 32 bits, 65536 x 65536 would come out as 0 and pass. A zero count is accepted
	// and gives a level without cells.
	return (uint64_t)columns * (uint64_t)rows <= MAX_CELLS;
}

bool KOVAPartitionLevel::Init(float cellSize, uint32_t columns, uint32_t rows) {
	if (!IsAcceptableSize(columns, rows)) return false;
	// Cannot overflow, since the product was just checked against MAX_CELLS.
	uint32_t total = columns * rows;
	mCells.Init(total);
	if (mCells.Size() != total) {
		// Out of memory: a level without cells, which everything skips.
		mCellSize = 0.0f;
		mColumns = mRows = 0;
		return false;
	}
	mCellSize = cellSize;
	mColumns = columns;
	mRows = rows;
	return true;
}

int64_t KOVAPartitionLevel::CellIndex(float coordinate) const {
	// Floor, not truncation: with cells of 10, coordinate -5 belongs to cell -1, while a cast
	// alone would put it in cell 0 together with 5.
	double cell = std::floor((double)(coordinate / mCellSize));
	// Only NaN differs from itself. It must be caught before the casts below, as must infinities
	// and huge values, because converting them to an integer is undefined.
	if (!(cell == cell)) return 0;
	if (cell > CELL_LIMIT) return (int64_t)CELL_LIMIT;
	if (cell < -CELL_LIMIT) return -(int64_t)CELL_LIMIT;
	return (int64_t)cell;
}

KOVAPartitionCell& KOVAPartitionLevel::CellAt(int64_t column, int64_t row) {
	// Both parts are wrapped, so the index stays inside the array: on 4 columns by 3 rows, (-1, 4)
	// becomes 3 + 4 x 1 = 7.
	return mCells[(uint32_t)(Wrap(column, mColumns) + (int64_t)mColumns * Wrap(row, mRows))];
}

const KOVAPartitionCell& KOVAPartitionLevel::CellAt(int64_t column, int64_t row) const {
	return mCells[(uint32_t)(Wrap(column, mColumns) + (int64_t)mColumns * Wrap(row, mRows))];
}

uint32_t KOVAPartitionLevel::AddressOfPoint(float u, float v) const {
	// Address 0 is also a real cell, so a caller must ask HasCells to tell the two apart.
	if (!HasCells()) return 0;
	return (uint32_t)(Wrap(CellIndex(u), mColumns) + (int64_t)mColumns * Wrap(CellIndex(v), mRows));
}

void KOVAPartitionLevel::PlaceProp(KOVAProp& prop, const USMetaRect<float>& rect) {
	if (!HasCells()) return;
	float u = (rect.mXMin + rect.mXMax) * 0.5f;
	float v = (rect.mYMin + rect.mYMax) * 0.5f;
	// One cell only, whatever the prop's extent; the queries make up for it by reaching half a
	// cell further.
	CellAt(CellIndex(u), CellIndex(v)).InsertProp(prop, this);
}

void KOVAPartitionLevel::MoveAllTo(KOVAPartitionCell& dest) {
	for (uint32_t i = 0; i < mCells.Size(); ++i) mCells[i].MoveAllTo(dest);
}

void KOVAPartitionLevel::ClearProps() {
	for (uint32_t i = 0; i < mCells.Size(); ++i) mCells[i].Clear();
}

template <typename VISIT>
void KOVAPartitionLevel::VisitRect(const USMetaRect<float>& rect, VISIT visit) const {
	// With cells of 10, x from 12 to 18 grows to 7 to 23 and covers columns 0 to 2.
	float half = mCellSize * 0.5f;
	int64_t c0 = CellIndex(rect.mXMin - half);
	int64_t c1 = CellIndex(rect.mXMax + half);
	int64_t r0 = CellIndex(rect.mYMin - half);
	int64_t r1 = CellIndex(rect.mYMax + half);
	// Past one full turn the wrapped cells would repeat: visit each once.
	int64_t columns = c1 < c0 ? 0 : c1 - c0 + 1;
	int64_t rows = r1 < r0 ? 0 : r1 - r0 + 1;
	// Three columns wanted from a level of two become two; starting at any c0, they still wrap
	// onto each column once.
	if (columns > (int64_t)mColumns) columns = mColumns;
	if (rows > (int64_t)mRows) rows = mRows;
	for (int64_t r = 0; r < rows; ++r) {
		for (int64_t c = 0; c < columns; ++c) visit(CellAt(c0 + c, r0 + r));
	}
}

void KOVAPartitionLevel::GatherPoint(KOVAPartitionResultList& results, const KOVAProp* ignore,
                                     const USMetaVec3D<float>& point, float u, float v, uint32_t mask) const {
	if (!HasCells()) return;
	// A prop holding the point is no larger than a cell and filed by its centre, which thus
	// lies within half a cell of the point: in the block of cells from (u - s/2, v + s/2).
	float half = mCellSize * 0.5f;
	// With cells of 10 and u = v = 12, c is 0 and r is 1, so the block spans 0 to 20 on both axes.
	int64_t c = CellIndex(u - half);
	int64_t r = CellIndex(v + half);
	CellAt(c, r).GatherPoint(results, ignore, point, mask);
	// With a single column, c + 1 wraps back to the same cell and its props would be gathered
	// twice.
	if (mColumns > 1) CellAt(c + 1, r).GatherPoint(results, ignore, point, mask);
	if (mRows > 1) {
		CellAt(c, r - 1).GatherPoint(results, ignore, point, mask);
		if (mColumns > 1) CellAt(c + 1, r - 1).GatherPoint(results, ignore, point, mask);
	}
}

void KOVAPartitionLevel::GatherRay(KOVAPartitionResultList& results, const KOVAProp* ignore,
                                   const USMetaVec3D<float>& origin, const USMetaVec3D<float>& direction,
                                   uint32_t mask) const {
	for (uint32_t i = 0; i < mCells.Size(); ++i) mCells[i].GatherRay(results, ignore, origin, direction, mask);
}

void KOVAPartitionLevel::GatherBox(KOVAPartitionResultList& results, const KOVAProp* ignore, const USBox& box,
                                   const USMetaRect<float>& rect, uint32_t mask) const {
	if (!HasCells()) return;
	// The rectangle only picks cells; the box goes along because wrapping can put distant props in
	// them.
	VisitRect(rect, [&](const KOVAPartitionCell& cell) { cell.GatherBox(results, ignore, box, mask); });
}

void KOVAPartitionLevel::GatherViewVolume(KOVAPartitionResultList& results, const KOVAProp* ignore,
                                          const USViewVolume& volume, const USMetaRect<float>& rect,
                                          uint32_t mask) const {
	if (!HasCells()) return;
	VisitRect(rect, [&](const KOVAPartitionCell& cell) { cell.GatherViewVolume(results, ignore, volume, mask); });
}
