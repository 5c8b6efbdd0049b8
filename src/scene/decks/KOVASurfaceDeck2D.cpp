// KOVASurfaceDeck2D.cpp: the surface lists, their bounds and the surface deck's Lua methods.
#include <scene/decks/KOVASurfaceDeck2D.h>
#include <core/lua/KOVABinding.h>

KOVASurfaceDeck2D::KOVASurfaceDeck2D() {
	RTTI_BEGIN(KOVASurfaceDeck2D)
		RTTI_EXTEND(KOVADeck)
	RTTI_END
	mContentMask = 6;
}

KOVASurfaceDeck2D::~KOVASurfaceDeck2D() {}

void KOVASurfaceDeck2D::ReserveLists(uint32_t count) {
	mBrushes.Init(count);
	SetBoundsDirty();
}

bool KOVASurfaceDeck2D::ReserveSurfaces(uint32_t list, uint32_t count) {
	if (list >= mBrushes.Size()) return false;
	mBrushes[list].mEdges.Init(count);
	for (uint32_t i = 0; i < mBrushes[list].mEdges.Size(); ++i) {
		mBrushes[list].mEdges[i].mV0.Init(0.0f, 0.0f);
		mBrushes[list].mEdges[i].mV1.Init(0.0f, 0.0f);
	}
	return true;
}

void KOVASurfaceDeck2D::SetSurface(uint32_t list, uint32_t surface, const USEdge2D& edge) {
	if (list >= mBrushes.Size()) return;
	KOVASurfaceBrush2D& brush = mBrushes[list];
	if (surface < brush.mEdges.Size()) {
		brush.mEdges[surface] = edge;
		if (surface == 0) {
			brush.mBounds.Init(edge.mV0);
		} else {
			brush.mBounds.Grow(edge.mV0);
		}
		brush.mBounds.Grow(edge.mV1);
	}
	SetBoundsDirty();
}

USBox KOVASurfaceDeck2D::ComputeDeckBounds() {
	USMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, 0.0f, 0.0f);
	for (uint32_t i = 0; i < mBrushes.Size(); ++i) rect.Grow(mBrushes[i].mBounds);
	return RectBox(rect);
}

USBox KOVASurfaceDeck2D::ComputeItemBounds(uint32_t item) {
	uint32_t list = item - 1u;
	if (list >= mBrushes.Size()) return ZeroBox();
	return RectBox(mBrushes[list].mBounds);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVASurfaceDeck2D : KOVADeck
/// Area: Scene
/// A deck of collision surfaces, not pictures: item n is list n of edges (line segments), found by partition queries for surfaces, for platforms and walls in a tile world.
/// Made by: KOVASurfaceDeck2D.new()
void KOVASurfaceDeck2D::FillMethodTable(KOVALuaState& state) {
	KOVADeck::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserveSurfaceLists", _reserveSurfaceLists},
		{"reserveSurfaces", _reserveSurfaces},
		{"setSurface", _setSurface},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: deck:reserveSurfaceLists(count: integer) -> nil
/// Makes count empty surface lists (items 1 to count). A bad count logs a line and changes nothing.
/// Param: count: the number of surface lists, 0 to 16,777,216
int KOVASurfaceDeck2D::_reserveSurfaceLists(lua_State* L) {
	KOVA_LUA_SETUP(KOVASurfaceDeck2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveSurfaceLists", count)) self->ReserveLists(count);
	return 0;
}

/// Lua: deck:reserveSurfaces(list: integer, count: integer) -> nil
/// Makes count edges, all at the origin, in list (from 1); a missing list is ignored.
/// Param: list: the surface list, from 1
/// Param: count: the number of edges, 0 to 16,777,216
int KOVASurfaceDeck2D::_reserveSurfaces(lua_State* L) {
	KOVA_LUA_SETUP(KOVASurfaceDeck2D, "UNN")
	uint32_t count;
	if (ReadReserveCount(state, 3, *self, "reserveSurfaces", count)) self->ReserveSurfaces(state.GetUInt(2, 1) - 1u, count);
	return 0;
}

/// Lua: deck:setSurface(list: integer, surface: integer, x0: number, y0: number, x1: number, y1: number) -> nil
/// Sets edge surface of list (both from 1) to run from (x0, y0) to (x1, y1), in model units. Set edge 1 first: it restarts the list's bounds, which the others grow.
/// Param: list: the surface list, from 1
/// Param: surface: the edge in the list, from 1
/// Param: x0: the x of the edge's start, in model units
/// Param: y0: the y of the edge's start, in model units
/// Param: x1: the x of the edge's end, in model units
/// Param: y1: the y of the edge's end, in model units
int KOVASurfaceDeck2D::_setSurface(lua_State* L) {
	KOVA_LUA_SETUP(KOVASurfaceDeck2D, "UNNNNNN")
	USEdge2D edge;
	edge.mV0.Init(state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f));
	edge.mV1.Init(state.GetFloat(6, 0.0f), state.GetFloat(7, 0.0f));
	self->SetSurface(state.GetUInt(2, 1) - 1u, state.GetUInt(3, 1) - 1u, edge);
	return 0;
}
