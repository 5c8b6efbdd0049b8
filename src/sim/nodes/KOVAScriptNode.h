// KOVAScriptNode.h: a node whose float attributes a script reserves and whose update hook
// is a Lua callback, so graph behaviour can be written in Lua (for instance an attribute
// derived from several others).
#pragma once
#include <sim/nodes/KOVANode.h>
#include <core/containers/USLeanArray.h>

class KOVAScriptNode : public virtual KOVANode {
	KOVALuaLocal mCallback;            ///< in the private table
	USLeanArray<float> mAttributes;

	static int _reserveAttrs(lua_State* L);
	static int _setCallback(lua_State* L);

protected:
	/// Calls the callback with the node (after the linked inputs were copied).
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAScriptNode)

	/// Attribute indices are bits 0-15 of an id, so at most this many attributes.
	static constexpr uint32_t MAX_ATTRIBUTES = 0x10000;

	KOVAScriptNode();
	~KOVAScriptNode() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Attribute i is any id whose bits 0-15 are i (the class bits are not looked at).
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;

	/// Replaces the attributes by count zeros; false (nothing changes) above MAX_ATTRIBUTES.
	bool ReserveAttributes(uint32_t count);
	uint32_t GetAttributeCount() const { return mAttributes.Size(); }
};
