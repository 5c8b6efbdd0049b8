// KOVAPartitionLevel.h: one level of a partition: a uniform grid of square cells of one
// size, each cell a list of props. A prop is filed in the cell that holds the centre of its
// bounds; cell coordinates wrap around the level's columns and rows, so far-apart props may
// share a cell. The queries visit only the cells near a point or under a box.
#pragma once
#include <scene/partitions/KOVAPartitionCell.h>
#include <core/containers/USLeanArray.h>
#include <core/math/USMetaRect.h>
#include <cstdint>

class KOVAPartitionLevel {
	// The cell geometry of a rectangular grid space (offset 0, square cells), kept inline:
	// the filing and the queries run it for every prop and every query.
	USLeanArray<KOVAPartitionCell> mCells;  ///< one per cell at column + columns x row
	float mCellSize = 0.0f;
	uint32_t mColumns = 0;
	uint32_t mRows = 0;

	/// The cell coordinate of a plane coordinate (floor of coordinate / cell size); NaN
	/// gives 0 and coordinates far outside any world saturate.
	int64_t CellIndex(float coordinate) const;
	/// The cell at (column, row) after wrapping.
	KOVAPartitionCell& CellAt(int64_t column, int64_t row);
	const KOVAPartitionCell& CellAt(int64_t column, int64_t row) const;

	/// Calls visit(cell) for the cells under the rectangle grown by half a cell on each
	/// side: rows outer, columns inner, each wrapped, at most columns by rows of them.
	template <typename VISIT>
	void VisitRect(const USMetaRect<float>& rect, VISIT visit) const;

public:
	/// The most cells a level may have (about 100 MB of empty cells); larger levels are
	/// refused.
	static constexpr uint32_t MAX_CELLS = 1u << 22;

	KOVAPartitionLevel() = default;
	KOVAPartitionLevel(const KOVAPartitionLevel&) = delete;
	KOVAPartitionLevel& operator=(const KOVAPartitionLevel&) = delete;

	/// True when columns x rows, counted in 64 bits, is at most MAX_CELLS.
	static bool IsAcceptableSize(uint32_t columns, uint32_t rows);
	/// A fresh array of columns x rows empty cells (the level should hold no props: any
	/// still in its old cells are unlinked). False, with nothing changed, for an
	/// unacceptable size; false with no cells left when the memory cannot be had.
	bool Init(float cellSize, uint32_t columns, uint32_t rows);

	/// A level without cells is skipped by the filing and by every query.
	bool HasCells() const { return mCells.Size() > 0; }
	float GetCellSize() const { return mCellSize; }
	uint32_t GetColumns() const { return mColumns; }
	uint32_t GetRows() const { return mRows; }
	uint32_t GetCellCount() const { return mCells.Size(); }
	const KOVAPartitionCell& GetCell(uint32_t address) const { return mCells[address]; }
	/// The address of the cell holding the plane point (column + columns x row, wrapped).
	uint32_t AddressOfPoint(float u, float v) const;

	/// Files the prop in the cell that holds the centre of its plane rectangle.
	void PlaceProp(KOVAProp& prop, const USMetaRect<float>& rect);
	/// Moves every prop to dest (cells in address order) with no level.
	void MoveAllTo(KOVAPartitionCell& dest);
	/// Takes every prop out of its partition.
	void ClearProps();

	//----------------------------------------------------------------//
	// Gathering; (u, v) and rect are the query in the partition's plane.
	/// The two-by-two block of cells around the point (one column or row when the level
	/// has only one).
	void GatherPoint(KOVAPartitionResultList& results, const KOVAProp* ignore, const USMetaVec3D<float>& point,
	                 float u, float v, uint32_t mask) const;
	/// Every cell.
	void GatherRay(KOVAPartitionResultList& results, const KOVAProp* ignore, const USMetaVec3D<float>& origin,
	               const USMetaVec3D<float>& direction, uint32_t mask) const;
	void GatherBox(KOVAPartitionResultList& results, const KOVAProp* ignore, const USBox& box,
	               const USMetaRect<float>& rect, uint32_t mask) const;
	void GatherViewVolume(KOVAPartitionResultList& results, const KOVAProp* ignore, const USViewVolume& volume,
	                      const USMetaRect<float>& rect, uint32_t mask) const;
};
