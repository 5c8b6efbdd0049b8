// KOVAPartition.h: the spatial index of props that layers draw from and scripts pick with.
// Every prop it holds sits in exactly one place: a cell of one of its levels (uniform grids,
// each with its own cell size), or the empty, global or oversize list. Queries by point,
// ray, box and view volume fill a result list, which callers sort and walk.
#pragma once
#include <scene/partitions/KOVAPartitionCell.h>
#include <scene/partitions/KOVAPartitionLevel.h>
#include <core/containers/USLeanArray.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/math/USBox.h>
#include <cstdint>
#include <vector>

class KOVAPartitionResultList;
class KOVAProp;
class USViewVolume;

class KOVAPartition : public virtual KOVALuaObject {
public:
	/// Which two world axes the levels index.
	enum : uint32_t {
		PLANE_XY = USBox::PLANE_XY,
		PLANE_XZ = USBox::PLANE_XZ,
		PLANE_YZ = USBox::PLANE_ZY,  ///< z as the first coordinate, y as the second
	};
	/// The most levels a partition takes (every query walks them all).
	static constexpr uint32_t MAX_LEVELS = 1024;

private:
	USLeanArray<KOVAPartitionLevel> mLevels;
	KOVAPartitionCell mEmpties;   ///< nothing to show, or waiting for their first filing
	KOVAPartitionCell mGlobals;   ///< cover everything (repeating grids)
	KOVAPartitionCell mBiggies;   ///< bounded, but larger than every level's cells
	int32_t mPriorityCounter = 0; ///< kept within 0 .. 0x7FFFFFFF
	uint32_t mPlane = PLANE_XY;

	// While a layer walks query results, a prop dropped from here (by a script the drawing
	// calls) stays alive until the walk ends: the results still point at it.
	uint32_t mWalkDepth = 0;
	std::vector<KOVAProp*> mWalkReleases;

	static int _clear(lua_State* L);
	static int _insertProp(lua_State* L);
	static int _propForPoint(lua_State* L);
	static int _propForRay(lua_State* L);
	static int _propListForPoint(lua_State* L);
	static int _propListForRay(lua_State* L);
	static int _propListForRect(lua_State* L);
	static int _removeProp(lua_State* L);
	static int _reserveLevels(lua_State* L);
	static int _setLevel(lua_State* L);
	static int _setPlane(lua_State* L);

	/// Makes keys for the mode and scales read from argument idx on, sorts, and pushes
	/// the props in order; the shared tail of the list methods.
	static int SortAndPush(KOVALuaState& state, KOVAPartitionResultList& results, int idx, uint32_t defaultMode);

public:
	KOVA_DECL_LUA_FACTORY(KOVAPartition)

	KOVAPartition();
	/// Clears the partition: every prop leaves (and is released).
	~KOVAPartition() override;

	//----------------------------------------------------------------//
	// Membership
	/// Retains the prop, takes it from its old partition, gives it a priority when it has
	/// none, links it into the empty list and schedules its update. Nothing when it is
	/// already here, or when it is a layer that would then draw itself.
	void AddProp(KOVAProp& prop);
	/// Unlinks the prop, clears its partition, cell and level and releases it; nothing for
	/// a prop of another partition.
	void DropProp(KOVAProp& prop);
	/// Files the prop by its world bounds and bounds status (KOVAProp::BOUNDS_*).
	void UpdateProp(KOVAProp& prop, uint32_t status);
	/// A prop with no priority gets the counter's value; the counter moves on, wrapping
	/// within 0 .. 0x7FFFFFFF.
	void PrioritizeProp(KOVAProp& prop);
	/// Takes every prop out: the levels' cells in order, then the oversize, global and
	/// empty lists.
	void Clear();
	/// A walk over query results starts: props dropped until the matching EndWalk keep a
	/// reference until then, so the walk never meets a freed prop. Walks nest.
	void BeginWalk() { ++mWalkDepth; }
	/// Ends a walk; the last one to end drops the references kept since the first began.
	void EndWalk();

	//----------------------------------------------------------------//
	// Levels and plane (each change sends every prop back to the empty list and schedules
	// them, so the next node updates refile everything)
	/// Replaces the levels by count levels without cells; false (nothing changed) above
	/// MAX_LEVELS.
	bool ReserveLevels(uint32_t count);
	/// Level index (from 0) gets the cell size and columns x rows fresh cells. False, with
	/// nothing changed, for an index outside the reserved levels or too many cells.
	bool SetLevel(uint32_t index, float cellSize, uint32_t columns, uint32_t rows);
	void SetPlane(uint32_t plane);
	/// Every prop of the levels, the oversize and the global list to the empty list, then
	/// every prop there scheduled.
	void MoveAllToEmptyList();

	//----------------------------------------------------------------//
	// Queries: each resets the list, adds the hits of the levels (in order), then of the
	// oversize list, then of the global list, and returns the count. A prop counts when it
	// is not `ignore` and the mask is 0 or shares a bit with its query mask.
	uint32_t QueryPoint(KOVAPartitionResultList& results, const KOVAProp* ignore, const USMetaVec3D<float>& point,
	                    uint32_t mask);
	/// The direction must be of unit length; one with a NaN or infinite component finds nothing.
	uint32_t QueryRay(KOVAPartitionResultList& results, const KOVAProp* ignore, const USMetaVec3D<float>& origin,
	                  const USMetaVec3D<float>& direction, uint32_t mask);
	/// The box's axes are put in order first.
	uint32_t QueryBox(KOVAPartitionResultList& results, const KOVAProp* ignore, const USBox& box, uint32_t mask);
	uint32_t QueryViewVolume(KOVAPartitionResultList& results, const KOVAProp* ignore, const USViewVolume& volume,
	                         uint32_t mask);

	//----------------------------------------------------------------//
	uint32_t GetPlane() const { return mPlane; }
	int32_t GetPriorityCounter() const { return mPriorityCounter; }
	uint32_t GetLevelCount() const { return mLevels.Size(); }
	const KOVAPartitionLevel& GetLevel(uint32_t index) const { return mLevels[index]; }
	const KOVAPartitionCell& GetEmptyList() const { return mEmpties; }
	const KOVAPartitionCell& GetGlobalList() const { return mGlobals; }
	const KOVAPartitionCell& GetOversizeList() const { return mBiggies; }

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
