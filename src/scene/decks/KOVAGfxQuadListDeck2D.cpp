// KOVAGfxQuadListDeck2D.cpp: the sprite-list tables, their bounds, point test and drawing,
// and the Lua methods shared with the per-texture form.
#include <scene/decks/KOVAGfxQuadListDeck2D.h>
#include <scene/decks/KOVADeckRemapper.h>
#include <scene/decks/KOVAQuadBrush.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVABinding.h>

KOVAGfxQuadListDeck2D::KOVAGfxQuadListDeck2D() {
	RTTI_BEGIN(KOVAGfxQuadListDeck2D)
		RTTI_EXTEND(KOVADeck)
	RTTI_END
	mContentMask = 1;
}

KOVAGfxQuadListDeck2D::~KOVAGfxQuadListDeck2D() {}

// An item's bounds cover the quads its list's pairs name, so the lists, the pairs and the
// number of UV quads (a pair naming none draws nothing) all count.
void KOVAGfxQuadListDeck2D::ReserveLists(uint32_t count) {
	mLists.Init(count);
	SetBoundsDirty();
}

void KOVAGfxQuadListDeck2D::ReservePairs(uint32_t count) {
	mPairs.Init(count);
	SetBoundsDirty();
}

void KOVAGfxQuadListDeck2D::ReserveQuads(uint32_t count) {
	mQuads.Init(count);
	USMetaRect<float> origin;
	origin.Init(0.0f, 0.0f, 0.0f, 0.0f);
	for (uint32_t i = 0; i < mQuads.Size(); ++i) mQuads[i].Init(origin);
	SetBoundsDirty();
}

void KOVAGfxQuadListDeck2D::ReserveUVQuads(uint32_t count) {
	mUVQuads.Init(count);
	USMetaRect<float> whole;
	whole.Init(0.0f, 1.0f, 1.0f, 0.0f);
	for (uint32_t i = 0; i < mUVQuads.Size(); ++i) mUVQuads[i].Init(whole);
	OnUVQuadsReserved(mUVQuads.Size());
	SetBoundsDirty();
}

bool KOVAGfxQuadListDeck2D::SetList(uint32_t list, uint32_t firstPair, uint32_t count) {
	if (!mLists.Size() || !mPairs.Size()) return false;
	USSpriteList& entry = mLists[list % mLists.Size()];
	entry.mFirstPair = firstPair % mPairs.Size();
	entry.mPairCount = count;
	SetBoundsDirty();
	return true;
}

const USSpriteList* KOVAGfxQuadListDeck2D::ListOf(uint32_t item) const {
	if (!mLists.Size()) return nullptr;
	return &mLists[(item - 1u) % mLists.Size()];
}

uint32_t KOVAGfxQuadListDeck2D::PairsOf(const USSpriteList& list) const {
	// A longer run would only draw the same pairs again, one over the other; a mistyped
	// count must not make one item cost billions of quads.
	return list.mPairCount < mPairs.Size() ? list.mPairCount : mPairs.Size();
}

const USSpritePair* KOVAGfxQuadListDeck2D::PairAt(const USSpriteList& list, uint32_t k) const {
	if (!mPairs.Size()) return nullptr;
	const USSpritePair& pair = mPairs[(list.mFirstPair + k) % mPairs.Size()];
	if (pair.mQuadID >= mQuads.Size() || pair.mUVQuadID >= mUVQuads.Size()) return nullptr;
	return &pair;
}

void KOVAGfxQuadListDeck2D::EmitSprite(KOVAGfxDevice& device, const USSpritePair& pair, float xOff, float yOff,
                                       float zOff, float xScale, float yScale) const {
	KOVAQuadBrush brush;
	brush.mVtx = mQuads[pair.mQuadID];
	brush.mUV = mUVQuads[pair.mUVQuadID];
	brush.DrawOffsetScale(device, xOff, yOff, zOff, xScale, yScale);
}

