// KOVADeckRemapper.h: a node whose table replaces deck index words, so that a script can
// animate which item a prop or grid shows (for example by linking a curve to an entry).
// Entries are node attributes numbered from 1, without a class part.
#pragma once
#include <core/containers/USLeanArray.h>
#include <sim/nodes/KOVANode.h>

class KOVADeckRemapper : public virtual KOVANode {
	uint32_t mBase = 0;               ///< lowest zero-based item that is remapped
	USLeanArray<uint32_t> mRemap;     ///< entry i: the whole word that replaces item i + 1

	static int _reserve(lua_State* L);
	static int _setBase(lua_State* L);
	static int _setRemap(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVADeckRemapper)

	KOVADeckRemapper();
	~KOVADeckRemapper() override;

	/// The word with its item replaced when base <= item - 1 < size: the entry's flips and
	/// the word's combine by exclusive or, and either side's hide bit hides. Other words
	/// come back unchanged.
	uint32_t Remap(uint32_t index) const;
	// The three setters schedule the remapper's node update, which schedules the props
	// depending on it: their items, and so their bounds, may have changed.
	/// Replaces the table by size identity entries (entry i holds i + 1); 0 empties it.
	void Reserve(uint32_t size);
	void SetBase(uint32_t base);
	uint32_t GetBase() const { return mBase; }
	uint32_t GetSize() const { return mRemap.Size(); }
	/// Entry (zero-based) = value; an entry outside the table is ignored.
	void SetRemap(uint32_t entry, uint32_t value);

	/// Attribute a addresses entry a - 1 when base <= a - 1 < size; the entry travels as a
	/// float and is stored back truncated toward zero (negative values as 0).
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;

	void FillMethodTable(KOVALuaState& state) override;
};
