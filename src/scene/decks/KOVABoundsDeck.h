// KOVABoundsDeck.h: a deck that draws nothing: a table of boxes and, per item, the box it
// uses. Set as another deck's bounds deck, it gives that deck's item bounds, so props can be
// culled and sorted by hand-made bounds.
#pragma once
#include <scene/decks/KOVADeck.h>
#include <core/containers/USLeanArray.h>

class KOVABoundsDeck : public KOVADeck {
	USLeanArray<USBox> mBoxes;
	USLeanArray<uint32_t> mIndices;  ///< box number (from 0) per item

	static int _reserveBounds(lua_State* L);
	static int _reserveIndices(lua_State* L);
	static int _setBounds(lua_State* L);
	static int _setIndex(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVABoundsDeck)

	KOVABoundsDeck();
	~KOVABoundsDeck() override;

	/// count boxes, each -0.5..0.5 on every axis.
	void ReserveBounds(uint32_t count);
	/// count entries; item i + 1 uses box i.
	void ReserveIndices(uint32_t count);
	/// Box index (from 0), each axis reordered; false outside the table.
	bool SetBounds(uint32_t index, const USBox& box);
	/// Item (from 0) uses box (from 0); false outside the table.
	bool SetIndex(uint32_t item, uint32_t box);
	uint32_t GetBoxCount() const { return mBoxes.Size(); }
	uint32_t GetIndexCount() const { return mIndices.Size(); }

	/// The zero box without boxes; otherwise the union of every box.
	USBox ComputeDeckBounds() override;
	/// Box indices[(item - 1) mod index count] mod box count; the zero box while either
	/// table is empty.
	USBox ComputeItemBounds(uint32_t item) override;

	void FillMethodTable(KOVALuaState& state) override;
};