USBox KOVAGfxQuadListDeck2D::ComputeDeckBounds() {
	USMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, 0.0f, 0.0f);
	for (uint32_t i = 0; i < mQuads.Size(); ++i) rect.Grow(mQuads[i].GetBounds());
	return RectBox(rect);
}

USBox KOVAGfxQuadListDeck2D::ComputeItemBounds(uint32_t item) {
	const USSpriteList* list = ListOf(item);
	if (!list) return ZeroBox();
	bool found = false;
	USMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, 0.0f, 0.0f);
	for (uint32_t k = 0, n = PairsOf(*list); k < n; ++k) {
		const USSpritePair* pair = PairAt(*list, k);
		if (!pair) continue;
		USMetaRect<float> quad = mQuads[pair->mQuadID].GetBounds();
		if (found) {
			rect.Grow(quad);
		} else {
			rect = quad;
			found = true;
		}
	}
	return RectBox(rect);
}

bool KOVAGfxQuadListDeck2D::ItemContains(uint32_t index, KOVADeckRemapper* remapper, const USMetaVec2D<float>& point) {
	if (!mLists.Size()) return false;
	if (remapper) index = remapper->Remap(index);
	const USSpriteList* list = ListOf(index & ITEM_MASK);
	for (uint32_t k = 0, n = PairsOf(*list); k < n; ++k) {
		const USSpritePair* pair = PairAt(*list, k);
		if (pair && mQuads[pair->mQuadID].Contains(point.mX, point.mY)) return true;
	}
	return false;
}

