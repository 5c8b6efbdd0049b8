// KOVAGfxQuadListDeck2D.h: a deck whose items are lists of sprites. Geometry quads and UV
// quads sit in two shared tables, a pair joins one of each, and an item is a run of
// consecutive pairs, so parts are shared between items (animation frames, say) without copies.
#pragma once
#include <scene/decks/KOVADeck.h>
#include <core/containers/USLeanArray.h>

/// One sprite: a UV quad and a geometry quad (both from 0).
struct USSpritePair {
	uint32_t mUVQuadID = 0;
	uint32_t mQuadID = 0;
};

/// One item: a run of pairs from the first (from 0), wrapping at the end of the pair table.
struct USSpriteList {
	uint32_t mFirstPair = 0;
	uint32_t mPairCount = 0;
};

class KOVAGfxQuadListDeck2D : public KOVADeck {
	static int _reserveLists(lua_State* L);
	static int _reservePairs(lua_State* L);
	static int _reserveQuads(lua_State* L);
	static int _reserveUVQuads(lua_State* L);
	static int _setList(lua_State* L);
	static int _setPair(lua_State* L);
	static int _setQuad(lua_State* L);
	static int _setRect(lua_State* L);
	static int _transform(lua_State* L);
	static int _transformUV(lua_State* L);

protected:
	USLeanArray<USQuad> mUVQuads;
	USLeanArray<USQuad> mQuads;
	USLeanArray<USSpritePair> mPairs;
	USLeanArray<USSpriteList> mLists;

	static int _setUVQuad(lua_State* L);
	static int _setUVRect(lua_State* L);

	/// The UV quad table was replaced by count entries.
	virtual void OnUVQuadsReserved(uint32_t count) {}
	/// The list of item (from 1, flags dropped); null without lists.
	const USSpriteList* ListOf(uint32_t item) const;
	/// Pairs of a list drawn or measured: its count, but a run never repeats a pair.
	uint32_t PairsOf(const USSpriteList& list) const;
	/// Pair k of the list when it and both its quads exist (tables may have shrunk since it
	/// was set); null otherwise.
	const USSpritePair* PairAt(const USSpriteList& list, uint32_t k) const;
	/// The sprite of pair at the offset and scale.
	void EmitSprite(KOVAGfxDevice& device, const USSpritePair& pair, float xOff, float yOff, float zOff, float xScale,
	                float yScale) const;

public:
	KOVA_DECL_LUA_FACTORY(KOVAGfxQuadListDeck2D)

	KOVAGfxQuadListDeck2D();
	~KOVAGfxQuadListDeck2D() override;

	void ReserveLists(uint32_t count);
	void ReservePairs(uint32_t count);
	void ReserveQuads(uint32_t count);
	void ReserveUVQuads(uint32_t count);
	/// List (from 0) = pairs from first (from 0), both reduced modulo their tables; false
	/// (nothing changed) while either table is empty.
	bool SetList(uint32_t list, uint32_t firstPair, uint32_t count);
	uint32_t GetListCount() const { return mLists.Size(); }
	uint32_t GetPairCount() const { return mPairs.Size(); }
	uint32_t GetQuadCount() const { return mQuads.Size(); }
	uint32_t GetUVQuadCount() const { return mUVQuads.Size(); }

	/// The union of the origin and every geometry quad's rectangle, z 0..0.
	USBox ComputeDeckBounds() override;
	/// The union of the item's quads (without the origin), z 0..0; zero box when empty.
	USBox ComputeItemBounds(uint32_t item) override;
	/// True when one of the item's quads contains the point (flips are not applied).
	bool ItemContains(uint32_t index, KOVADeckRemapper* remapper, const USMetaVec2D<float>& point) override;
	/// Each sprite of the item's list at the offset and x and y scale.
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override;

	void FillMethodTable(KOVALuaState& state) override;
};
