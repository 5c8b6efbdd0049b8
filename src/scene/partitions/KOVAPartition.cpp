// KOVAPartition.cpp: membership, filing by bounds, levels and plane, the four queries and
// the Lua methods.
#include <scene/partitions/KOVAPartition.h>
#include <scene/layers/KOVALayer.h>
#include <scene/partitions/KOVAPartitionResultList.h>
#include <scene/partitions/KOVAPartitionResultMgr.h>
#include <scene/props/KOVAProp.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USViewVolume.h>

#include <cmath>

KOVAPartition::KOVAPartition() {
	RTTI_BEGIN(KOVAPartition)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAPartition::~KOVAPartition() {
	Clear();
	for (KOVAProp* prop : mWalkReleases) prop->DropRef();
}

//----------------------------------------------------------------//
// Membership

void KOVAPartition::AddProp(KOVAProp& prop) {
	if (prop.mPartition == this) return;
	// A layer filed here must not draw this partition again (it would draw itself, and the
	// held references would form a loop that is never freed).
	if (!KOVALayer::CanHold(prop, this)) {
		LogPrintf("KOVAPartition: refused a layer that would be drawn inside itself\n");
		return;
	}
	RetainHeldObject(&prop);
	if (prop.mPartition) prop.mPartition->DropProp(prop);
	PrioritizeProp(prop);
	mEmpties.InsertProp(prop, nullptr);
	prop.mPartition = this;
	prop.RequestUpdate();
}

void KOVAPartition::DropProp(KOVAProp& prop) {
	if (prop.mPartition != this) return;
	if (prop.mCell) prop.mCell->RemoveProp(prop);
	prop.mCell = nullptr;
	prop.mLevel = nullptr;
	prop.mPartition = nullptr;
	if (mWalkDepth) {
		prop.AddRef();
		mWalkReleases.push_back(&prop);
	}
	ReleaseHeldObject(&prop);  // may destroy the prop: nothing touches it after this
}

void KOVAPartition::EndWalk() {
	if (mWalkDepth == 0 || --mWalkDepth > 0) return;
	// Taken out first: a prop freed here may run code that drops more props.
	std::vector<KOVAProp*> releases;
	releases.swap(mWalkReleases);
	for (KOVAProp* prop : releases) prop->DropRef();
}

void KOVAPartition::PrioritizeProp(KOVAProp& prop) {
	if (prop.mPriority != KOVAProp::PRIORITY_UNSET) return;
	prop.mPriority = mPriorityCounter;
	mPriorityCounter = (int32_t)(((uint32_t)mPriorityCounter + 1u) & 0x7FFFFFFFu);
}

void KOVAPartition::UpdateProp(KOVAProp& prop, uint32_t status) {
	if (prop.mPartition != this) return;
	prop.mLevel = nullptr;

	if (status == KOVAProp::BOUNDS_GLOBAL) {
		mGlobals.InsertProp(prop, nullptr);
		return;
	}
	if (status != KOVAProp::BOUNDS_OK) {
		mEmpties.InsertProp(prop, nullptr);
		return;
	}

	USMetaRect<float> rect = prop.mWorldBounds.GetRectForPlane(mPlane);
	float width = rect.Width();
	float height = rect.Height();
	// A NaN on either axis leaves no size (std::max would keep or drop it by argument order).
	bool measurable = width == width && height == height;
	float size = width > height ? width : height;
	if (!measurable || !(size > 0.0f)) {
		mEmpties.InsertProp(prop, nullptr);
		return;
	}

	// The level with the smallest cells that still hold the prop; the earlier one on a tie.
	KOVAPartitionLevel* best = nullptr;
	for (uint32_t i = 0; i < mLevels.Size(); ++i) {
		KOVAPartitionLevel& level = mLevels[i];
		if (!level.HasCells() || !(level.GetCellSize() >= size)) continue;
		if (!best || level.GetCellSize() < best->GetCellSize()) best = &level;
	}
	if (best) {
		best->PlaceProp(prop, rect);
	} else {
		mBiggies.InsertProp(prop, nullptr);
	}
}

void KOVAPartition::Clear() {
	for (uint32_t i = 0; i < mLevels.Size(); ++i) mLevels[i].ClearProps();
	mBiggies.Clear();
	mGlobals.Clear();
	mEmpties.Clear();
}

//----------------------------------------------------------------//
// Levels and plane

void KOVAPartition::MoveAllToEmptyList() {
	for (uint32_t i = 0; i < mLevels.Size(); ++i) mLevels[i].MoveAllTo(mEmpties);
	mBiggies.MoveAllTo(mEmpties);
	mGlobals.MoveAllTo(mEmpties);
	mEmpties.ScheduleProps();
}

bool KOVAPartition::ReserveLevels(uint32_t count) {
	if (count > MAX_LEVELS) {
		LogPrintf("KOVAPartition: %u levels refused (at most %u); levels unchanged\n", count, MAX_LEVELS);
		return false;
	}
	// Scheduled now, refiled by the next update pass against the new levels.
	MoveAllToEmptyList();
	mLevels.Init(count);
	return true;
}

bool KOVAPartition::SetLevel(uint32_t index, float cellSize, uint32_t columns, uint32_t rows) {
	if (index >= mLevels.Size()) return false;
	if (!KOVAPartitionLevel::IsAcceptableSize(columns, rows)) {
		LogPrintf("KOVAPartition: a level of %u x %u cells refused (at most %u cells); level unchanged\n", columns,
		          rows, KOVAPartitionLevel::MAX_CELLS);
		return false;
	}
	MoveAllToEmptyList();
	bool made = mLevels[index].Init(cellSize, columns, rows);
	if (!made) LogPrintf("KOVAPartition: no memory for a level of %u x %u cells; the level has no cells\n", columns, rows);
	return made;
}

void KOVAPartition::SetPlane(uint32_t plane) {
	if (plane == mPlane) return;
	MoveAllToEmptyList();
	mPlane = plane;
}

//----------------------------------------------------------------//
// Queries

uint32_t KOVAPartition::QueryPoint(KOVAPartitionResultList& results, const KOVAProp* ignore,
                                   const USMetaVec3D<float>& point, uint32_t mask) {
	results.Reset();
	USBox box;
	box.Init(point);
	USMetaRect<float> rect = box.GetRectForPlane(mPlane);
	for (uint32_t i = 0; i < mLevels.Size(); ++i) {
		mLevels[i].GatherPoint(results, ignore, point, rect.mXMin, rect.mYMin, mask);
	}
	mBiggies.GatherPoint(results, ignore, point, mask);
	mGlobals.GatherAll(results, ignore, mask);
	return results.GetCount();
}

uint32_t KOVAPartition::QueryRay(KOVAPartitionResultList& results, const KOVAProp* ignore,
                                 const USMetaVec3D<float>& origin, const USMetaVec3D<float>& direction,
                                 uint32_t mask) {
	results.Reset();
	// A direction of NaNs (a zero direction normalised) would pass every slab test.
	if (!std::isfinite(direction.mX) || !std::isfinite(direction.mY) || !std::isfinite(direction.mZ)) return 0;
	for (uint32_t i = 0; i < mLevels.Size(); ++i) mLevels[i].GatherRay(results, ignore, origin, direction, mask);
	mBiggies.GatherRay(results, ignore, origin, direction, mask);
	mGlobals.GatherRay(results, ignore, origin, direction, mask);
	return results.GetCount();
}

uint32_t KOVAPartition::QueryBox(KOVAPartitionResultList& results, const KOVAProp* ignore, const USBox& box,
                                 uint32_t mask) {
	results.Reset();
	USBox ordered = box;
	ordered.Bless();
	USMetaRect<float> rect = ordered.GetRectForPlane(mPlane);
	for (uint32_t i = 0; i < mLevels.Size(); ++i) mLevels[i].GatherBox(results, ignore, ordered, rect, mask);
	mBiggies.GatherBox(results, ignore, ordered, mask);
	mGlobals.GatherAll(results, ignore, mask);
	return results.GetCount();
}

uint32_t KOVAPartition::QueryViewVolume(KOVAPartitionResultList& results, const KOVAProp* ignore,
                                        const USViewVolume& volume, uint32_t mask) {
	results.Reset();
	USMetaRect<float> rect = volume.mBounds.GetRectForPlane(mPlane);
	for (uint32_t i = 0; i < mLevels.Size(); ++i) mLevels[i].GatherViewVolume(results, ignore, volume, rect, mask);
	mBiggies.GatherViewVolume(results, ignore, volume, mask);
	mGlobals.GatherAll(results, ignore, mask);
	return results.GetCount();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAPartition
/// Area: Scene
/// A spatial index of props, filed by their world bounds in grid levels of different cell sizes (props too large for every level go in a global list), which answers which props are at a point, along a ray or in a rectangle. A layer keeps its props in one. Sort modes are KOVALayer's SORT_ constants.
/// Made by: KOVAPartition.new(), or layer:getPartition()
/// Constants: PLANE_XY, PLANE_XZ, PLANE_YZ: the plane the cell grids lie in
/// Example:
///     local hits = { layer:getPartition():propListForPoint(x, y, 0, KOVALayer.SORT_PRIORITY_DESCENDING) }
///     if hits[1] then print("top prop", hits[1]) end
void KOVAPartition::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "PLANE_XY", (uint32_t)PLANE_XY);
	state.SetField(-1, "PLANE_XZ", (uint32_t)PLANE_XZ);
	state.SetField(-1, "PLANE_YZ", (uint32_t)PLANE_YZ);
}

