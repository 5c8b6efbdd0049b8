// KOVAProfilerReportBox.cpp: the report box's figures, layout and drawing, and its Lua methods.
#include <scene/profiler/KOVAProfilerReportBox.h>
#include <scene/decks/KOVAQuadBrush.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAGlyphSet.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/draw/KOVADraw.h>
#include <gfx/render/KOVARenderMgr.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <sim/loop/KOVASim.h>
#include <sim/profiler/KOVAProfiler.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/registry/KOVAShortCuts.h>
#include <core/strings/utf8.h>

#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <unistd.h>

using Mtx = USMetaMatrix4x4<float>;

namespace {

constexpr float COLUMN_WEIGHTS[KOVAProfilerReportBox::COLUMNS] = {50, 4, 10, 5, 5, 5, 5};
constexpr float COLUMN_WEIGHT_SUM = 84.0f;
const char* const COLUMN_NAMES[KOVAProfilerReportBox::COLUMNS] = {"name", "#", "%", "time", "avg", "min", "max"};
constexpr uint64_t MB = 1ull << 20;
/// Scopes whose smoothed average is at most this (recorder time units) get no row.
constexpr float MIN_ROW_AVERAGE = 100.0f;
constexpr float QUARTER_TURN = 1.57f;
/// The band behind the second memory line, at the window's top-left corner.
constexpr float SECOND_LINE_WIDTH = 600.0f;

uint32_t Packed(float r, float g, float b, float a) { return USColorVec(r, g, b, a).PackRGBA(); }

/// The colour with its alpha halved.
USColorVec HalfAlpha(uint32_t rgba) {
	USColorVec color;
	color.SetRGBA(rgba);
	color.mA *= 0.5f;
	return color;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

STLString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
STLString Format(const char* format, ...) {
	char buffer[256];
	va_list args;
	va_start(args, format);
	vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	return STLString(buffer);
}

} // namespace

KOVAProfilerReportBox::KOVAProfilerReportBox()
    : mBackgroundColor(Packed(0.0f, 0.0f, 0.0f, 0.25f)),
      mRowColor(Packed(0.2f, 0.2f, 0.2f, 0.5f)),
      mTextColor(Packed(1.0f, 1.0f, 1.0f, 1.0f)) {
	RTTI_BEGIN(KOVAProfilerReportBox)
		RTTI_EXTEND(KOVAProp)
	RTTI_END
	mRect.Init(0.0f, 0.0f, 0.0f, 0.0f);
	AffirmExtras().mModes.mBlendMode.SetFactors(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	mQueryMask = 1;
}

KOVAProfilerReportBox::~KOVAProfilerReportBox() {}

uint32_t KOVAProfilerReportBox::MeasureLocalBounds(USBox& bounds) {
	bounds.mMin.Init(mRect.mXMin, mRect.mYMin, 0.0f);
	bounds.mMax.Init(mRect.mXMax, mRect.mYMax, 0.0f);
	return BOUNDS_OK;
}

//----------------------------------------------------------------//
// Figures

KOVAProfilerReportBox::Layout KOVAProfilerReportBox::ComputeLayout(const USMetaRect<float>& rect, float lineHeight) {
	Layout layout;
	layout.mRowHeight = lineHeight + 4.0f;
	layout.mRowStep = lineHeight + 10.0f;
	// The summary row holds the times in a label cell of 30 % of the width and the memory
	// figures over the bar after it; the column headers are one row step below.
	layout.mSummaryY0 = rect.mYMin + 2.0f;
	layout.mSummaryY1 = layout.mSummaryY0 + layout.mRowHeight;
	layout.mHeaderY = layout.mSummaryY0 + layout.mRowStep;
	layout.mFirstRowY = layout.mHeaderY + layout.mRowStep;
	layout.mBottom = rect.mYMax;
	layout.mLabelX0 = rect.mXMin + 2.0f;
	layout.mLabelX1 = layout.mLabelX0 + 0.3f * (rect.mXMax - rect.mXMin);
	layout.mBarXStart = layout.mLabelX1 + 2.0f;
	layout.mBarXEnd = rect.mXMax - 4.0f;

	float width = (rect.mXMax - 4.0f) - (rect.mXMin + 2.0f) - 14.0f;
	float x = rect.mXMin + 2.0f;
	for (uint32_t i = 0; i < COLUMNS; ++i) {
		layout.mColumnX[i] = x;
		// Computed in double: 50 / 84 x 380 must round up to 227, not to a float's 227.00002.
		layout.mColumnWidth[i] = (float)std::ceil((double)COLUMN_WEIGHTS[i] / COLUMN_WEIGHT_SUM * (double)width - 1e-6);
		x += layout.mColumnWidth[i] + 2.0f;
	}
	return layout;
}

KOVAProfilerReportBox::MemoryStats KOVAProfilerReportBox::GetMemoryStats() {
	MemoryStats stats;
	long pages = sysconf(_SC_PHYS_PAGES);
	long available = sysconf(_SC_AVPHYS_PAGES);
	long pageSize = sysconf(_SC_PAGESIZE);
	if (pages > 0 && pageSize > 0) {
		uint64_t total = (uint64_t)pages * (uint64_t)pageSize;
		uint64_t free = available > 0 ? (uint64_t)available * (uint64_t)pageSize : 0;
		stats.mTotalMB = total / MB;
		stats.mUsedMB = (total > free ? total - free : 0) / MB;
	}
	// This process's own resident size is the figure that matters when it can be read.
	double virtualBytes = 0.0, residentBytes = 0.0;
	if (KOVASim::ReadProcessMemory(virtualBytes, residentBytes)) stats.mUsedMB = (uint64_t)residentBytes / MB;
	return stats;
}

float KOVAProfilerReportBox::MemoryRatio(const MemoryStats& stats) {
	if (!stats.mTotalMB) return 0.0f;
	return Clamp01((float)((double)stats.mUsedMB / (double)stats.mTotalMB));
}

USColorVec KOVAProfilerReportBox::BarColor(float ratio) {
	const USColorVec green(0.25f, 0.8f, 0.25f, 0.5f);
	const USColorVec yellow(0.7f, 0.7f, 0.25f, 0.5f);
	const USColorVec red(0.8f, 0.25f, 0.25f, 0.5f);
	USColorVec color = green;
	if (ratio >= 0.75f) {
		color.Lerp(yellow, red, (ratio - 0.75f) * 4.0f);
	} else if (ratio >= 0.5f) {
		color.Lerp(green, yellow, (ratio - 0.5f) * 4.0f);
	}
	return color;
}

float KOVAProfilerReportBox::BarFill(float barXStart, float barXEnd, float ratio) {
	float span = barXEnd - barXStart;
	if (!(span > 0.0f)) return 0.0f;
	return span * Clamp01(ratio);
}

STLString KOVAProfilerReportBox::FormatPerfLine(double simSeconds, double renderSeconds) {
	return Format("Perf - sim:%.1fms rnd:%.1fms", simSeconds * 1000.0, renderSeconds * 1000.0);
}

STLString KOVAProfilerReportBox::FormatMemLine(uint32_t luaBytes, uint32_t textureBytes, uint32_t userBytes,
                                               const MemoryStats& stats) {
	return Format("Mem - lua:%ukb tex:%umb usr:%ukb used:%" PRIu64 "mb avail:%" PRIu64 "mb", luaBytes / 1024,
	              (uint32_t)(textureBytes / MB), userBytes / 1024, stats.mUsedMB, stats.mTotalMB);
}

STLString KOVAProfilerReportBox::FormatSecondMemLine(uint32_t luaBytes, uint32_t userBytes, const MemoryStats& stats) {
	return Format("Mem - lua:%ukb usr:%ukb used:%" PRIu64 "mb avail:%" PRIu64 "mb", luaBytes / 1024, userBytes / 1024,
	              stats.mUsedMB, stats.mTotalMB);
}

USMetaMatrix4x4<float> KOVAProfilerReportBox::WindowProjection(float width, float height, uint8_t orientation) {
	// x' = 2x / width - 1, y' = 1 - 2y / height: the origin at the top-left corner, y down.
	Mtx proj;
	proj.Ident();
	proj.m[Mtx::C0_R0] = width != 0.0f ? 2.0f / width : 0.0f;
	proj.m[Mtx::C1_R1] = height != 0.0f ? -2.0f / height : 0.0f;
	proj.m[Mtx::C3_R0] = -1.0f;
	proj.m[Mtx::C3_R1] = 1.0f;
	if (orientation == 1 || orientation == 2) {
		Mtx turn;
		turn.RotateZ(orientation == 1 ? QUARTER_TURN : -QUARTER_TURN);
		proj.Multiply(proj, turn);
	}
	return proj;
}

//----------------------------------------------------------------//
// Drawing

float KOVAProfilerReportBox::LineHeight(KOVAGlyphSet* glyphSet, float size) {
	return glyphSet ? glyphSet->GetHeight() : size;
}

void KOVAProfilerReportBox::BindVectorDrawing() {
	KOVADraw::BindVectorPresets();
}

void KOVAProfilerReportBox::DrawText(KOVAFont& font, const char* text, float x, float y) {
	font.RequestGlyphs(mFontSize, text);
	font.RenderPendingGlyphs();
	KOVAGlyphSet* glyphSet = font.NearestGlyphSet(mFontSize);
	if (!glyphSet) return;

	mDevice->SetShaderPreset(KOVAShaderMgr::FONT_SHADER);
	KOVAQuadBrush::BindVertexFormat(*mDevice);
	mDevice->SetPenColorPacked(mTextColor);
	float penX = x;
	float baseline = y + glyphSet->GetAscent();
	int position = 0;
	for (uint32_t code = utf8_decode_next(text, &position); code; code = utf8_decode_next(text, &position)) {
		const KOVAGlyph* glyph = glyphSet->FindGlyph(code);
		if (!glyph) continue;
		if (KOVATextureBase* texture = font.GetGlyphTexture(*glyph)) glyph->RenderAt(texture, penX, baseline, 1.0f);
		penX += glyph->GetAdvanceX();
	}
	mDevice->Flush();
	BindVectorDrawing();
}

int KOVAProfilerReportBox::TextVisitor(KOVAScopeStat& record, void* data) {
	auto* self = static_cast<KOVAProfilerReportBox*>(data);
	if (record.mAverage <= MIN_ROW_AVERAGE) return 0;
	if (self->mRowY >= self->mLayout.mBottom) return KOVAScopeTree::STOP;
	KOVAFont* font = self->mFont.Get();
	if (!font) return KOVAScopeTree::STOP;
	const Layout& l = self->mLayout;
	float y = self->mRowY;
	auto cell = [&](uint32_t column, const char* text, float indent) {
		self->DrawText(*font, text, l.mColumnX[column] + 3.0f + indent, y);
	};
	cell(0, record.mName.GetText(), 10.0f * (float)record.mDepth);
	cell(1, Format("%u", record.mCalls).c_str(), 0.0f);
	cell(3, Format("%.1f", record.mDuration / 1000.0).c_str(), 0.0f);
	cell(4, Format("%.1f", record.mAverage / 1000.0).c_str(), 0.0f);
	cell(5, Format("%.1f", record.mMinimum / 1000.0).c_str(), 0.0f);
	cell(6, Format("%.1f", record.mMaximum / 1000.0).c_str(), 0.0f);
	self->mRowY += l.mRowStep;
	return self->mRowY >= l.mBottom ? KOVAScopeTree::STOP : 0;
}

int KOVAProfilerReportBox::BarVisitor(KOVAScopeStat& record, void* data) {
	auto* self = static_cast<KOVAProfilerReportBox*>(data);
	if (record.mAverage <= MIN_ROW_AVERAGE) return 0;
	const Layout& l = self->mLayout;
	if (self->mRowY >= l.mBottom) return KOVAScopeTree::STOP;
	float x = l.mColumnX[2];
	float w = l.mColumnWidth[2];
	float y = self->mRowY;
	float h = l.mRowHeight;
	// Shares beyond 0..1 (a child timed longer than its parent) would overfill the cell.
	KOVADraw::FillRect(x + w * (1.0f - Clamp01(record.mShareOfParent)), y, x + w, y + h, true);
	KOVADraw::FillRect(x + w * (1.0f - Clamp01(record.mShareOfRoot)), y, x + w, y + h, true);

	float points[KOVAScopeStat::SAMPLES * 2];
	for (uint32_t i = 0; i < KOVAScopeStat::SAMPLES; ++i) {
		float v = Clamp01((float)record.mSamples[KOVAScopeStat::SAMPLES - 1 - i] * self->mInvRootDuration);
		points[i * 2] = x + (float)i * w / (float)(KOVAScopeStat::SAMPLES - 1);
		points[i * 2 + 1] = y + h * (1.0f - v);
	}
	USColorVec pen = self->mDevice->GetPenColor();
	KOVADraw::DrawVertices(points, KOVAScopeStat::SAMPLES, 0xFF0000FF, GL_LINE_STRIP);
	self->mDevice->SetPenColorVec(pen);
	USMetaRect<float> cell;
	cell.Init(x, y, x + w, y + h);
	KOVADraw::DrawRectEdges(cell, KOVADraw::EDGE_LEFT | KOVADraw::EDGE_BOTTOM | KOVADraw::EDGE_RIGHT | KOVADraw::EDGE_TOP);

	self->mRowY += l.mRowStep;
	return self->mRowY >= l.mBottom ? KOVAScopeTree::STOP : 0;
}

KOVAProfilerReportBox::Figures KOVAProfilerReportBox::MeasureFigures(KOVAGfxDevice& device) {
	Figures figures;
	KOVASim* sim = KOVAGlobals::GetGlobal<KOVASim>();
	KOVARenderMgr* renderMgr = KOVAGlobals::GetGlobal<KOVARenderMgr>();
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	figures.mSimSeconds = sim ? sim->GetFrameTime() : 0.0;
	figures.mRenderSeconds = renderMgr ? renderMgr->GetRenderDuration() : 0.0;
	figures.mLuaBytes = runtime ? runtime->MemoryCounter() : 0;
	figures.mTextureBytes = device.GetTextureMemoryUsage();
	figures.mMemory = GetMemoryStats();
	return figures;
}

void KOVAProfilerReportBox::RenderProp(KOVAGfxDevice& device, int32_t subItem) {
	if (!mFont.Get()) return;
	RenderReport(device, MeasureFigures(device));
}

void KOVAProfilerReportBox::RenderReport(KOVAGfxDevice& device, const Figures& figures) {
	KOVAFont* font = mFont.Get();
	if (!font) return;
	mDevice = &device;

	// 1. The bar's fill uses the previous draw's bar span.
	float ratio = MemoryRatio(figures.mMemory);
	float fill = BarFill(mLayout.mBarXStart, mLayout.mBarXEnd, ratio);

	// 2. Device set-up: window pixels, untextured drawing.
	const Mtx savedUV = device.GetUVTransform();
	const Mtx savedWorld = device.GetVertexTransform(0);
	const Mtx savedView = device.GetVertexTransform(1);
	const Mtx savedProj = device.GetVertexTransform(2);
	const uint32_t savedInput = device.GetVertexTransformInput();
	const uint32_t savedOutput = device.GetVertexTransformOutput();
	const KOVABlendMode savedBlend = device.GetBlendModeRecord();
	const bool savedBlendOn = device.IsBlendEnabled();
	device.SetVertexTransformMode(1, 3);
	device.SetVertexTransformIdentity(1);
	device.SetVertexTransform(2, WindowProjection((float)device.GetWidth(), (float)device.GetHeight(), mOrientation));
	device.SetUVTransformIdentity();
	BindVectorDrawing();

	// 3. Font size.
	if (mFontSize <= 0.0f) mFontSize = font->GetDefaultSize();

	// 4. Layout.
	mLayout = ComputeLayout(mRect, LineHeight(font->NearestGlyphSet(mFontSize), mFontSize));
	const Layout& l = mLayout;

	// 5. Panels.
	device.SetVertexTransformIdentity(0);
	device.SetBlendMode(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	device.SetPenColorPacked(mBackgroundColor);
	KOVADraw::FillRect(mRect.mXMin, mRect.mYMin, mRect.mXMax, mRect.mYMax, true);
	device.SetPenColorPacked(mRowColor);
	KOVADraw::FillRect(l.mLabelX0, l.mSummaryY0, l.mLabelX1, l.mSummaryY1, true);
	device.SetPenColorVec(BarColor(ratio));
	KOVADraw::FillRect(l.mBarXStart, l.mSummaryY0, l.mBarXStart + fill, l.mSummaryY1, true);
	device.SetPenColorPacked(mRowColor);
	KOVADraw::FillRect(l.mBarXStart + fill, l.mSummaryY0, l.mBarXEnd, l.mSummaryY1, true);
	for (uint32_t i = 0; i < COLUMNS; ++i) {
		KOVADraw::FillRect(l.mColumnX[i], l.mHeaderY, l.mColumnX[i] + l.mColumnWidth[i], l.mHeaderY + l.mRowHeight, true);
	}
	// Stripes start while above the box's bottom (the last may reach below it). A row step of
	// 0 or less (a font without metrics) would never get there.
	if (l.mRowStep > 0.0f) {
		float stripesEnd = mRect.mYMax;
		// Short cut: a stripe whose top lies two frame-buffer heights down is at y <= -3 in clip
		// space, 3 from the centre whichever way the orientation turns it, and covers no pixel.
		// A box reaching far below the window (a bottom of 1e30) would otherwise begin stripes
		// until y stopped growing, and the frame would never end.
		if (KOVAShortCuts::On()) stripesEnd = std::fmin(stripesEnd, 2.0f * (float)device.GetHeight());
		for (float y = l.mHeaderY + l.mRowStep; y < stripesEnd; y += l.mRowStep) {
			KOVADraw::FillRect(mRect.mXMin + 2.0f, y, mRect.mXMax - 4.0f, y + l.mRowHeight, true);
		}
	}

	// 6. Summary and header texts.
	DrawText(*font, FormatPerfLine(figures.mSimSeconds, figures.mRenderSeconds).c_str(), l.mLabelX0 + 3.0f, l.mSummaryY0);
	DrawText(*font, FormatMemLine(figures.mLuaBytes, figures.mTextureBytes, mUserMemory, figures.mMemory).c_str(),
	         l.mBarXStart + 3.0f, l.mSummaryY0);
	for (uint32_t i = 0; i < COLUMNS; ++i) DrawText(*font, COLUMN_NAMES[i], l.mColumnX[i] + 3.0f, l.mHeaderY);

	// 7. Scope rows.
	KOVAProfiler* profiler = KOVAGlobals::GetGlobal<KOVAProfiler>();
	uint32_t contexts = profiler ? profiler->ContextCount() : 0;
	for (uint32_t n = 0; n < contexts && l.mRowStep > 0.0f; ++n) {
		KOVAScopeTree* report = profiler->LockReport(n);
		if (!report) continue;
		uint32_t rootDuration = report->GetRoot().mDuration;
		mInvRootDuration = rootDuration ? 1.0f / (float)rootDuration : 0.0f;
		mRowY = l.mFirstRowY;
		report->Traverse(TextVisitor, this);
		device.SetPenColorVec(HalfAlpha(mTextColor));
		mRowY = l.mFirstRowY;
		report->Traverse(BarVisitor, this);
		profiler->UnlockReport(n);
	}

	// 8. The second memory line, in a band at the window's top-left corner.
	device.SetPenColorVec(HalfAlpha(mRowColor));
	KOVADraw::FillRect(0.0f, 0.0f, SECOND_LINE_WIDTH, l.mRowHeight, true);
	DrawText(*font, FormatSecondMemLine(figures.mLuaBytes, mUserMemory, figures.mMemory).c_str(), 0.0f, 0.0f);

	// 9. Restore what the layer set up.
	device.Flush();
	device.SetUVTransform(savedUV);
	device.SetVertexTransform(0, savedWorld);
	device.SetVertexTransform(1, savedView);
	device.SetVertexTransform(2, savedProj);
	device.SetVertexTransformMode(savedInput, savedOutput);
	if (savedBlendOn) device.SetBlendModeRecord(savedBlend);
	else device.DisableBlend();
	mDevice = nullptr;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAProfilerReportBox : KOVAProp
/// Area: Scene
/// A prop that draws the engine profiler's report as an overlay: memory figures and a table of timed scopes, in a rectangle of window pixels, with its own font and colours.
/// Its top row holds the frame's times in a label cell of 30 % of the width and the memory figures over a usage bar after it (a narrow box lets the texts run on over each other); the column headers follow a row below, and stripes start while above the rect's bottom (the last may reach below it). A second memory line is drawn in a band 600 pixels wide at the window's top-left corner, outside the rect.
/// It writes no text until a font size is set: with size 0 it takes the font's default size, which is 0 unless font:setDefaultSize set one, so call setFontSize (or set the font's default size).
/// No engine code opens a profiler scope, so the scope table stays empty: the frame's simulation and render times, the memory figures and the striped background show, no scope rows.
/// The memory lines' "lua" figure is KOVASim.getMemoryUsage's lua, a counter nothing fills, so it reads lua:0kb whatever the Lua heap holds (collectgarbage("count") gives that, in kilobytes); used and avail are the process's resident size and the machine's whole memory, in MB.
/// Made by: KOVAProfilerReportBox.new()
/// Example:
///     local report = KOVAProfilerReportBox.new()
///     report:setFont(font)
///     report:setFontSize(12)
///     report:setRect(0, 0, 320, 240)
///     report:enableProfiling()
///     hudLayer:insertProp(report)
void KOVAProfilerReportBox::FillClassTable(KOVALuaState& state) {
	KOVAProp::FillClassTable(state);
}

void KOVAProfilerReportBox::FillMethodTable(KOVALuaState& state) {
	KOVAProp::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"disableProfiling", _disableProfiling},
		{"enableProfiling", _enableProfiling},
		{"getBackgroundColor", _getBackgroundColor},
		{"getFont", _getFont},
		{"getFontSize", _getFontSize},
		{"getOrientation", _getOrientation},
		{"getRect", _getRect},
		{"getRowColor", _getRowColor},
		{"getTextColor", _getTextColor},
		{"setBackgroundColor", _setBackgroundColor},
		{"setFont", _setFont},
		{"setFontSize", _setFontSize},
		{"setOrientation", _setOrientation},
		{"setRect", _setRect},
		{"setRowColor", _setRowColor},
		{"setTextColor", _setTextColor},
		{"setUserMemory", _setUserMemory},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

namespace {

int PushColor(KOVALuaState& state, uint32_t rgba) {
	USColorVec color;
	color.SetRGBA(rgba);
	state.PushFloat(color.mR);
	state.PushFloat(color.mG);
	state.PushFloat(color.mB);
	state.PushFloat(color.mA);
	return 4;
}

} // namespace

/// Lua: box:disableProfiling() -> nil
/// Turns the engine's profiler off.
int KOVAProfilerReportBox::_disableProfiling(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "U")
	if (KOVAProfiler* profiler = KOVAGlobals::GetGlobal<KOVAProfiler>()) profiler->Enable(false);
	return 0;
}

/// Lua: box:enableProfiling() -> nil
/// Turns the engine's profiler on, so the report has figures.
int KOVAProfilerReportBox::_enableProfiling(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "U")
	if (KOVAProfiler* profiler = KOVAGlobals::GetGlobal<KOVAProfiler>()) profiler->Enable(true);
	return 0;
}

/// Lua: box:getBackgroundColor() -> r: number, g: number, b: number, a: number
/// Returns the background colour, each component 0-1.
/// Return: r: the red component, 0 to 1
/// Return: g: the green component, 0 to 1
/// Return: b: the blue component, 0 to 1
/// Return: a: the alpha component, 0 to 1
int KOVAProfilerReportBox::_getBackgroundColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "U")
	return PushColor(state, self->mBackgroundColor);
}

