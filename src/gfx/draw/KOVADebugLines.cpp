// KOVADebugLines.cpp: the debug-line styles and their two Lua functions.
#include <gfx/draw/KOVADebugLines.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/log/KOVALogMgr.h>

KOVADebugLines::KOVADebugLines() {
	RTTI_BEGIN(KOVADebugLines)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVADebugLines::~KOVADebugLines() {}

void KOVADebugLines::SetStyle(uint32_t styleID, float width, uint32_t color) {
	if (styleID >= TOTAL_STYLES) return;
	Style& style = mStyles[styleID];
	style.mVisible = true;
	style.mWidth = width;
	style.mColor = color;
}

void KOVADebugLines::ShowStyle(uint32_t styleID, bool show) {
	if (styleID >= TOTAL_STYLES) return;
	mStyles[styleID].mVisible = show;
}

bool KOVADebugLines::ApplyStyle(uint32_t styleID) {
	if (!IsVisible(styleID)) return false;
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device) return false;
	const Style& style = mStyles[styleID];
	device->SetPenColorPacked(style.mColor);
	device->SetPenWidth(style.mWidth);
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua singleton: KOVADebugLines
/// Area: Graphics
/// Debug outlines drawn over the scene, one style (line width and colour) per kind, each off until shown; they appear only in layers whose showDebugLines is on.
/// Constant: PARTITION_CELLS: the cells of layers' partitions
/// Constant: PARTITION_PADDED_CELLS: the cells of layers' partitions with their padding
/// Constant: PROP_MODEL_BOUNDS: each prop's bounds in model space
/// Constant: PROP_WORLD_BOUNDS: each prop's bounds in world space
/// Constant: TEXT_BOX: each text box's frame
/// Constant: TEXT_BOX_BASELINES: the baselines of text boxes' lines
/// Constant: TEXT_BOX_LAYOUT: the boxes of text boxes' laid-out glyphs
/// Example:
///     KOVADebugLines.setStyle(KOVADebugLines.PROP_WORLD_BOUNDS, 2, 1, 0, 0, 1)
void KOVADebugLines::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "PARTITION_CELLS", (uint32_t)PARTITION_CELLS);
	state.SetField(-1, "PARTITION_PADDED_CELLS", (uint32_t)PARTITION_PADDED_CELLS);
	state.SetField(-1, "PROP_MODEL_BOUNDS", (uint32_t)PROP_MODEL_BOUNDS);
	state.SetField(-1, "PROP_WORLD_BOUNDS", (uint32_t)PROP_WORLD_BOUNDS);
	state.SetField(-1, "TEXT_BOX", (uint32_t)TEXT_BOX);
	state.SetField(-1, "TEXT_BOX_BASELINES", (uint32_t)TEXT_BOX_BASELINES);
	state.SetField(-1, "TEXT_BOX_LAYOUT", (uint32_t)TEXT_BOX_LAYOUT);
	luaL_Reg regTable[] = {
		{"setStyle", _setStyle},
		{"showStyle", _showStyle},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVADebugLines.setStyle(styleID: integer, [width: number = 1], [r: number = 1], [g: number = 1], [b: number = 1], [a: number = 1]) -> nil
/// Sets a kind's line width in pixels and its colour (0-1 components, clamped) and shows it. An unknown id changes nothing.
/// Param: styleID: the kind of debug lines, one of the class's style constants
/// Param: width: the line width in pixels; absent means 1
/// Param: r: the red component, 0 to 1 (clamped); absent means 1
/// Param: g: the green component, 0 to 1 (clamped); absent means 1
/// Param: b: the blue component, 0 to 1 (clamped); absent means 1
/// Param: a: the alpha component, 0 to 1 (clamped); absent means 1
int KOVADebugLines::_setStyle(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("N")
	KOVADebugLines* lines = KOVAGlobals::GetGlobal<KOVADebugLines>();
	if (!lines) return 0;
	// Channels are clamped to [0, 1] before packing, so one cannot spill into the next.
	uint32_t color = state.GetPackedColorFromArgs(3, 1.0f, 1.0f, 1.0f, 1.0f);
	lines->SetStyle(state.GetUInt(1, TOTAL_STYLES), state.GetFloat(2, 1.0f), color);
	return 0;
}

/// Lua: KOVADebugLines.showStyle(styleID: integer, [show: boolean = true]) -> nil
/// Shows or hides a kind of debug lines. An unknown id changes nothing.
/// Param: styleID: the kind of debug lines, one of the class's style constants
/// Param: show: true or absent shows the lines, false hides them
int KOVADebugLines::_showStyle(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("N")
	KOVADebugLines* lines = KOVAGlobals::GetGlobal<KOVADebugLines>();
	if (!lines) return 0;
	lines->ShowStyle(state.GetUInt(1, TOTAL_STYLES), state.GetBool(2, true));
	return 0;
}