void KOVAPartition::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"clear", _clear},
		{"insertProp", _insertProp},
		{"propForPoint", _propForPoint},
		{"propForRay", _propForRay},
		{"propListForPoint", _propListForPoint},
		{"propListForRay", _propListForRay},
		{"propListForRect", _propListForRect},
		{"removeProp", _removeProp},
		{"reserveLevels", _reserveLevels},
		{"setLevel", _setLevel},
		{"setPlane", _setPlane},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

namespace {

// Origin from arguments 2-4, direction from 5-7 divided by its length (NaNs for a zero
// direction, which the ray query turns down).
void ReadRay(KOVALuaState& state, USMetaVec3D<float>& origin, USMetaVec3D<float>& direction) {
	origin.Init(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f));
	direction.Init(state.GetFloat(5, 0.0f), state.GetFloat(6, 0.0f), state.GetFloat(7, 0.0f));
	direction.Scale(1.0f / direction.Length());
}

} // namespace

int KOVAPartition::SortAndPush(KOVALuaState& state, KOVAPartitionResultList& results, int idx,
                               uint32_t defaultMode) {
	if (results.GetCount() == 0) return 0;
	uint32_t mode = state.GetUInt(idx, defaultMode);
	results.MakeSortKeys(mode, state.GetFloat(idx + 1, 0.0f), state.GetFloat(idx + 2, 0.0f),
	                     state.GetFloat(idx + 3, 0.0f), state.GetFloat(idx + 4, 1.0f));
	results.SortResults(mode);
	return results.PushPropsToLua(state);
}