/// Lua: box:getFont() -> font: KOVAFont?
/// Returns the font, or nothing (also once the font was collected).
/// Return: font: the font of the text; nil when none is set or it was collected
int KOVAProfilerReportBox::_getFont(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "U")
	KOVAFont* font = self->mFont.Get();
	if (!font) return 0;
	state.PushObject(font);
	return 1;
}

/// Lua: box:getFontSize() -> size: number
/// Returns the text size (0 or less: the font's default size).
/// Return: size: the text size in points; 0 or less means the font's default
int KOVAProfilerReportBox::_getFontSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "U")
	state.PushFloat(self->mFontSize);
	return 1;
}

/// Lua: box:getOrientation() -> orientation: integer
/// Returns the orientation (0 upright; 1 and 2 turn the overlay a quarter each way).
/// Return: orientation: the overlay's turn: 0 upright, 1 or 2 a quarter turn either way
int KOVAProfilerReportBox::_getOrientation(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "U")
	state.PushDouble(self->mOrientation);
	return 1;
}

/// Lua: box:getRect() -> xMin: number, yMin: number, xMax: number, yMax: number
/// Returns the rectangle, in window pixels, each pair ordered.
/// Return: xMin: the left edge, in window pixels
/// Return: yMin: the smaller y edge, in window pixels
/// Return: xMax: the right edge, in window pixels
/// Return: yMax: the larger y edge, in window pixels
int KOVAProfilerReportBox::_getRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "U")
	const USMetaRect<float>& r = self->mRect;
	state.PushFloat(std::fmin(r.mXMin, r.mXMax));
	state.PushFloat(std::fmin(r.mYMin, r.mYMax));
	state.PushFloat(std::fmax(r.mXMin, r.mXMax));
	state.PushFloat(std::fmax(r.mYMin, r.mYMax));
	return 4;
}

