// KOVADeckRemapper.cpp: remapping index words, the entry attributes and the Lua methods.
#include <scene/decks/KOVADeckRemapper.h>
#include <scene/decks/KOVADeck.h>
#include <core/log/KOVALogMgr.h>

namespace {

// Truncation toward zero into 32 bits: negative values and NaN give 0, values past the
// top saturate (the plain conversion is undefined there).
uint32_t FloatToEntry(float v) {
	if (!(v > 0.0f)) return 0;
	if (v >= 4294967296.0f) return 0xFFFFFFFFu;
	return (uint32_t)v;
}

} // namespace

KOVADeckRemapper::KOVADeckRemapper() {
	RTTI_BEGIN(KOVADeckRemapper)
		RTTI_EXTEND(KOVANode)
	RTTI_END
}

KOVADeckRemapper::~KOVADeckRemapper() {}

uint32_t KOVADeckRemapper::Remap(uint32_t index) const {
	uint32_t i = (index & KOVADeck::ITEM_MASK) - 1;  // item 0 wraps past every table
	if (i < mBase || i >= mRemap.Size()) return index;
	return (index & KOVADeck::HIDE) | (mRemap[i] ^ (index & KOVADeck::FLIP_XY));
}

void KOVADeckRemapper::Reserve(uint32_t size) {
	mRemap.Init(size);
	for (uint32_t i = 0; i < mRemap.Size(); ++i) mRemap[i] = i + 1;
	RequestUpdate();
}

void KOVADeckRemapper::SetBase(uint32_t base) {
	mBase = base;
	RequestUpdate();
}

void KOVADeckRemapper::SetRemap(uint32_t entry, uint32_t value) {
	if (entry >= mRemap.Size()) return;
	mRemap[entry] = value;
	RequestUpdate();
}

bool KOVADeckRemapper::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	uint32_t entry = attrID - 1;
	if (entry < mBase || entry >= mRemap.Size()) return false;
	float value = attr.ApplyFloat((float)mRemap[entry], op, KOVAAttrRecord::ATTR_READ_WRITE);
	mRemap[entry] = FloatToEntry(value);
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVADeckRemapper : KOVANode
/// Area: Scene
/// A table that maps item numbers to other index words before a prop or grid deck draws them; its entries are also its node attributes (attribute a is entry a), so a timer or animation can drive them to animate every tile showing an item at once.
/// Made by: KOVADeckRemapper.new()
void KOVADeckRemapper::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserve", _reserve},
		{"setBase", _setBase},
		{"setRemap", _setRemap},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: remapper:reserve([size: integer = 0]) -> nil
/// Makes size entries, entry i mapping item i to itself. A negative or too large size logs a line and changes nothing. The props using the remapper are filed by their new items in the same frame.
/// Param: size: the number of entries, 0 to 16,777,216; absent means 0
int KOVADeckRemapper::_reserve(lua_State* L) {
	KOVA_LUA_SETUP(KOVADeckRemapper, "U")
	uint32_t size = 0;
	if (KOVADeck::ReadReserveCount(state, 2, *self, "reserve", size)) self->Reserve(size);
	return 0;
}

/// Lua: remapper:setBase([base: integer = 0]) -> nil
/// Sets the lowest item remapped, counted from 0 (items below it are drawn as they are). The props using the remapper are filed by their new items in the same frame.
/// Param: base: the lowest item remapped, counted from 0; absent means 0
int KOVADeckRemapper::_setBase(lua_State* L) {
	KOVA_LUA_SETUP(KOVADeckRemapper, "U")
	self->SetBase(state.GetUInt(2, 0));
	return 0;
}

/// Lua: remapper:setRemap(index: integer, [remap: integer = index - 1]) -> nil
/// Makes item index (from 1) draw as index word remap (an item from 1, with any flip and hide bits); an index outside the table is ignored. Note the default maps the item to the one before it, not to itself. The props using the remapper are filed by their new items in the same frame.
/// Param: index: the item to remap, from 1
/// Param: remap: the index word drawn instead: item from 1 plus any flip or hide bits; absent means index - 1
int KOVADeckRemapper::_setRemap(lua_State* L) {
	KOVA_LUA_SETUP(KOVADeckRemapper, "UN")
	uint32_t index = state.GetUInt(2, 1);
	self->SetRemap(index - 1, state.GetUInt(3, index - 1));
	return 0;
}