/// Lua: partition:clear() -> nil
/// Removes every prop.
int KOVAPartition::_clear(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "U")
	self->Clear();
	return 0;
}

/// Lua: partition:insertProp(prop: KOVAProp) -> nil
/// Adds a prop (taking it from any partition it was in); anything but a prop is ignored.
/// Param: prop: the prop to file in this partition
int KOVAPartition::_insertProp(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "UU")
	KOVAProp* prop = state.GetLuaObject<KOVAProp>(2, true);
	if (!prop) return 0;
	self->AddProp(*prop);
	prop->RequestUpdate();
	return 0;
}

/// Lua: partition:propForPoint(x: number, y: number, [z: number = 0], [sortMode: integer = KOVALayer.SORT_PRIORITY_ASCENDING], [xScale: number = 0], [yScale: number = 0], [zScale: number = 0], [priorityScale: number = 1]) -> prop: KOVAProp?
/// Returns the prop whose bounds hold the world point and whose key is largest for the sort mode (by default the highest priority, the one drawn on top); nothing when none.
/// Param: x: the x of the point, in world units
/// Param: y: the y of the point, in world units
/// Param: z: the z of the point, in world units; absent means 0
/// Param: sortMode: a KOVALayer SORT_ constant picking the key; absent means SORT_PRIORITY_ASCENDING
/// Param: xScale: the weight of x in the vector sorts; absent means 0
/// Param: yScale: the weight of y in the vector sorts; absent means 0
/// Param: zScale: the weight of z in the vector sorts; absent means 0
/// Param: priorityScale: the weight of priority in the vector sorts; absent means 1
/// Return: prop: the prop with the largest key; nil when no bounds hold the point
int KOVAPartition::_propForPoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "UNN")
	USMetaVec3D<float> point(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f));
	KOVAPartitionResultLease lease;
	KOVAPartitionResultList& results = lease.List();
	if (self->QueryPoint(results, nullptr, point, 0xFFFFFFFF) == 0) return 0;
	results.MakeSortKeys(state.GetUInt(5, KOVAPartitionResultList::SORT_PRIORITY_ASCENDING), state.GetFloat(6, 0.0f),
	                     state.GetFloat(7, 0.0f), state.GetFloat(8, 0.0f), state.GetFloat(9, 1.0f));
	state.PushObject(results.TopProp());
	return 1;
}

