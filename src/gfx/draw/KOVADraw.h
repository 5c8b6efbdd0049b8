// KOVADraw.h: immediate drawing into the graphics device's vertex batch, for scripts that
// draw while the engine renders (a draw callback) and for the engine's own debug drawing:
// lines, points, rectangles, boxes, circles and ellipses, fans, rays, float animation
// curves and textured rectangles, in the device's pen colour with whatever shader, blend
// mode and matrices the caller set (BindVectorPresets prepares untextured drawing).
#pragma once
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/math/USBox.h>
#include <core/math/USMetaRect.h>
#include <core/registry/KOVAGlobalClass.h>
#include <gfx/draw/KOVATextDrawer.h>
#include <cstdint>
#include <vector>

class KOVAAnimCurve;
class KOVALuaState;
class KOVAGfxState;

class KOVADraw : public KOVAGlobalClass<KOVADraw, KOVALuaObject> {
	static int _drawAnimCurve(lua_State* L);
	static int _drawBoxOutline(lua_State* L);
	static int _drawCircle(lua_State* L);
	static int _drawEllipse(lua_State* L);
	static int _drawLine(lua_State* L);
	static int _drawPoints(lua_State* L);
	static int _drawRay(lua_State* L);
	static int _drawRect(lua_State* L);
	static int _drawText(lua_State* L);
	static int _drawTexture(lua_State* L);
	static int _fillCircle(lua_State* L);
	static int _fillEllipse(lua_State* L);
	static int _fillFan(lua_State* L);
	static int _fillRect(lua_State* L);

	/// The points of a Lua call as one primitive: the table at position 1 walked in its
	/// traversal order, or else the arguments, two numbers to a point (an odd last one is
	/// ignored). Only a table is ever walked.
	static void DrawLuaPoints(KOVALuaState& state, uint32_t primType);

	/// Text state of this context: the drawer the scene installed, the font (a scene font,
	/// not held: callers pass it for the call) and the glyphs laid out but not yet drawn.
	KOVATextDrawer* mTextDrawer = nullptr;
	KOVALuaObject* mTextFont = nullptr;
	float mTextSize = 0.0f;
	float mTextScale = 1.0f;
	float mShadowX = 0.0f;
	float mShadowY = 0.0f;
	std::vector<KOVATextDrawer::PendingGlyph> mPendingGlyphs;

public:
	KOVA_DECL_LUA_SINGLETON(KOVADraw)

	/// Steps of an ellipse and samples of a curve are capped so that one run fits one draw
	/// of the batch in the line layout (position and colour).
	static constexpr uint32_t MAX_RESOLUTION = 1637;
	static constexpr uint32_t DEFAULT_ELLIPSE_STEPS = 64;

	/// Edge bits of DrawRectEdges.
	enum : uint32_t {
		EDGE_LEFT = 1,    ///< (x0, y0)-(x0, y1)
		EDGE_BOTTOM = 2,  ///< (x0, y0)-(x1, y0)
		EDGE_RIGHT = 4,   ///< (x1, y0)-(x1, y1)
		EDGE_TOP = 8,     ///< (x0, y1)-(x1, y1)
	};

	KOVADraw();
	~KOVADraw() override;

	/// The drawing functions.
	void FillClassTable(KOVALuaState& state) override;

	/// Untextured drawing: no texture units, the line shader, the position-and-colour
	/// layout over the device's batch.
	static void BindVectorPresets();

	static void DrawLine(float x0, float y0, float x1, float y1) { DrawLine3D(x0, y0, 0.0f, x1, y1, 0.0f); }
	/// One GL_LINES primitive.
	static void DrawLine3D(float x0, float y0, float z0, float x1, float y1, float z1);
	/// One GL_POINTS primitive.
	static void DrawPoint(float x, float y);
	/// A line loop (x0, y0), (x1, y0), (x1, y1), (x0, y1).
	static void DrawRect(float x0, float y0, float x1, float y1);
	static void DrawRectOutline(const USMetaRect<float>& rect) {
		DrawRect(rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax);
	}
	/// The edges whose bits are set, as lines, in the order right, bottom, left, top.
	static void DrawRectEdges(const USMetaRect<float>& rect, uint32_t edges);
	/// The twelve edges of the box as lines.
	static void DrawBoxOutline(const USBox& box);
	/// strip: one triangle strip (x0, y0), (x1, y0), (x0, y1), (x1, y1); otherwise two
	/// triangles (x0, y0), (x1, y0), (x1, y1) and (x1, y1), (x0, y1), (x0, y0).
	static void FillRect(float x0, float y0, float x1, float y1, bool strip);
	/// steps rim points as a line loop, from (x, y - yRadius) on.
	static void DrawEllipse(float x, float y, float xRadius, float yRadius, uint32_t steps);
	/// The same rim points as a triangle fan (no centre vertex).
	static void FillEllipse(float x, float y, float xRadius, float yRadius, uint32_t steps);
	/// The line through (x, y) along (dx, dy), cut where it leaves the visible area of the
	/// device's view and projection; nothing for a zero direction or a line that misses.
	static void DrawRay(float x, float y, float dx, float dy);
	/// count points (x, y pairs) as one primitive of the kind, in the packed colour (RGBA8,
	/// red in the low byte), which becomes the pen colour.
	static void DrawVertices(const float* points, uint32_t count, uint32_t color, uint32_t primType);
	/// The texture over the rectangle, unblended and untinted, as a quad with UVs
	/// (x0, y1)/(0, 1), (x1, y1)/(1, 1), (x1, y0)/(1, 0), (x0, y0)/(0, 0); flushed at once,
	/// then blending off, the pen colour restored and the vector presets bound.
	static void DrawTexture(float x0, float y0, float x1, float y1, KOVAGfxState* texture);
	/// The float curve as a line strip of (t, value at t): resolution samples from t = 0
	/// in steps of length / resolution, then one at the length.
	static void DrawAnimCurve(const KOVAAnimCurve& curve, uint32_t resolution);

	//----------------------------------------------------------------//
	// Text (through the drawer the scene installs; nothing without one)
	/// The current context's drawer (null removes it).
	static void SetTextDrawer(KOVATextDrawer* drawer);
	/// Sets the text state and empties the pending glyphs.
	static void SetTextParams(float scale, KOVALuaObject* font, float size, float shadowX, float shadowY);
	/// Sets the text state, lays the text out from (x, y) and draws it.
	static void DrawText(const char* text, float x, float y, float scale, KOVALuaObject* font, float size,
	                     float shadowX, float shadowY, float maxWidth, float maxHeight);
	/// Lays the text out in the current font and size from (x, y), carried through the
	/// device's world matrix, and adds its glyphs to the pending ones. Lines stop once
	/// they pass maxHeight below y, characters once the pen passes maxWidth (when positive).
	static void LayoutTextGlyphs(const char* text, float x, float y, float maxWidth, float maxHeight);
	/// Draws the pending glyphs with the font shader (a black pass offset by the shadow
	/// first, when it is set), then empties them; world matrix, transform mode and blend
	/// factors are restored.
	static void RenderTextGlyphs();
	/// Glyphs laid out and not yet drawn.
	static uint32_t GetPendingGlyphCount();
};
