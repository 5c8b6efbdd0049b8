// KOVAGrid.cpp: the tile array, its streaming and serialisation, and the tile Lua methods.
#include <scene/grids/KOVAGrid.h>
#include <scene/decks/KOVADeck.h>
#include <scene/props/KOVAProp.h>
#include <core/log/KOVALogMgr.h>
#include <core/streams/KOVAStream.h>
#include <core/streams/USStreamBase.h>
#include <core/streams/USZipCodec.h>
#include <algorithm>
#include <vector>

namespace {

constexpr int kDeflateLevel = 9;
// Words moved per stream pass.
constexpr uint32_t kStreamWords = 1024;

void StoreLE(uint32_t word, uint8_t* bytes) {
	bytes[0] = (uint8_t)word;
	bytes[1] = (uint8_t)(word >> 8);
	bytes[2] = (uint8_t)(word >> 16);
	bytes[3] = (uint8_t)(word >> 24);
}

uint32_t LoadLE(const uint8_t* bytes) {
	return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

} // namespace

KOVAGrid::KOVAGrid() {
	RTTI_BEGIN(KOVAGrid)
		RTTI_EXTEND(KOVAGridSpace)
	RTTI_END
}

KOVAGrid::~KOVAGrid() {}

void KOVAGrid::NotifyResize() {
	mTiles.Init(GetTotalCells());
	Fill(0);
}

void KOVAGrid::NotifyGeometry() {
	// Neither scheduling nor a deck's stale mark runs a script: the sets stay as they are.
	for (uint32_t i = 0; i < mShownBy.Size(); ++i) mShownBy[i]->RequestRefile();
	for (uint32_t i = 0; i < mGridDeckOf.Size(); ++i) mGridDeckOf[i]->SetBoundsDirty();
}

uint32_t KOVAGrid::TileAt(int32_t column, int32_t row) const {
	KOVACellCoord cell(column, row);
	if (!IsValidCoord(cell)) return 0;
	uint32_t address = AddressOf(cell);
	return address < mTiles.Size() ? mTiles[address] : 0;
}

void KOVAGrid::SetTile(int32_t column, int32_t row, uint32_t value) {
	KOVACellCoord cell(column, row);
	if (!IsValidCoord(cell)) return;
	uint32_t address = AddressOf(cell);
	if (address < mTiles.Size()) mTiles[address] = value;
}

void KOVAGrid::Fill(uint32_t value) {
	for (uint32_t i = 0; i < mTiles.Size(); ++i) mTiles[i] = value;
}

uint32_t KOVAGrid::StreamTilesIn(USStreamBase& stream) {
	uint32_t count = std::min(mTiles.Size(), GetTotalCells());
	uint8_t bytes[kStreamWords * 4];
	uint32_t total = 0;
	for (uint32_t first = 0; first < count; first += kStreamWords) {
		uint32_t words = std::min(kStreamWords, count - first);
		uint32_t got = stream.ReadBytes(bytes, words * 4);
		// A word cut short by the end of the stream takes the bytes that came.
		for (uint32_t i = 0; i * 4 < got; ++i) {
			uint32_t n = std::min(4u, got - i * 4);
			uint8_t word[4];
			StoreLE(mTiles[first + i], word);
			for (uint32_t k = 0; k < n; ++k) word[k] = bytes[i * 4 + k];
			mTiles[first + i] = LoadLE(word);
		}
		total += got;
		if (got < words * 4) break;
	}
	return total;
}

uint32_t KOVAGrid::StreamTilesOut(USStreamBase& stream) const {
	uint32_t count = std::min(mTiles.Size(), GetTotalCells());
	uint8_t bytes[kStreamWords * 4];
	uint32_t total = 0;
	for (uint32_t first = 0; first < count; first += kStreamWords) {
		uint32_t words = std::min(kStreamWords, count - first);
		for (uint32_t i = 0; i < words; ++i) StoreLE(mTiles[first + i], &bytes[i * 4]);
		uint32_t put = stream.WriteBytes(bytes, words * 4);
		total += put;
		if (put < words * 4) break;
	}
	return total;
}

STLString KOVAGrid::EncodeTiles() const {
	std::vector<uint8_t> raw((size_t)mTiles.Size() * 4);
	for (uint32_t i = 0; i < mTiles.Size(); ++i) StoreLE(mTiles[i], &raw[(size_t)i * 4]);
	USLeanArray<uint8_t> deflated;
	STLString text;
	if (USZipCodec::DeflateInto(raw.data(), (uint32_t)raw.size(), deflated, kDeflateLevel) == 0) {
		text.EncodeBase64(deflated.Data(), deflated.Size());
	}
	return text;
}

bool KOVAGrid::DecodeTiles(const char* text, size_t length) {
	Fill(0);
	if (length == 0 || length > 0xFFFFFFFFu) return length == 0;
	// Base64 yields at most three bytes per four characters.
	std::vector<uint8_t> packed(length / 4 * 3 + 3);
	size_t size = STLString(text, length).DecodeBase64(packed.data(), packed.size());

	uint32_t capacity = mTiles.Size() * 4;  // at most MAX_CELLS words
	USLeanArray<uint8_t> bytes;
	if (USZipCodec::InflateInto(packed.data(), (uint32_t)size, bytes, capacity) != 0) return false;
	for (uint32_t i = 0; i < bytes.Size() && i < capacity; ++i) mTiles[i / 4] |= (uint32_t)bytes[i] << (8 * (i % 4));
	return true;
}

//----------------------------------------------------------------//
// Serialisation

void KOVAGrid::LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) {
	if (!LoadGridSpaceFields(state, GetClassName())) return;
	mTiles.Init(GetTotalCells());
	Fill(0);
	size_t length = 0;
	lua_getfield(state, -1, "mData");
	const char* text = lua_type(state, -1) == LUA_TSTRING ? state.GetLString(-1, &length) : nullptr;
	if (text && !DecodeTiles(text, length)) {
		LogPrintf("%s: the saved tiles (\"mData\") are not Base64 text of deflated data; the tiles stay 0\n",
		          GetClassName());
	}
	lua_pop(state, 1);
}

