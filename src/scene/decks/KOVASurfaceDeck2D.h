// KOVASurfaceDeck2D.h: a deck of line surfaces (the walkable edges of a level, say): each
// item is a list of 2D edges with their bounding rectangle. It draws nothing; props showing
// it take part in partition queries by its content mask and report its bounds.
#pragma once
#include <scene/decks/KOVADeck.h>
#include <core/containers/USLeanArray.h>

/// One edge: from (x0, y0) to (x1, y1).
struct USEdge2D {
	USMetaVec2D<float> mV0;
	USMetaVec2D<float> mV1;
};

/// One surface list: its edges and the rectangle of their end points.
struct KOVASurfaceBrush2D {
	USLeanArray<USEdge2D> mEdges;
	USMetaRect<float> mBounds;

	KOVASurfaceBrush2D() { mBounds.Init(0.0f, 0.0f, 0.0f, 0.0f); }
};

class KOVASurfaceDeck2D : public KOVADeck {
	USLeanArray<KOVASurfaceBrush2D> mBrushes;

	static int _reserveSurfaceLists(lua_State* L);
	static int _reserveSurfaces(lua_State* L);
	static int _setSurface(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVASurfaceDeck2D)

	/// Content mask 6: surfaces, not pictures.
	KOVASurfaceDeck2D();
	~KOVASurfaceDeck2D() override;

	uint32_t GetListCount() const { return mBrushes.Size(); }
	const KOVASurfaceBrush2D* GetList(uint32_t list) const { return list < mBrushes.Size() ? &mBrushes[list] : nullptr; }
	/// count empty lists (bounds at the origin).
	void ReserveLists(uint32_t count);
	/// Replaces the edges of list (from 0) by count edges at the origin; false without the list.
	bool ReserveSurfaces(uint32_t list, uint32_t count);
	/// Edge surface of list (both from 0). Surface 0 restarts the list's bounds at the first
	/// point; any other grows them by both points. Marks the deck bounds stale whenever
	/// the list exists.
	void SetSurface(uint32_t list, uint32_t surface, const USEdge2D& edge);

	/// The union of the origin and every list's bounds, z 0..0.
	USBox ComputeDeckBounds() override;
	/// List item - 1's bounds, z 0..0; the zero box without that list.
	USBox ComputeItemBounds(uint32_t item) override;

	void FillMethodTable(KOVALuaState& state) override;
};
