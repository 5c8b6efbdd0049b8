// KOVABoundsDeck.cpp: the bounds deck's tables, the boxes it answers and its Lua methods.
#include <scene/decks/KOVABoundsDeck.h>
#include <core/lua/KOVABinding.h>

KOVABoundsDeck::KOVABoundsDeck() {
	RTTI_BEGIN(KOVABoundsDeck)
		RTTI_EXTEND(KOVADeck)
	RTTI_END
}

KOVABoundsDeck::~KOVABoundsDeck() {}

void KOVABoundsDeck::ReserveBounds(uint32_t count) {
	mBoxes.Init(count);
	for (uint32_t i = 0; i < mBoxes.Size(); ++i) mBoxes[i].Init(-0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f);
	SetBoundsDirty();
}

void KOVABoundsDeck::ReserveIndices(uint32_t count) {
	mIndices.Init(count);
	for (uint32_t i = 0; i < mIndices.Size(); ++i) mIndices[i] = i;
}

bool KOVABoundsDeck::SetBounds(uint32_t index, const USBox& box) {
	if (index >= mBoxes.Size()) return false;
	mBoxes[index] = box;
	mBoxes[index].Bless();
	SetBoundsDirty();
	return true;
}

bool KOVABoundsDeck::SetIndex(uint32_t item, uint32_t box) {
	if (item >= mIndices.Size()) return false;
	mIndices[item] = box;
	return true;
}

USBox KOVABoundsDeck::ComputeDeckBounds() {
	if (!mBoxes.Size()) return ZeroBox();
	USBox bounds = mBoxes[0];
	for (uint32_t i = 1; i < mBoxes.Size(); ++i) bounds.Grow(mBoxes[i]);
	return bounds;
}

USBox KOVABoundsDeck::ComputeItemBounds(uint32_t item) {
	// Either table empty leaves the modulo without a divisor: no bounds.
	if (!mBoxes.Size() || !mIndices.Size()) return ZeroBox();
	uint32_t entry = (item - 1u) % mIndices.Size();
	return mBoxes[mIndices[entry] % mBoxes.Size()];
}

//================================================================//
// --- Lua binding ---
//================================================================//

void KOVABoundsDeck::FillMethodTable(KOVALuaState& state) {
	KOVADeck::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserveBounds", _reserveBounds},
		{"reserveIndices", _reserveIndices},
		{"setBounds", _setBounds},
		{"setIndex", _setIndex},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: deck:reserveBounds([count = 0]) -> nil   (count boxes of -0.5..0.5 on every axis)
int KOVABoundsDeck::_reserveBounds(lua_State* L) {
	KOVA_LUA_SETUP(KOVABoundsDeck, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveBounds", count)) self->ReserveBounds(count);
	return 0;
}

/// Lua: deck:reserveIndices([count = 0]) -> nil   (item i uses box i)
int KOVABoundsDeck::_reserveIndices(lua_State* L) {
	KOVA_LUA_SETUP(KOVABoundsDeck, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveIndices", count)) self->ReserveIndices(count);
	return 0;
}

/// Lua: deck:setBounds([index = 1, xMin, yMin, zMin, xMax, yMax, zMax = 0]) -> nil
/// (each axis reordered; an index outside the table is ignored)
int KOVABoundsDeck::_setBounds(lua_State* L) {
	KOVA_LUA_SETUP(KOVABoundsDeck, "UN")
	USBox box;
	box.mMin.Init(state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f));
	box.mMax.Init(state.GetFloat(6, 0.0f), state.GetFloat(7, 0.0f), state.GetFloat(8, 0.0f));
	self->SetBounds(state.GetUInt(2, 1) - 1u, box);
	return 0;
}

/// Lua: deck:setIndex([item = 1, box = 1]) -> nil   (an item outside the table is ignored)
int KOVABoundsDeck::_setIndex(lua_State* L) {
	KOVA_LUA_SETUP(KOVABoundsDeck, "UN")
	self->SetIndex(state.GetUInt(2, 1) - 1u, state.GetUInt(3, 1) - 1u);
	return 0;
}
