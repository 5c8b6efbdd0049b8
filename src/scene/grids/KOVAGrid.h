// KOVAGrid.h: a grid space with one tile value per cell: a deck index word (item number,
// flips, hide), 0 for an empty cell. Props draw it through a deck; path graphs walk it.
// Saved as the grid space's fields plus "mData", the Base64 text of the raw-deflated tiles.
#pragma once
#include <scene/grids/KOVAGridSpace.h>
#include <core/containers/USLeanArray.h>
#include <core/containers/USPointerSet.h>

class KOVADeck;
class KOVAProp;
class USStreamBase;

class KOVAGrid : public KOVAGridSpace {
	USLeanArray<uint32_t> mTiles;  ///< one per cell, at its address
	/// The props showing this grid, not held: each is here exactly while it holds this grid
	/// (its SetGrid and destructor see to it).
	USPointerSet<KOVAProp> mShownBy;
	/// The grid decks cut from this grid, not held: each is here exactly while it holds this
	/// grid (its SetGrid, also run by its destructor, sees to it).
	USPointerSet<KOVADeck> mGridDeckOf;

	static int _clearTileFlags(lua_State* L);
	static int _fill(lua_State* L);
	static int _getTile(lua_State* L);
	static int _getTileFlags(lua_State* L);
	static int _setRow(lua_State* L);
	static int _setTile(lua_State* L);
	static int _setTileFlags(lua_State* L);
	static int _streamTilesIn(lua_State* L);
	static int _streamTilesOut(lua_State* L);
	static int _toggleTileFlags(lua_State* L);

	/// The shared body of the four flag methods: tile = op(tile, mask); pushes the result
	/// only for getTileFlags.
	static int TileFlagsBinding(lua_State* L, int op);

public:
	KOVA_DECL_LUA_FACTORY(KOVAGrid)

	KOVAGrid();
	~KOVAGrid() override;

	/// The tiles become width x height zeros.
	void NotifyResize() override;
	/// Refiles the props showing the grid and marks its grid decks' bounds stale (which
	/// refiles the props showing them).
	void NotifyGeometry() override;
	/// A prop's SetGrid adds it while it holds this grid and removes it when it lets go.
	void AddShownBy(KOVAProp* prop) { mShownBy.Add(prop); }
	void RemoveShownBy(KOVAProp* prop) { mShownBy.Remove(prop); }
	/// The same for a grid deck.
	void AddGridDeck(KOVADeck* deck) { mGridDeckOf.Add(deck); }
	void RemoveGridDeck(KOVADeck* deck) { mGridDeckOf.Remove(deck); }

	/// The tile value; 0 outside the grid or past the end of the tile array.
	uint32_t TileAt(int32_t column, int32_t row) const;
	/// Stores the value inside the grid; ignored outside.
	void SetTile(int32_t column, int32_t row, uint32_t value);
	void Fill(uint32_t value);
	uint32_t GetTileCount() const { return mTiles.Size(); }

	/// Reads the tiles as little-endian words in address order; returns the bytes read.
	uint32_t StreamTilesIn(USStreamBase& stream);
	/// Writes them the same way; returns the bytes written.
	uint32_t StreamTilesOut(USStreamBase& stream) const;

	/// The tiles as little-endian words, deflated (raw, level 9) and Base64-encoded.
	STLString EncodeTiles() const;
	/// Fills the leading tiles from such text: as many bytes as fit, the rest 0. Inflating
	/// stops at the size of the tile array; text that does not inflate is no data (the
	/// tiles stay 0) and the result is false.
	bool DecodeTiles(const char* text, size_t length);

	void FillMethodTable(KOVALuaState& state) override;
	/// The grid space's fields, then the tiles from "mData"; a refused size refuses all.
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override;
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override;
};