void KOVAGrid::SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) {
	KOVAGridSpace::SaveSerialized(state, serializer);
	state.SetField(-1, "mData", EncodeTiles());
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAGrid : KOVAGridSpace
/// Area: Scene
/// A tile map: one index word per cell (a deck item from 1, 0 for none, plus flip and hide bits), shown by a prop given the grid and a deck. A change of its size, cells, offset, shape or repeat refiles the props showing it, and those showing a grid deck cut from it, in the same frame.
/// Rows count upward with y: row 1 is the bottom row (y 0 to one cell height) on a view whose y goes up, the default, so a map from an editor whose row 0 is the top goes in at row height - editorRow.
/// Made by: KOVAGrid.new()
/// Example:
///     local grid = KOVAGrid.new()
///     grid:setSize(4, 2, 32, 32)
///     grid:setRow(1, 1, 2, 2, 1)
///     grid:setRow(2, 3, 3, 3, 3)
///     prop:setDeck(tiles)
///     prop:setGrid(grid)
void KOVAGrid::FillMethodTable(KOVALuaState& state) {
	KOVAGridSpace::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"clearTileFlags", _clearTileFlags},
		{"fill", _fill},
		{"getTile", _getTile},
		{"getTileFlags", _getTileFlags},
		{"setRow", _setRow},
		{"setTile", _setTile},
		{"setTileFlags", _setTileFlags},
		{"streamTilesIn", _streamTilesIn},
		{"streamTilesOut", _streamTilesOut},
		{"toggleTileFlags", _toggleTileFlags},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

namespace {

enum FlagOp { FLAGS_GET, FLAGS_SET, FLAGS_CLEAR, FLAGS_TOGGLE };

} // namespace

int KOVAGrid::TileFlagsBinding(lua_State* L, int op) {
	KOVA_LUA_SETUP(KOVAGrid, "UNNN")
	int32_t column = FromLuaIndex(state.GetInt(2, 1));
	int32_t row = FromLuaIndex(state.GetInt(3, 1));
	uint32_t mask = state.GetUInt(4, 0);
	uint32_t tile = self->TileAt(column, row);
	switch (op) {
		case FLAGS_GET:
			state.PushUInt(tile & mask);
			return 1;
		case FLAGS_SET: self->SetTile(column, row, tile | mask); break;
		case FLAGS_CLEAR: self->SetTile(column, row, tile & ~mask); break;
		default: self->SetTile(column, row, tile ^ mask); break;
	}
	return 0;
}

/// Lua: grid:clearTileFlags(column: integer, row: integer, mask: integer) -> nil
/// Clears the bits of mask in a cell's word (column and row from 1).
/// Param: column: the cell's column, from 1
/// Param: row: the cell's row, from 1
/// Param: mask: the bits to clear
int KOVAGrid::_clearTileFlags(lua_State* L) { return TileFlagsBinding(L, FLAGS_CLEAR); }

/// Lua: grid:fill(value: integer) -> nil
/// Sets every cell to a value.
/// Param: value: the word every cell is set to
int KOVAGrid::_fill(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGrid, "UN")
	self->Fill(state.GetUInt(2, 1));
	return 0;
}

