// KOVADebugLines.h: the seven debug-line styles (hidden, opaque white, 1 pixel at first)
// that the scene's debug drawing consults before it outlines partition cells, prop bounds
// and text boxes. Scripts show and colour them; ids outside the seven are ignored.
#pragma once
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/registry/KOVAGlobalClass.h>
#include <cstdint>

class KOVADebugLines : public KOVAGlobalClass<KOVADebugLines, KOVALuaObject> {
public:
	/// Style ids.
	enum : uint32_t {
		PARTITION_CELLS = 0,
		PARTITION_PADDED_CELLS,
		PROP_MODEL_BOUNDS,
		PROP_WORLD_BOUNDS,
		TEXT_BOX,
		TEXT_BOX_BASELINES,
		TEXT_BOX_LAYOUT,
		TOTAL_STYLES,
	};

	struct Style {
		bool mVisible = false;
		uint32_t mColor = 0xffffffff;  ///< RGBA8, red in the low byte
		float mWidth = 1.0f;           ///< pixels
	};

private:
	Style mStyles[TOTAL_STYLES];

	static int _setStyle(lua_State* L);
	static int _showStyle(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVADebugLines)

	KOVADebugLines();
	~KOVADebugLines() override;

	/// The style ids and the two class functions.
	void FillClassTable(KOVALuaState& state) override;

	/// Shows the style with the width and colour (RGBA8, red in the low byte).
	void SetStyle(uint32_t styleID, float width, uint32_t color);
	void ShowStyle(uint32_t styleID, bool show);
	/// When the style is visible: the device's pen colour and width from it, and true.
	/// Otherwise (or for an unknown id) false and nothing changes.
	bool ApplyStyle(uint32_t styleID);
	bool IsVisible(uint32_t styleID) const { return styleID < TOTAL_STYLES && mStyles[styleID].mVisible; }
	/// The style (null for an unknown id).
	const Style* GetStyle(uint32_t styleID) const { return styleID < TOTAL_STYLES ? &mStyles[styleID] : nullptr; }
};