/// Lua: partition:propForRay(x: number, y: number, [z: number = 0], [dx: number = 0], [dy: number = 0], [dz: number = 0]) -> prop: KOVAProp?
/// Returns, of the props whose bounds the ray from (x, y, z) along (dx, dy, dz) enters, the one it enters last (the farthest); nothing when none or for a zero direction.
/// Param: x: the x of the ray's origin, in world units
/// Param: y: the y of the ray's origin, in world units
/// Param: z: the z of the ray's origin, in world units; absent means 0
/// Param: dx: the x of the ray's direction; absent means 0
/// Param: dy: the y of the ray's direction; absent means 0
/// Param: dz: the z of the ray's direction; absent means 0
/// Return: prop: the prop entered last; nil when the ray meets none
int KOVAPartition::_propForRay(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "UNN")
	USMetaVec3D<float> origin;
	USMetaVec3D<float> direction;
	ReadRay(state, origin, direction);
	KOVAPartitionResultLease lease;
	KOVAPartitionResultList& results = lease.List();
	if (self->QueryRay(results, nullptr, origin, direction, 0xFFFFFFFF) == 0) return 0;
	state.PushObject(results.TopProp());
	return 1;
}

/// Lua: partition:propListForPoint(x: number, y: number, [z: number = 0], [sortMode: integer = KOVALayer.SORT_NONE], [xScale: number = 0], [yScale: number = 0], [zScale: number = 0], [priorityScale: number = 1]) -> ...: KOVAProp
/// Returns every prop whose bounds hold the world point, one result each, in the sort mode's order.
/// Param: x: the x of the point, in world units
/// Param: y: the y of the point, in world units
/// Param: z: the z of the point, in world units; absent means 0
/// Param: sortMode: a KOVALayer SORT_ constant; absent means SORT_NONE (gathering order)
/// Param: xScale: the weight of x in the vector sorts; absent means 0
/// Param: yScale: the weight of y in the vector sorts; absent means 0
/// Param: zScale: the weight of z in the vector sorts; absent means 0
/// Param: priorityScale: the weight of priority in the vector sorts; absent means 1
/// Return: ...: the props whose bounds hold the point; none when no prop does
int KOVAPartition::_propListForPoint(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "UNN")
	USMetaVec3D<float> point(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f));
	KOVAPartitionResultLease lease;
	self->QueryPoint(lease.List(), nullptr, point, 0xFFFFFFFF);
	return SortAndPush(state, lease.List(), 5, KOVAPartitionResultList::SORT_NONE);
}

/// Lua: partition:propListForRay(x: number, y: number, [z: number = 0], [dx: number = 0], [dy: number = 0], [dz: number = 0], [sortMode: integer = 2], [xScale: number = 0], [yScale: number = 0], [zScale: number = 0], [priorityScale: number = 1]) -> ...: KOVAProp
/// Returns every prop whose bounds the ray enters, one result each; the default mode (2) orders them by where the ray enters, nearest first.
/// Param: x: the x of the ray's origin, in world units
/// Param: y: the y of the ray's origin, in world units
/// Param: z: the z of the ray's origin, in world units; absent means 0
/// Param: dx: the x of the ray's direction; absent means 0
/// Param: dy: the y of the ray's direction; absent means 0
/// Param: dz: the z of the ray's direction; absent means 0
/// Param: sortMode: a KOVALayer SORT_ constant; absent means 2 (by entry distance)
/// Param: xScale: the weight of x in the vector sorts; absent means 0
/// Param: yScale: the weight of y in the vector sorts; absent means 0
/// Param: zScale: the weight of z in the vector sorts; absent means 0
/// Param: priorityScale: the weight of priority in the vector sorts; absent means 1
/// Return: ...: the props whose bounds the ray enters; none when no prop is met
int KOVAPartition::_propListForRay(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "UNN")
	USMetaVec3D<float> origin;
	USMetaVec3D<float> direction;
	ReadRay(state, origin, direction);
	KOVAPartitionResultLease lease;
	self->QueryRay(lease.List(), nullptr, origin, direction, 0xFFFFFFFF);
	return SortAndPush(state, lease.List(), 8, KOVAPartitionResultList::SORT_KEY);
}

