// KOVAPathTerrainDeck.h: terrain per tile index for the path finder: a bit mask tested
// against the finder's terrain mask, and a vector of numbers per terrain for the scripts'
// own use. Terrain indexes count from 1.
#pragma once
#include <core/containers/USLeanArray.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <cstdint>

class KOVAPathTerrainDeck : public virtual KOVALuaObject {
	USLeanArray<uint32_t> mMasks;   ///< one per terrain
	USLeanArray<float> mVectors;    ///< deck size x vector size; vector i at i x vector size
	uint32_t mDeckSize = 0;
	uint32_t mVectorSize = 0;

	static int _getMask(lua_State* L);
	static int _getTerrainVec(lua_State* L);
	static int _reserve(lua_State* L);
	static int _setMask(lua_State* L);
	static int _setTerrainVec(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAPathTerrainDeck)

	/// The most numbers (deck size x vector size, in 64 bits) and terrains a deck holds.
	static constexpr uint64_t MAX_VALUES = 1u << 24;

	KOVAPathTerrainDeck();
	~KOVAPathTerrainDeck() override;

	/// Masks become deckSize entries of 0xFFFFFFFF and vectors zeros; false (nothing
	/// changed) for sizes beyond MAX_VALUES.
	bool Reserve(uint32_t deckSize, uint32_t vectorSize);
	uint32_t GetDeckSize() const { return mDeckSize; }
	uint32_t GetVectorSize() const { return mVectorSize; }
	/// The mask of terrain index (from 1); false when the deck has no such terrain.
	bool MaskOf(uint32_t index, uint32_t& mask) const;
	void SetMask(uint32_t index, uint32_t mask);
	/// The vector of terrain index (from 1), or null when the deck has no such terrain.
	const float* VectorOf(uint32_t index) const;
	float* VectorOf(uint32_t index);

	void FillMethodTable(KOVALuaState& state) override;
};
