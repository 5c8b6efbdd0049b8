// KOVAScriptNode.cpp: Lua-declared float attributes and the Lua update callback.
#include <sim/nodes/KOVAScriptNode.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>
#include <cmath>

KOVAScriptNode::KOVAScriptNode() {
	RTTI_BEGIN(KOVAScriptNode)
		RTTI_EXTEND(KOVANode)
	RTTI_END
}

KOVAScriptNode::~KOVAScriptNode() {}

bool KOVAScriptNode::ReserveAttributes(uint32_t count) {
	if (count > MAX_ATTRIBUTES) return false;
	mAttributes.Init(count);
	for (uint32_t i = 0; i < mAttributes.Size(); ++i) mAttributes[i] = 0.0f;
	return mAttributes.Size() == count;
}

bool KOVAScriptNode::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	uint32_t index = attrID & ATTR_INDEX_MASK;
	if (index >= mAttributes.Size()) return false;
	mAttributes[index] = attr.ApplyFloat(mAttributes[index], op, KOVAAttrRecord::ATTR_READ_WRITE);
	return true;
}

void KOVAScriptNode::OnGraphUpdate() {
	if (mCallback.IsEmpty()) return;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetPtr();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (!PushLocalValue(state, mCallback) || !lua_isfunction(state, -1)) return;
	state.PushObject(this);
	state.ProtectedCall(1, 0);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAScriptNode : KOVANode
/// Area: Simulation
/// A node whose attributes are plain numbers reserved by the script (ids 0 to count - 1) and whose update calls a Lua function, so a script can take part in the dependency graph: link its attributes to other nodes and compute on each change.
/// Made by: KOVAScriptNode.new()
/// Example:
///     local node = KOVAScriptNode.new()
///     node:reserveAttrs(1)
///     node:setAttrLink(0, prop, KOVATransform.ATTR_X_LOC)
///     node:setCallback(function(n) print("x is", n:getAttr(0)) end)
void KOVAScriptNode::FillClassTable(KOVALuaState& state) {
	KOVANode::FillClassTable(state);
}

void KOVAScriptNode::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"reserveAttrs", _reserveAttrs},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: node:reserveAttrs(count: integer) -> nil
/// Makes count number attributes, ids 0 to count - 1, all 0 (the old ones are dropped). A negative count or one above 65,536 logs the index-out-of-range message and changes nothing.
/// Param: count: the number of attributes to make, from 0 to 65,536
int KOVAScriptNode::_reserveAttrs(lua_State* L) {
	KOVA_LUA_SETUP(KOVAScriptNode, "UN")
	double count = std::trunc(state.GetDouble(2, 0.0));
	if (!(count >= 0.0 && count <= (double)MAX_ATTRIBUTES)) {
		int shown = std::isnan(count) ? 0 : (int)std::fmax(std::fmin(count, 2147483647.0), -2147483648.0);
		LogByMessageID(L, KOVA_IndexOutOfRange_DDD, shown, 0, (int)MAX_ATTRIBUTES);
		return 0;
	}
	self->ReserveAttributes((uint32_t)count);
	return 0;
}

/// Lua: node:setCallback(callback: fun(node: KOVAScriptNode)) -> nil
/// Sets the function called with the node each time the graph updates it.
/// Param: callback: the function called with the node at each of its updates
int KOVAScriptNode::_setCallback(lua_State* L) {
	KOVA_LUA_SETUP(KOVAScriptNode, "UF")
	self->SetLocalValue(state, 2, self->mCallback);
	return 0;
}