/// Lua: box:getRowColor() -> r: number, g: number, b: number, a: number
/// Returns the colour of the alternate row bands, each component 0-1.
/// Return: r: the red component, 0 to 1
/// Return: g: the green component, 0 to 1
/// Return: b: the blue component, 0 to 1
/// Return: a: the alpha component, 0 to 1
int KOVAProfilerReportBox::_getRowColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "U")
	return PushColor(state, self->mRowColor);
}

/// Lua: box:getTextColor() -> r: number, g: number, b: number, a: number
/// Returns the text colour, each component 0-1.
/// Return: r: the red component, 0 to 1
/// Return: g: the green component, 0 to 1
/// Return: b: the blue component, 0 to 1
/// Return: a: the alpha component, 0 to 1
int KOVAProfilerReportBox::_getTextColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "U")
	return PushColor(state, self->mTextColor);
}

/// Lua: box:setBackgroundColor(r: number, g: number, b: number, [a: number = 1]) -> nil
/// Sets the background colour (0-1 components).
/// Param: r: the red component, 0 to 1
/// Param: g: the green component, 0 to 1
/// Param: b: the blue component, 0 to 1
/// Param: a: the alpha component, 0 to 1; absent means 1
int KOVAProfilerReportBox::_setBackgroundColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "UNNN")
	self->mBackgroundColor = state.GetPackedColorFromArgs(2, 0.0f, 0.0f, 0.0f, 1.0f);
	return 0;
}