/// Lua: partition:propListForRect(xMin: number, yMin: number, xMax: number, yMax: number, [sortMode: integer = KOVALayer.SORT_NONE], [xScale: number = 0], [yScale: number = 0], [zScale: number = 0], [priorityScale: number = 1]) -> ...: KOVAProp
/// Returns every prop whose bounds meet the rectangle (at z 0), one result each, in the sort mode's order.
/// Param: xMin: the left edge of the rectangle, in world units
/// Param: yMin: the bottom edge of the rectangle, in world units
/// Param: xMax: the right edge of the rectangle, in world units
/// Param: yMax: the top edge of the rectangle, in world units
/// Param: sortMode: a KOVALayer SORT_ constant; absent means SORT_NONE (gathering order)
/// Param: xScale: the weight of x in the vector sorts; absent means 0
/// Param: yScale: the weight of y in the vector sorts; absent means 0
/// Param: zScale: the weight of z in the vector sorts; absent means 0
/// Param: priorityScale: the weight of priority in the vector sorts; absent means 1
/// Return: ...: the props whose bounds meet the rectangle; none when no prop does
int KOVAPartition::_propListForRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "UNNNN")
	USBox box;
	box.mMin.Init(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), 0.0f);
	box.mMax.Init(state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f), 0.0f);
	KOVAPartitionResultLease lease;
	self->QueryBox(lease.List(), nullptr, box, 0xFFFFFFFF);
	return SortAndPush(state, lease.List(), 6, KOVAPartitionResultList::SORT_NONE);
}

/// Lua: partition:removeProp(prop: KOVAProp) -> nil
/// Removes a prop from this partition; a prop of another partition stays there.
/// Param: prop: the prop to take out of this partition
int KOVAPartition::_removeProp(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "UU")
	KOVAProp* prop = state.GetLuaObject<KOVAProp>(2, true);
	if (!prop) return 0;
	self->DropProp(*prop);  // the argument's userdata keeps the prop alive
	prop->RequestUpdate();
	return 0;
}

/// Lua: partition:reserveLevels(count: integer) -> nil
/// Makes count grid levels, dropping the old ones (their props are filed again).
/// Param: count: the number of levels, at most 1,024 (more logs and changes nothing)
int KOVAPartition::_reserveLevels(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "UN")
	self->ReserveLevels(state.GetUInt(2, 0));
	return 0;
}

/// Lua: partition:setLevel(levelID: integer, cellSize: number, xCells: integer, yCells: integer) -> nil
/// Sets level levelID (from 1) to a grid of xCells by yCells cells of cellSize world units. Props are filed in the smallest level whose cells hold them.
/// Param: levelID: the level to set, from 1 to the reserved count (others are ignored)
/// Param: cellSize: the side of a cell, in world units
/// Param: xCells: the number of columns (at most 4,194,304 cells in all)
/// Param: yCells: the number of rows (at most 4,194,304 cells in all)
int KOVAPartition::_setLevel(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "UNNNN")
	uint32_t levelID = state.GetUInt(2, 1);
	if (levelID < 1) return 0;
	self->SetLevel(levelID - 1, state.GetFloat(3, 1.0f), state.GetUInt(4, 0), state.GetUInt(5, 0));
	return 0;
}

/// Lua: partition:setPlane([plane: integer = KOVAPartition.PLANE_XY]) -> nil
/// Sets the plane the cell grids lie in (PLANE_XY for 2D games).
/// Param: plane: the grids' plane, PLANE_XY, PLANE_XZ or PLANE_YZ; absent means PLANE_XY
int KOVAPartition::_setPlane(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPartition, "U")
	self->SetPlane(state.GetUInt(2, PLANE_XY));
	return 0;
}
