// KOVAScriptDeck.h: a deck drawn and measured by Lua: a draw callback draws each item (with
// the line-drawing utilities, say), optional callbacks give the bounds of one item and of the
// whole deck, and a fixed rectangle stands for both bounds without them.
#pragma once
#include <scene/decks/KOVADeck.h>

class KOVAScriptDeck : public KOVADeck {
	USMetaRect<float> mRect;  ///< x0, x1, y0, y1 as given
	KOVALuaLocal mOnDraw;
	KOVALuaLocal mOnRect;
	KOVALuaLocal mOnTotalRect;

	/// Calls the callback in local with the arguments already pushed (nargs) for four
	/// numbers (non-numbers read as 0), each axis reordered. False, with the zero box, when
	/// there is no callback, no Lua or the callback raised an error.
	bool CallForRect(KOVALuaLocal& local, bool withItem, uint32_t item, USBox& bounds);

	static int _setDrawCallback(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setRectCallback(lua_State* L);
	static int _setTotalRectCallback(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAScriptDeck)

	/// Default shader: the line shader.
	KOVAScriptDeck();
	~KOVAScriptDeck() override;

	/// The total rect callback's box, else the rectangle as stored.
	USBox ComputeDeckBounds() override;
	/// The rect callback's box for the item, else the rectangle as stored.
	USBox ComputeItemBounds(uint32_t item) override;
	/// Sets up untextured vector drawing (position and colour, model to clip space on the
	/// processor) and calls the draw callback with item, x offset, y offset, x scale, y scale.
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override;

	void FillMethodTable(KOVALuaState& state) override;
};