/// Lua: box:setFont([font: KOVAFont]) -> nil
/// Sets the font of the text; the box does not keep the font alive, so keep a reference.
/// Param: font: the font to write the report in; nil clears it
int KOVAProfilerReportBox::_setFont(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "U")
	self->SetFont(state.GetLuaObject<KOVAFont>(2, true));
	return 0;
}

/// Lua: box:setFontSize(size: number) -> nil
/// Sets the text size (0 or less: the font's default size, itself 0 unless font:setDefaultSize set one, which writes no text).
/// Param: size: the text size in points; 0 or less means the font's default, and no text when that is 0 too
int KOVAProfilerReportBox::_setFontSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "UN")
	self->mFontSize = state.GetFloat(2, 0.0f);
	return 0;
}

/// Lua: box:setOrientation(orientation: integer) -> nil
/// Sets the orientation: 0 upright, 1 and 2 turn the overlay a quarter turn each way.
/// Param: orientation: the overlay's turn: 0 upright, 1 or 2 a quarter turn either way
int KOVAProfilerReportBox::_setOrientation(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "UN")
	self->mOrientation = state.GetUInt8(2, 0);
	return 0;
}

/// Lua: box:setRect(x1: number, y1: number, x2: number, y2: number) -> nil
/// Sets the rectangle the overlay fills, in window pixels (stored as given); the second memory line stays at the window's top-left corner. The box's bounds follow the rect (a box in a layer is refiled before the next frame).
/// Param: x1: the x of one corner, in window pixels
/// Param: y1: the y of one corner, in window pixels
/// Param: x2: the x of the opposite corner, in window pixels
/// Param: y2: the y of the opposite corner, in window pixels
int KOVAProfilerReportBox::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "UNNNN")
	self->SetRect(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f));
	// The rect is the box's bounds: a box already in a layer stayed filed (and culled) by
	// the old one.
	self->RequestUpdate();
	return 0;
}

