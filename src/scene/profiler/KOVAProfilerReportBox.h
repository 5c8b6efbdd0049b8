// KOVAProfilerReportBox.h: a prop that draws the profiler's overlay in window pixels: the
// last frame's simulation and render times beside memory figures over a usage bar, one table
// row per recorded scope, and a second memory line at the window's top-left corner. It draws
// with a font it only points at: a font the script drops is simply no longer drawn with.
#pragma once
#include <core/math/USColorVec.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/math/USMetaRect.h>
#include <core/registry/KOVAObjectBase.h>
#include <core/strings/STLString.h>
#include <scene/props/KOVAProp.h>
#include <cstdint>

class KOVAFont;
class KOVAGfxDevice;
class KOVAGlyphSet;
class KOVAScopeStat;

class KOVAProfilerReportBox : public KOVAProp {
public:
	static constexpr uint32_t COLUMNS = 7;

	/// Where every part of the overlay goes, in window pixels; recomputed by each draw.
	struct Layout {
		float mBarXStart = 0.0f;       ///< the memory bar, after the label cell on the summary row
		float mBarXEnd = 0.0f;
		float mRowHeight = 0.0f;
		float mSummaryY0 = 0.0f;       ///< top of the summary row
		float mSummaryY1 = 0.0f;       ///< its bottom
		float mLabelX0 = 0.0f;         ///< the summary label cell (the times), 30 % of the width
		float mLabelX1 = 0.0f;
		float mHeaderY = 0.0f;
		float mFirstRowY = 0.0f;       ///< first scope row
		float mBottom = 0.0f;          ///< rows stop here
		float mColumnX[COLUMNS] = {};
		float mColumnWidth[COLUMNS] = {};
		float mRowStep = 0.0f;
	};

	/// Memory figures in whole megabytes (rounded down).
	struct MemoryStats {
		uint64_t mTotalMB = 0;
		uint64_t mUsedMB = 0;
	};

	/// What the overlay shows besides the scopes, read at each draw.
	struct Figures {
		double mSimSeconds = 0.0;     ///< the simulation's last frame update
		double mRenderSeconds = 0.0;  ///< the render manager's last render
		uint32_t mLuaBytes = 0;
		uint32_t mTextureBytes = 0;
		MemoryStats mMemory;
	};

private:
	USMetaRect<float> mRect;             ///< window pixels, as set (not reordered)
	KOVAWeakPtr<KOVAFont> mFont;         ///< not held: empties itself when the font goes
	float mFontSize = 0.0f;              ///< 0 or less: the font's default size
	uint32_t mBackgroundColor;           ///< packed RGBA8, red in the low byte
	uint32_t mRowColor;
	uint32_t mTextColor;
	uint8_t mOrientation = 0;            ///< 1 and 2 turn the overlay a quarter each way
	uint32_t mUserMemory = 0;            ///< bytes, shown as "usr"
	Layout mLayout;
	float mRowY = 0.0f;                  ///< the row being drawn by a scope walk
	float mInvRootDuration = 0.0f;
	KOVAGfxDevice* mDevice = nullptr;    ///< set while drawing

	/// Untextured drawing in the pen colour.
	void BindVectorDrawing();
	/// The text at (x, y) (top of its line) in the text colour; leaves vector drawing bound.
	void DrawText(KOVAFont& font, const char* text, float x, float y);
	/// The height the layout gives a line: the glyph set's, or the size when the font has
	/// no set for it.
	static float LineHeight(KOVAGlyphSet* glyphSet, float size);
	static int TextVisitor(KOVAScopeStat& record, void* data);
	static int BarVisitor(KOVAScopeStat& record, void* data);

	//----------------------------------------------------------------//
	static int _disableProfiling(lua_State* L);
	static int _enableProfiling(lua_State* L);
	static int _getBackgroundColor(lua_State* L);
	static int _getFont(lua_State* L);
	static int _getFontSize(lua_State* L);
	static int _getOrientation(lua_State* L);
	static int _getRect(lua_State* L);
	static int _getRowColor(lua_State* L);
	static int _getTextColor(lua_State* L);
	static int _setBackgroundColor(lua_State* L);
	static int _setFont(lua_State* L);
	static int _setFontSize(lua_State* L);
	static int _setOrientation(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setRowColor(lua_State* L);
	static int _setTextColor(lua_State* L);
	static int _setUserMemory(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAProfilerReportBox)

	KOVAProfilerReportBox();
	~KOVAProfilerReportBox() override;

	/// Bounded: the box of the rect as stored, at z 0.
	uint32_t MeasureLocalBounds(USBox& bounds) override;
	/// The overlay; nothing at all without a font.
	using KOVAProp::RenderProp;
	void RenderProp(KOVAGfxDevice& device, int32_t subItem) override;
	/// The overlay showing these figures (RenderProp measures them first); nothing at all
	/// without a font.
	void RenderReport(KOVAGfxDevice& device, const Figures& figures);
	/// The figures as they are now.
	static Figures MeasureFigures(KOVAGfxDevice& device);

	//----------------------------------------------------------------//
	// Settings
	void SetRect(float x0, float y0, float x1, float y1) { mRect.Init(x0, y0, x1, y1); }
	const USMetaRect<float>& GetRect() const { return mRect; }
	void SetFont(KOVAFont* font) { mFont.Set(font); }
	KOVAFont* GetFont() { return mFont.Get(); }
	void SetFontSize(float size) { mFontSize = size; }
	float GetFontSize() const { return mFontSize; }
	void SetOrientation(uint8_t orientation) { mOrientation = orientation; }
	void SetUserMemory(uint32_t bytes) { mUserMemory = bytes; }
	const Layout& GetLayout() const { return mLayout; }

	//----------------------------------------------------------------//
	// Figures, each on its own so that they can be checked without drawing
	/// The layout of a rect for a line height.
	static Layout ComputeLayout(const USMetaRect<float>& rect, float lineHeight);
	/// The machine's memory and this process's resident size; zeros when unreadable.
	static MemoryStats GetMemoryStats();
	/// used / total, kept within 0..1 (0 without a total).
	static float MemoryRatio(const MemoryStats& stats);
	/// Green below a ratio of 0.5, towards yellow up to 0.75, towards red up to 1.
	static USColorVec BarColor(float ratio);
	/// The filled part of a bar of that span: never beyond it, never negative.
	static float BarFill(float barXStart, float barXEnd, float ratio);
	/// The summary texts.
	static STLString FormatPerfLine(double simSeconds, double renderSeconds);
	static STLString FormatMemLine(uint32_t luaBytes, uint32_t textureBytes, uint32_t userBytes, const MemoryStats& stats);
	/// The second memory line, drawn at the window's top-left corner.
	static STLString FormatSecondMemLine(uint32_t luaBytes, uint32_t userBytes, const MemoryStats& stats);
	/// The window-pixel projection of a frame buffer of that size, turned for orientations
	/// 1 and 2.
	static USMetaMatrix4x4<float> WindowProjection(float width, float height, uint8_t orientation);

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
