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
	SetBoundsDirty();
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
	SetBoundsDirty();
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

/// Lua class: KOVABoundsDeck : KOVADeck
/// Area: Scene
/// A table of boxes that gives another deck's items their bounds (through deck:setBoundsDeck): item i uses the box its index names. It draws nothing itself.
/// Made by: KOVABoundsDeck.new()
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

/// Lua: deck:reserveBounds(count: integer) -> nil
/// Makes count boxes, each from -0.5 to 0.5 on every axis. A negative, non-finite or too large count (over 16,777,216) logs a line and changes nothing.
/// Param: count: the number of boxes, 0 to 16,777,216
int KOVABoundsDeck::_reserveBounds(lua_State* L) {
	KOVA_LUA_SETUP(KOVABoundsDeck, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveBounds", count)) self->ReserveBounds(count);
	return 0;
}

/// Lua: deck:reserveIndices(count: integer) -> nil
/// Makes count item entries, item i using box i. A bad count logs a line and changes nothing.
/// Param: count: the number of item entries, 0 to 16,777,216
int KOVABoundsDeck::_reserveIndices(lua_State* L) {
	KOVA_LUA_SETUP(KOVABoundsDeck, "UN")
	uint32_t count;
	if (ReadReserveCount(state, 2, *self, "reserveIndices", count)) self->ReserveIndices(count);
	return 0;
}

/// Lua: deck:setBounds(index: integer, xMin: number, yMin: number, zMin: number, xMax: number, yMax: number, zMax: number) -> nil
/// Sets box index (from 1); each axis's ends are put in order. An index outside the boxes is ignored.
/// Param: index: the box to set, from 1
/// Param: xMin: one x end of the box, in model units
/// Param: yMin: one y end of the box, in model units
/// Param: zMin: one z end of the box, in model units
/// Param: xMax: the other x end, in model units
/// Param: yMax: the other y end, in model units
/// Param: zMax: the other z end, in model units
int KOVABoundsDeck::_setBounds(lua_State* L) {
	KOVA_LUA_SETUP(KOVABoundsDeck, "UN")
	USBox box;
	box.mMin.Init(state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f));
	box.mMax.Init(state.GetFloat(6, 0.0f), state.GetFloat(7, 0.0f), state.GetFloat(8, 0.0f));
	self->SetBounds(state.GetUInt(2, 1) - 1u, box);
	return 0;
}

/// Lua: deck:setIndex(item: integer, [box: integer = 1]) -> nil
/// Makes item (from 1) use box box (from 1). An item outside the entries is ignored.
/// Param: item: the deck item, from 1
/// Param: box: the box it uses, from 1; absent means 1
int KOVABoundsDeck::_setIndex(lua_State* L) {
	KOVA_LUA_SETUP(KOVABoundsDeck, "UN")
	self->SetIndex(state.GetUInt(2, 1) - 1u, state.GetUInt(3, 1) - 1u);
	return 0;
}