/// Lua: box:setRowColor(r: number, g: number, b: number, [a: number = 1]) -> nil
/// Sets the colour of the alternate row bands (0-1 components).
/// Param: r: the red component, 0 to 1
/// Param: g: the green component, 0 to 1
/// Param: b: the blue component, 0 to 1
/// Param: a: the alpha component, 0 to 1; absent means 1
int KOVAProfilerReportBox::_setRowColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "UNNN")
	self->mRowColor = state.GetPackedColorFromArgs(2, 0.0f, 0.0f, 0.0f, 1.0f);
	return 0;
}

/// Lua: box:setTextColor(r: number, g: number, b: number, [a: number = 1]) -> nil
/// Sets the text colour (0-1 components).
/// Param: r: the red component, 0 to 1
/// Param: g: the green component, 0 to 1
/// Param: b: the blue component, 0 to 1
/// Param: a: the alpha component, 0 to 1; absent means 1
int KOVAProfilerReportBox::_setTextColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "UNNN")
	self->mTextColor = state.GetPackedColorFromArgs(2, 0.0f, 0.0f, 0.0f, 1.0f);
	return 0;
}

/// Lua: box:setUserMemory(bytes: integer) -> nil
/// Sets a memory figure of the game's own, in bytes, shown as "usr".
/// Param: bytes: the game's own memory figure, in bytes
int KOVAProfilerReportBox::_setUserMemory(lua_State* L) {
	KOVA_LUA_SETUP(KOVAProfilerReportBox, "UN")
	self->mUserMemory = state.GetUInt(2, 0);
	return 0;
}
