// KOVAScriptDeck.cpp: the script deck's callbacks for drawing and bounds, and its Lua methods.
#include <scene/decks/KOVAScriptDeck.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaStateGuard.h>
#include <algorithm>

KOVAScriptDeck::KOVAScriptDeck() {
	RTTI_BEGIN(KOVAScriptDeck)
		RTTI_EXTEND(KOVADeck)
	RTTI_END
	mDefaultShaderID = KOVAShaderMgr::LINE_SHADER;
	mRect.Init(0.0f, 0.0f, 0.0f, 0.0f);
}

KOVAScriptDeck::~KOVAScriptDeck() {}

bool KOVAScriptDeck::CallForRect(KOVALuaLocal& local, bool withItem, uint32_t item, USBox& bounds) {
	bounds = ZeroBox();
	if (local.IsEmpty()) return false;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetPtr();
	if (!runtime || !runtime->IsOpen()) return false;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (!PushLocalValue(state, local) || !lua_isfunction(state, -1)) return false;
	if (withItem) state.PushUInt(item);
	if (state.ProtectedCall(withItem ? 1 : 0, 4) != 0) return false;
	float x0 = state.GetFloat(-4, 0.0f);
	float y0 = state.GetFloat(-3, 0.0f);
	float x1 = state.GetFloat(-2, 0.0f);
	float y1 = state.GetFloat(-1, 0.0f);
	bounds.Init(std::min(x0, x1), std::max(y0, y1), std::max(x0, x1), std::min(y0, y1), 0.0f, 0.0f);
	return true;
}

USBox KOVAScriptDeck::ComputeDeckBounds() {
	USBox bounds;
	if (!mOnTotalRect.IsEmpty()) {
		CallForRect(mOnTotalRect, false, 0, bounds);
		return bounds;
	}
	return RectBox(mRect);
}

USBox KOVAScriptDeck::ComputeItemBounds(uint32_t item) {
	USBox bounds;
	if (!mOnRect.IsEmpty()) {
		CallForRect(mOnRect, true, item, bounds);
		return bounds;
	}
	return RectBox(mRect);
}

void KOVAScriptDeck::RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff,
                                float xScale, float yScale, float zScale) {
	if (mOnDraw.IsEmpty()) return;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetPtr();
	if (!runtime || !runtime->IsOpen()) return;
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_COLOR);
	device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_PROJ);
	device.SetUVTransformMode(KOVAGfxDevice::UV_STAGE_MODEL, KOVAGfxDevice::UV_STAGE_TEXTURE);
	KOVALuaStateGuard state = runtime->AcquireState();
	if (!PushLocalValue(state, mOnDraw) || !lua_isfunction(state, -1)) return;
	state.PushUInt(item);
	state.PushFloat(xOff);
	state.PushFloat(yOff);
	state.PushFloat(xScale);
	state.PushFloat(yScale);
	state.ProtectedCall(5, 0);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAScriptDeck : KOVADeck
/// Area: Scene
/// A deck whose items are drawn by a Lua function (with KOVADraw and the pen of KOVAGfxDevice), for debug views and procedural shapes; its bounds are a rectangle or come from callbacks.
/// Made by: KOVAScriptDeck.new()
/// Example:
///     local deck = KOVAScriptDeck.new()
///     deck:setRect(-50, -50, 50, 50)
///     deck:setDrawCallback(function(item, xOff, yOff, xScale, yScale)
///         KOVADraw.drawRect(-50, -50, 50, 50)
///     end)
///     prop:setDeck(deck)
void KOVAScriptDeck::FillMethodTable(KOVALuaState& state) {
	KOVADeck::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"setDrawCallback", _setDrawCallback},
		{"setRect", _setRect},
		{"setRectCallback", _setRectCallback},
		{"setTotalRectCallback", _setTotalRectCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: deck:setDrawCallback(callback: fun(item: integer, xOff: number, yOff: number, xScale: number, yScale: number)) -> nil
/// Sets the function that draws an item, called with its number and the offset and scale of a grid tile (0, 0, 1, 1 for a plain prop), in model coordinates.
/// Param: callback: the function called to draw an item
int KOVAScriptDeck::_setDrawCallback(lua_State* L) {
	KOVA_LUA_SETUP(KOVAScriptDeck, "UF")
	self->SetLocalValue(state, 2, self->mOnDraw);
	return 0;
}

/// Lua: deck:setRect(x0: number, y0: number, x1: number, y1: number) -> nil
/// Sets the bounds of every item, in model units, used without a rectangle callback.
/// Param: x0: the x of one corner of each item's bounds, in model units
/// Param: y0: the y of one corner of each item's bounds, in model units
/// Param: x1: the x of the opposite corner, in model units
/// Param: y1: the y of the opposite corner, in model units
int KOVAScriptDeck::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAScriptDeck, "UNNNN")
	self->mRect = state.GetRect<float>(2);
	self->SetBoundsDirty();
	return 0;
}

/// Lua: deck:setRectCallback(callback: fun(item: integer): number) -> nil
/// Sets the function that gives an item's bounds: called with the item number, it returns x0, y0, x1, y1 in model units.
/// Param: callback: the function giving one item's bounds
int KOVAScriptDeck::_setRectCallback(lua_State* L) {
	KOVA_LUA_SETUP(KOVAScriptDeck, "UF")
	self->SetLocalValue(state, 2, self->mOnRect);
	self->SetBoundsDirty();
	return 0;
}

/// Lua: deck:setTotalRectCallback(callback: fun(): number) -> nil
/// Sets the function that gives the bounds covering every item: called with no arguments, it returns x0, y0, x1, y1 in model units.
/// Param: callback: the function giving the bounds of all items
int KOVAScriptDeck::_setTotalRectCallback(lua_State* L) {
	KOVA_LUA_SETUP(KOVAScriptDeck, "UF")
	self->SetLocalValue(state, 2, self->mOnTotalRect);
	self->SetBoundsDirty();
	return 0;
}