/// Lua: grid:getTile(column: integer, row: integer) -> value: integer
/// Returns a cell's word (column and row from 1); 0 outside the grid.
/// Param: column: the cell's column, from 1
/// Param: row: the cell's row, from 1
/// Return: value: the cell's word: item number plus flag bits; 0 outside
int KOVAGrid::_getTile(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGrid, "UNN")
	state.PushUInt(self->TileAt(FromLuaIndex(state.GetInt(2, 1)), FromLuaIndex(state.GetInt(3, 1))));
	return 1;
}

/// Lua: grid:getTileFlags(column: integer, row: integer, mask: integer) -> flags: integer
/// Returns a cell's word masked by mask (0 without a mask).
/// Param: column: the cell's column, from 1
/// Param: row: the cell's row, from 1
/// Param: mask: the bits to read
/// Return: flags: the cell's word masked by mask; 0 outside the grid
int KOVAGrid::_getTileFlags(lua_State* L) { return TileFlagsBinding(L, FLAGS_GET); }

/// Lua: grid:setRow(row: integer, ...: integer) -> nil
/// Sets the cells of a row (from 1), columns 1, 2, ... in order; values past the width are ignored.
/// Param: row: the row to set, from 1 at the bottom (y grows upward)
/// Param: ...: the words of columns 1, 2 and on
int KOVAGrid::_setRow(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGrid, "UN")
	int32_t row = FromLuaIndex(state.GetInt(2, 1));
	int top = state.Top();
	for (int32_t column = 0; column < self->mWidth && column + 3 <= top; ++column) {
		self->SetTile(column, row, state.GetUInt(column + 3, 0));
	}
	return 0;
}

/// Lua: grid:setTile(column: integer, row: integer, value: integer) -> nil
/// Sets a cell's word (column and row from 1); ignored outside the grid.
/// Param: column: the cell's column, from 1
/// Param: row: the cell's row, from 1
/// Param: value: the word: item number plus any flag bits
int KOVAGrid::_setTile(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGrid, "UNNN")
	self->SetTile(FromLuaIndex(state.GetInt(2, 1)), FromLuaIndex(state.GetInt(3, 1)), state.GetUInt(4, 0));
	return 0;
}

/// Lua: grid:setTileFlags(column: integer, row: integer, mask: integer) -> nil
/// Sets the bits of mask in a cell's word (TILE_X_FLIP, TILE_HIDE, ...).
/// Param: column: the cell's column, from 1
/// Param: row: the cell's row, from 1
/// Param: mask: the bits to set
int KOVAGrid::_setTileFlags(lua_State* L) { return TileFlagsBinding(L, FLAGS_SET); }

/// Lua: grid:streamTilesIn(stream: KOVAStream) -> bytes: integer?
/// Reads width times height little-endian 32-bit words from the stream into the cells, along rows; returns the bytes read.
/// Param: stream: the stream to read the words from
/// Return: bytes: the number of bytes read; nil when stream is not a stream
int KOVAGrid::_streamTilesIn(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGrid, "UU")
	KOVAStream* stream = state.GetLuaObject<KOVAStream>(2, true);
	if (!stream) return 0;
	USStreamBase* source = stream->GetUSStream();
	state.PushUInt(source ? self->StreamTilesIn(*source) : 0);
	return 1;
}

/// Lua: grid:streamTilesOut(stream: KOVAStream) -> bytes: integer?
/// Writes the cells to the stream as little-endian 32-bit words, along rows; returns the bytes written.
/// Param: stream: the stream to write the words to
/// Return: bytes: the number of bytes written; nil when stream is not a stream
int KOVAGrid::_streamTilesOut(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGrid, "UU")
	KOVAStream* stream = state.GetLuaObject<KOVAStream>(2, true);
	if (!stream) return 0;
	USStreamBase* target = stream->GetUSStream();
	state.PushUInt(target ? self->StreamTilesOut(*target) : 0);
	return 1;
}

/// Lua: grid:toggleTileFlags(column: integer, row: integer, mask: integer) -> nil
/// Flips the bits of mask in a cell's word.
/// Param: column: the cell's column, from 1
/// Param: row: the cell's row, from 1
/// Param: mask: the bits to flip
int KOVAGrid::_toggleTileFlags(lua_State* L) { return TileFlagsBinding(L, FLAGS_TOGGLE); }