void KOVAGfxQuadListDeck2D::RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff,
                                       float xScale, float yScale, float zScale) {
	const USSpriteList* list = ListOf(item);
	if (!list) return;
	KOVAQuadBrush::BeginDrawing(device);
	for (uint32_t k = 0, n = PairsOf(*list); k < n; ++k) {
		if (const USSpritePair* pair = PairAt(*list, k)) EmitSprite(device, *pair, xOff, yOff, zOff, xScale, yScale);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAGfxQuadListDeck2D : KOVADeck
/// Area: Scene
/// A deck whose items are each made of several sprites: geometry quads and UV quads are joined in pairs (one sprite each), and each item (a list) draws a run of consecutive pairs. For characters assembled from parts of one texture.
/// Made by: KOVAGfxQuadListDeck2D.new()
/// Example:
///     local deck = KOVAGfxQuadListDeck2D.new()
///     deck:setTexture("parts.png")
///     deck:reserveUVQuads(1)
///     deck:setUVRect(1, 0, 1, 1, 0)
///     deck:reserveQuads(1)
///     deck:setRect(1, -16, -16, 16, 16)
///     deck:reservePairs(1)
///     deck:setPair(1, 1, 1)
///     deck:reserveLists(1)
///     deck:setList(1, 1, 1)
void KOVAGfxQuadListDeck2D::FillMethodTable(KOVALuaState& state) {
	KOVADeck::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserveLists", _reserveLists},
		{"reservePairs", _reservePairs},
		{"reserveQuads", _reserveQuads},
		{"reserveUVQuads", _reserveUVQuads},
		{"setList", _setList},
		{"setPair", _setPair},
		{"setQuad", _setQuad},
		{"setRect", _setRect},
		{"setUVQuad", _setUVQuad},
		{"setUVRect", _setUVRect},
		{"transform", _transform},
		{"transformUV", _transformUV},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: deck:reserveLists(count: integer) -> nil
/// Makes count lists (items 1 to count), each empty. A bad count logs a line and changes nothing.
/// Param: count: the number of lists, 0 to 16,777,216
int KOVAGfxQuadListDeck2D::_reserveLists(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveLists", count)) self->ReserveLists(count);
	return 0;
}

/// Lua: deck:reservePairs(count: integer) -> nil
/// Makes count pairs, each joining UV quad 1 and quad 1. A bad count logs a line and changes nothing.
/// Param: count: the number of pairs, 0 to 16,777,216
int KOVAGfxQuadListDeck2D::_reservePairs(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reservePairs", count)) self->ReservePairs(count);
	return 0;
}

/// Lua: deck:reserveQuads(count: integer) -> nil
/// Makes count geometry quads. A bad count logs a line and changes nothing.
/// Param: count: the number of geometry quads, 0 to 16,777,216
int KOVAGfxQuadListDeck2D::_reserveQuads(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveQuads", count)) self->ReserveQuads(count);
	return 0;
}

/// Lua: deck:reserveUVQuads(count: integer) -> nil
/// Makes count UV quads. A bad count logs a line and changes nothing.
/// Param: count: the number of UV quads, 0 to 16,777,216
int KOVAGfxQuadListDeck2D::_reserveUVQuads(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveUVQuads", count)) self->ReserveUVQuads(count);
	return 0;
}

/// Lua: deck:setList(list: integer, firstPair: integer, count: integer) -> nil
/// Makes item list (from 1) draw count pairs from firstPair (from 1), wrapping at the end of the pairs; list and firstPair wrap around their tables, and nothing happens while either table is empty.
/// Param: list: the list (deck item) to set, from 1
/// Param: firstPair: the first pair it draws, from 1
/// Param: count: how many pairs it draws
int KOVAGfxQuadListDeck2D::_setList(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UNNN")
	self->SetList(state.GetUInt(2, 1) - 1u, state.GetUInt(3, 1) - 1u, state.GetUInt(4, 0));
	return 0;
}

/// Lua: deck:setPair(pair: integer, uvQuad: integer, quad: integer) -> nil
/// Makes pair (from 1) draw UV quad uvQuad on geometry quad quad (both from 1). An index outside its table logs the index-out-of-range message.
/// Param: pair: the pair to set, from 1
/// Param: uvQuad: the UV quad it draws, from 1
/// Param: quad: the geometry quad it draws on, from 1
int KOVAGfxQuadListDeck2D::_setPair(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UNNN")
	uint32_t pair = state.GetUInt(2, 1) - 1u;
	uint32_t uvQuad = state.GetUInt(3, 1) - 1u;
	uint32_t quad = state.GetUInt(4, 1) - 1u;
	if (!KOVAMessageCatalog::IndexInRangeOrReport(pair, self->mPairs.Size(), L)) return 0;
	if (!KOVAMessageCatalog::IndexInRangeOrReport(uvQuad, self->mUVQuads.Size(), L)) return 0;
	if (!KOVAMessageCatalog::IndexInRangeOrReport(quad, self->mQuads.Size(), L)) return 0;
	self->mPairs[pair].mUVQuadID = uvQuad;
	self->mPairs[pair].mQuadID = quad;
	self->SetBoundsDirty();
	return 0;
}

/// Lua: deck:setQuad(quad: integer, x0: number, y0: number, x1: number, y1: number, x2: number, y2: number, x3: number, y3: number) -> nil
/// Sets the four corners of geometry quad quad (from 1), in model units. An index outside logs the index-out-of-range message.
/// Param: quad: the geometry quad to set, from 1
/// Param: x0: the x of corner 1, in model units
/// Param: y0: the y of corner 1, in model units
/// Param: x1: the x of corner 2, in model units
/// Param: y1: the y of corner 2, in model units
/// Param: x2: the x of corner 3, in model units
/// Param: y2: the y of corner 3, in model units
/// Param: x3: the x of corner 4, in model units
/// Param: y3: the y of corner 4, in model units
int KOVAGfxQuadListDeck2D::_setQuad(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UNNNNNNNNN")
	if (USQuad* quad = EntryAt(state, 2, self->mQuads)) {
		ReadQuad(state, 3, *quad);
		self->SetBoundsDirty();
	}
	return 0;
}

/// Lua: deck:setRect(quad: integer, x0: number, y0: number, x1: number, y1: number) -> nil
/// Sets geometry quad quad (from 1) to a rectangle between two corners, in model units: its
/// corners 1 to 4 are (x0, y1), (x1, y1), (x1, y0) and (x0, y0).
/// Param: quad: the geometry quad to set, from 1
/// Param: x0: the x of one corner, in model units
/// Param: y0: the y of one corner, in model units
/// Param: x1: the x of the opposite corner, in model units
/// Param: y1: the y of the opposite corner, in model units
int KOVAGfxQuadListDeck2D::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UNNNNN")
	if (USQuad* quad = EntryAt(state, 2, self->mQuads)) {
		quad->Init(state.GetRect<float>(3));
		self->SetBoundsDirty();
	}
	return 0;
}

/// Lua: deck:setUVQuad(uvQuad: integer, u0: number, v0: number, u1: number, v1: number, u2: number, v2: number, u3: number, v3: number) -> nil
/// Sets the texture coordinates of the four corners of UV quad uvQuad (from 1).
/// Param: uvQuad: the UV quad to set, from 1
/// Param: u0: the u of corner 1, in texture coordinates (0-1)
/// Param: v0: the v of corner 1, in texture coordinates (0-1)
/// Param: u1: the u of corner 2, in texture coordinates (0-1)
/// Param: v1: the v of corner 2, in texture coordinates (0-1)
/// Param: u2: the u of corner 3, in texture coordinates (0-1)
/// Param: v2: the v of corner 3, in texture coordinates (0-1)
/// Param: u3: the u of corner 4, in texture coordinates (0-1)
/// Param: v3: the v of corner 4, in texture coordinates (0-1)
int KOVAGfxQuadListDeck2D::_setUVQuad(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UNNNNNNNNN")
	if (USQuad* uvQuad = EntryAt(state, 2, self->mUVQuads)) ReadQuad(state, 3, *uvQuad);
	return 0;
}

/// Lua: deck:setUVRect(uvQuad: integer, u0: number, v0: number, u1: number, v1: number) -> nil
/// Sets UV quad uvQuad (from 1) to a rectangle of texture coordinates (0-1), its corners in
/// setRect's order: (u0, v1), (u1, v1), (u1, v0), (u0, v0), so a pair puts u0 at x0, u1 at x1,
/// v0 at y0 and v1 at y1. v runs down the image (0 is its top row) while y runs up: over
/// setRect(q, x0, y0, x1, y1) with y0 below y1, setUVRect(uv, 0, 1, 1, 0) shows the image
/// upright and (0, 0, 1, 1) upside down.
/// Param: uvQuad: the UV quad to set, from 1
/// Param: u0: the u of one corner, in texture coordinates (0-1)
/// Param: v0: the v of one corner, in texture coordinates (0-1)
/// Param: u1: the u of the opposite corner, in texture coordinates (0-1)
/// Param: v1: the v of the opposite corner, in texture coordinates (0-1)
int KOVAGfxQuadListDeck2D::_setUVRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UNNNNN")
	if (USQuad* uvQuad = EntryAt(state, 2, self->mUVQuads)) uvQuad->Init(state.GetRect<float>(3));
	return 0;
}

/// Lua: deck:transform(transform: KOVATransformBase) -> nil
/// Applies the transform's current matrix to every geometry quad once.
/// Param: transform: the transform whose matrix is baked into the quads
int KOVAGfxQuadListDeck2D::_transform(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UU")
	auto bake = [](USQuad& quad, const USMetaAffine3D<float>& mtx) { quad.TransformCorners(mtx); };
	if (TransformEach(state, 2, self->mQuads, bake)) self->SetBoundsDirty();
	return 0;
}

/// Lua: deck:transformUV(transform: KOVATransformBase) -> nil
/// Applies the transform's current matrix to every UV quad once.
/// Param: transform: the transform whose matrix is baked into the UV quads
int KOVAGfxQuadListDeck2D::_transformUV(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxQuadListDeck2D, "UU")
	auto bake = [](USQuad& uvQuad, const USMetaAffine3D<float>& mtx) { uvQuad.TransformCorners(mtx); };
	TransformEach(state, 2, self->mUVQuads, bake);
	return 0;
}
