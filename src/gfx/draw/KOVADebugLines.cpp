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

/// Lua: KOVADebugLines.setStyle(styleID, [width = 1, r = 1, g = 1, b = 1, a = 1]) -> nil
int KOVADebugLines::_setStyle(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("N")
	KOVADebugLines* lines = KOVAGlobals::GetGlobal<KOVADebugLines>();
	if (!lines) return 0;
	// Channels are clamped to [0, 1] before packing, so one cannot spill into the next.
	uint32_t color = state.GetPackedColorFromArgs(3, 1.0f, 1.0f, 1.0f, 1.0f);
	lines->SetStyle(state.GetUInt(1, TOTAL_STYLES), state.GetFloat(2, 1.0f), color);
	return 0;
}

/// Lua: KOVADebugLines.showStyle(styleID, [show = true]) -> nil
int KOVADebugLines::_showStyle(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("N")
	KOVADebugLines* lines = KOVAGlobals::GetGlobal<KOVADebugLines>();
	if (!lines) return 0;
	lines->ShowStyle(state.GetUInt(1, TOTAL_STYLES), state.GetBool(2, true));
	return 0;
}
