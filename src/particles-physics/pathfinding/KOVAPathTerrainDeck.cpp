// KOVAPathTerrainDeck.cpp: terrain masks and vectors, and their Lua methods.
#include <particles-physics/pathfinding/KOVAPathTerrainDeck.h>
#include <core/log/KOVALogMgr.h>

KOVAPathTerrainDeck::KOVAPathTerrainDeck() {
	RTTI_BEGIN(KOVAPathTerrainDeck)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAPathTerrainDeck::~KOVAPathTerrainDeck() {}

bool KOVAPathTerrainDeck::Reserve(uint32_t deckSize, uint32_t vectorSize) {
	uint64_t values = (uint64_t)deckSize * vectorSize;
	if (deckSize > MAX_VALUES || values > MAX_VALUES) return false;
	mMasks.Init(deckSize);
	mVectors.Init((uint32_t)values);
	// A failed allocation leaves an empty deck rather than sizes that promise storage.
	if (mMasks.Size() != deckSize || mVectors.Size() != values) {
		mMasks.Clear();
		mVectors.Clear();
		deckSize = vectorSize = 0;
	}
	mDeckSize = deckSize;
	mVectorSize = vectorSize;
	for (uint32_t i = 0; i < mMasks.Size(); ++i) mMasks[i] = 0xFFFFFFFF;
	for (uint32_t i = 0; i < mVectors.Size(); ++i) mVectors[i] = 0.0f;
	return true;
}

bool KOVAPathTerrainDeck::MaskOf(uint32_t index, uint32_t& mask) const {
	if (index < 1 || index > mDeckSize) return false;
	mask = mMasks[index - 1];
	return true;
}

void KOVAPathTerrainDeck::SetMask(uint32_t index, uint32_t mask) {
	if (index >= 1 && index <= mDeckSize) mMasks[index - 1] = mask;
}

const float* KOVAPathTerrainDeck::VectorOf(uint32_t index) const {
	if (index < 1 || index > mDeckSize || mVectorSize == 0) return nullptr;
	return &mVectors[(index - 1) * mVectorSize];
}

float* KOVAPathTerrainDeck::VectorOf(uint32_t index) {
	return const_cast<float*>(static_cast<const KOVAPathTerrainDeck*>(this)->VectorOf(index));
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAPathTerrainDeck
/// Area: Path finding
/// Terrains for path finding, one per tile index from 1: a mask the finder's terrain mask must
/// meet for the cells to be passable, and a vector of numbers kept for the script.
/// Made by: KOVAPathTerrainDeck.new()

void KOVAPathTerrainDeck::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getMask", _getMask},
		{"getTerrainVec", _getTerrainVec},
		{"reserve", _reserve},
		{"setMask", _setMask},
		{"setTerrainVec", _setTerrainVec},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: deck:getMask(index: integer) -> mask: integer?
/// The mask of terrain index; nothing for a terrain the deck does not have.
/// Param: index: the terrain, from 1
/// Return: mask: the terrain's mask; nil for a terrain the deck lacks
int KOVAPathTerrainDeck::_getMask(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathTerrainDeck, "UN")
	uint32_t mask;
	if (!self->MaskOf(state.GetUInt(2, 1), mask)) return 0;
	state.PushUInt(mask);
	return 1;
}

/// Lua: deck:getTerrainVec(index: integer) -> ...: number
/// The numbers of terrain index's vector, as separate results; none for a terrain the deck
/// does not have.
/// Param: index: the terrain, from 1
/// Return: ...: the numbers of the terrain's vector; none for a terrain the deck lacks
int KOVAPathTerrainDeck::_getTerrainVec(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathTerrainDeck, "UN")
	const float* vector = self->VectorOf(state.GetUInt(2, 1));
	if (!vector || !lua_checkstack(L, (int)self->mVectorSize)) return 0;
	for (uint32_t i = 0; i < self->mVectorSize; ++i) state.PushFloat(vector[i]);
	return (int)self->mVectorSize;
}

/// Lua: deck:reserve(deckSize: integer, [vectorSize: integer = 0]) -> nil
/// Makes deckSize terrains with masks 0xFFFFFFFF and vectors of vectorSize zeros; too large a
/// deck is refused with a log line.
/// Param: deckSize: the number of terrains
/// Param: vectorSize: the numbers in each terrain's vector (at most 16,777,216 in all); absent means 0
int KOVAPathTerrainDeck::_reserve(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathTerrainDeck, "UN")
	uint32_t deckSize = state.GetUInt(2, 0);
	uint32_t vectorSize = state.GetUInt(3, 0);
	if (!self->Reserve(deckSize, vectorSize)) {
		LogPrintf("KOVAPathTerrainDeck.reserve: %u terrains of %u numbers refused (at most %u numbers); deck unchanged\n",
		          deckSize, vectorSize, (uint32_t)MAX_VALUES);
	}
	return 0;
}

/// Lua: deck:setMask(index: integer, mask: integer) -> nil
/// Sets the mask of terrain index; ignored for a terrain the deck does not have.
/// Param: index: the terrain, from 1
/// Param: mask: the terrain's new mask bits
int KOVAPathTerrainDeck::_setMask(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathTerrainDeck, "UNN")
	self->SetMask(state.GetUInt(2, 1), state.GetUInt(3, 0));
	return 0;
}

/// Lua: deck:setTerrainVec(index: integer, ...: number) -> nil
/// Sets the first numbers of terrain index's vector from the values given (as many as both
/// have); ignored for a terrain the deck does not have.
/// Param: index: the terrain, from 1
/// Param: ...: the vector's numbers, from its first
int KOVAPathTerrainDeck::_setTerrainVec(lua_State* L) {
	KOVA_LUA_SETUP(KOVAPathTerrainDeck, "UN")
	float* vector = self->VectorOf(state.GetUInt(2, 1));
	if (!vector) return 0;
	uint32_t given = state.Top() > 2 ? (uint32_t)(state.Top() - 2) : 0;
	uint32_t count = given < self->mVectorSize ? given : self->mVectorSize;
	for (uint32_t i = 0; i < count; ++i) vector[i] = state.GetFloat(3 + (int)i, 0.0f);
	return 0;
}
