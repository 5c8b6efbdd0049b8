// KOVADraw.cpp: the immediate drawing functions and their Lua faces. Every run of vertices
// goes through KOVAPrimitiveRun, so a run longer than the batch is split across draws.
#include <gfx/draw/KOVADraw.h>
#include <gfx/draw/KOVAPrimitiveRun.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/textures/KOVATexture.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <sim/animation/KOVAAnimCurve.h>
#include <core/log/KOVALogMgr.h>
#include <core/math/USTrig.h>
#include <cmath>

namespace {

KOVAGfxDevice* Device() { return KOVAGlobals::GetGlobal<KOVAGfxDevice>(); }

uint32_t CapResolution(uint32_t resolution) {
	return resolution < KOVADraw::MAX_RESOLUTION ? resolution : KOVADraw::MAX_RESOLUTION;
}

/// The rim of an ellipse: steps points from the angle pi on, going round once.
void WriteEllipse(uint32_t primType, float x, float y, float xRadius, float yRadius, uint32_t steps) {
	KOVAGfxDevice* device = Device();
	if (!device) return;
	steps = CapResolution(steps);
	KOVAPrimitiveRun run(*device, primType, steps);
	float step = 6.2831855f / (float)steps;
	float angle = 3.1415927f;
	for (uint32_t i = 0; i < steps; ++i, angle += step) {
		run.Write(x + xRadius * USTrig::Sine(angle), y + yRadius * USTrig::Cosine(angle));
	}
}

/// The 2D part of a matrix applied to (x, y), with or without its translation.
USMetaVec2D<float> Apply2D(const USMetaMatrix4x4<float>& mtx, float x, float y, bool translate) {
	using Mtx = USMetaMatrix4x4<float>;
	float tx = translate ? mtx.m[Mtx::C3_R0] : 0.0f;
	float ty = translate ? mtx.m[Mtx::C3_R1] : 0.0f;
	return USMetaVec2D<float>(mtx.m[Mtx::C0_R0] * x + mtx.m[Mtx::C1_R0] * y + tx,
	                          mtx.m[Mtx::C0_R1] * x + mtx.m[Mtx::C1_R1] * y + ty);
}

} // namespace

KOVADraw::KOVADraw() {
	RTTI_BEGIN(KOVADraw)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVADraw::~KOVADraw() {}

void KOVADraw::BindVectorPresets() {
	KOVAGfxDevice* device = Device();
	if (!device) return;
	device->ClearTextures();
	device->SetShaderPreset(KOVAShaderMgr::LINE_SHADER);
	device->SetVertexPreset(KOVAVertexFormatMgr::XYZW_COLOR);
}

void KOVADraw::DrawLine3D(float x0, float y0, float z0, float x1, float y1, float z1) {
	KOVAGfxDevice* device = Device();
	if (!device) return;
	KOVAPrimitiveRun run(*device, GL_LINES);
	run.Write(x0, y0, z0);
	run.Write(x1, y1, z1);
}

void KOVADraw::DrawPoint(float x, float y) {
	KOVAGfxDevice* device = Device();
	if (!device) return;
	KOVAPrimitiveRun run(*device, GL_POINTS);
	run.Write(x, y);
}

void KOVADraw::DrawRect(float x0, float y0, float x1, float y1) {
	KOVAGfxDevice* device = Device();
	if (!device) return;
	KOVAPrimitiveRun run(*device, GL_LINE_LOOP, 4);
	run.Write(x0, y0);
	run.Write(x1, y0);
	run.Write(x1, y1);
	run.Write(x0, y1);
}

void KOVADraw::DrawRectEdges(const USMetaRect<float>& rect, uint32_t edges) {
	float x0 = rect.mXMin < rect.mXMax ? rect.mXMin : rect.mXMax;
	float x1 = rect.mXMin < rect.mXMax ? rect.mXMax : rect.mXMin;
	float y0 = rect.mYMin < rect.mYMax ? rect.mYMin : rect.mYMax;
	float y1 = rect.mYMin < rect.mYMax ? rect.mYMax : rect.mYMin;
	if (edges & EDGE_RIGHT) DrawLine(x1, y0, x1, y1);
	if (edges & EDGE_BOTTOM) DrawLine(x0, y0, x1, y0);
	if (edges & EDGE_LEFT) DrawLine(x0, y0, x0, y1);
	if (edges & EDGE_TOP) DrawLine(x0, y1, x1, y1);
}

void KOVADraw::DrawBoxOutline(const USBox& box) {
	float x0 = box.mMin.mX, y0 = box.mMin.mY, z0 = box.mMin.mZ;
	float x1 = box.mMax.mX, y1 = box.mMax.mY, z1 = box.mMax.mZ;
	// The three edges at the minimum corner, then the three at the maximum corner, then
	// the six that join them.
	DrawLine3D(x0, y0, z0, x1, y0, z0);
	DrawLine3D(x0, y0, z0, x0, y1, z0);
	DrawLine3D(x0, y0, z0, x0, y0, z1);
	DrawLine3D(x1, y1, z1, x0, y1, z1);
	DrawLine3D(x1, y1, z1, x1, y0, z1);
	DrawLine3D(x1, y1, z1, x1, y1, z0);
	DrawLine3D(x1, y0, z0, x1, y1, z0);
	DrawLine3D(x1, y0, z0, x1, y0, z1);
	DrawLine3D(x0, y1, z0, x1, y1, z0);
	DrawLine3D(x0, y1, z0, x0, y1, z1);
	DrawLine3D(x0, y0, z1, x1, y0, z1);
	DrawLine3D(x0, y0, z1, x0, y1, z1);
}

void KOVADraw::FillRect(float x0, float y0, float x1, float y1, bool strip) {
	KOVAGfxDevice* device = Device();
	if (!device) return;
	if (strip) {
		KOVAPrimitiveRun run(*device, GL_TRIANGLE_STRIP);
		run.Write(x0, y0);
		run.Write(x1, y0);
		run.Write(x0, y1);
		run.Write(x1, y1);
	} else {
		KOVAPrimitiveRun run(*device, GL_TRIANGLES);
		run.Write(x0, y0);
		run.Write(x1, y0);
		run.Write(x1, y1);
		run.Write(x1, y1);
		run.Write(x0, y1);
		run.Write(x0, y0);
	}
}

void KOVADraw::DrawEllipse(float x, float y, float xRadius, float yRadius, uint32_t steps) {
	WriteEllipse(GL_LINE_LOOP, x, y, xRadius, yRadius, steps);
}

void KOVADraw::FillEllipse(float x, float y, float xRadius, float yRadius, uint32_t steps) {
	WriteEllipse(GL_TRIANGLE_FAN, x, y, xRadius, yRadius, steps);
}

void KOVADraw::DrawRay(float x, float y, float dx, float dy) {
	KOVAGfxDevice* device = Device();
	if (!device) return;
	USMetaMatrix4x4<float> mtx = device->GetViewProjMatrix();
	USMetaMatrix4x4<float> inverse;
	inverse.Inverse(mtx);

	USMetaVec2D<float> point = Apply2D(mtx, x, y, true);
	USMetaVec2D<float> dir = Apply2D(mtx, dx, dy, false);
	USMetaRect<float> clip;
	clip.Init(-1.0f, -1.0f, 1.0f, 1.0f);
	USMetaVec2D<float> a, b;
	if (!clip.GetIntersection(point, dir, a, b)) return;
	a = Apply2D(inverse, a.mX, a.mY, true);
	b = Apply2D(inverse, b.mX, b.mY, true);
	DrawLine(a.mX, a.mY, b.mX, b.mY);
}

void KOVADraw::DrawVertices(const float* points, uint32_t count, uint32_t color, uint32_t primType) {
	KOVAGfxDevice* device = Device();
	if (!device) return;
	device->SetPenColorPacked(color);
	if (!points) return;
	KOVAPrimitiveRun run(*device, primType, count);
	for (uint32_t i = 0; i < count; ++i) run.Write(points[i * 2], points[i * 2 + 1]);
}

void KOVADraw::DrawTexture(float x0, float y0, float x1, float y1, KOVAGfxState* texture) {
	KOVAGfxDevice* device = Device();
	if (!device || !texture) return;
	device->Flush();
	device->SetBlendMode(GL_ONE, GL_ZERO);
	device->ApplyGfxState(texture);
	device->SetShaderPreset(KOVAShaderMgr::DECK2D_SHADER);
	USColorVec penColor = device->GetPenColor();
	device->SetPenColor(1.0f, 1.0f, 1.0f, 1.0f);

	device->SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	device->SetPrimitiveType(GL_TRIANGLES);
	const USMetaVec2D<float> corners[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
	const USMetaVec2D<float> uvs[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
	device->EmitQuad2D(corners, uvs);
	device->Flush();

	device->DisableBlend();
	device->SetPenColorVec(penColor);
	BindVectorPresets();
}

void KOVADraw::DrawAnimCurve(const KOVAAnimCurve& curve, uint32_t resolution) {
	KOVAGfxDevice* device = Device();
	if (!device) return;
	resolution = CapResolution(resolution);
	float length = curve.GetLength();
	KOVAPrimitiveRun run(*device, GL_LINE_STRIP);
	for (uint32_t i = 0; i < resolution; ++i) {
		float t = (float)i * length / (float)resolution;
		run.Write(t, curve.ValueAt(t));
	}
	run.Write(length, curve.ValueAt(length));
}

//----------------------------------------------------------------//
// Text

namespace {

KOVADraw* DrawState() { return KOVAGlobals::GetGlobal<KOVADraw>(); }

} // namespace

void KOVADraw::SetTextDrawer(KOVATextDrawer* drawer) {
	if (KOVADraw* draw = DrawState()) draw->mTextDrawer = drawer;
}

void KOVADraw::SetTextParams(float scale, KOVALuaObject* font, float size, float shadowX, float shadowY) {
	KOVADraw* draw = DrawState();
	if (!draw) return;
	draw->mTextScale = scale;
	draw->mTextFont = font;
	draw->mTextSize = size;
	draw->mShadowX = shadowX;
	draw->mShadowY = shadowY;
	draw->mPendingGlyphs.clear();
}

void KOVADraw::DrawText(const char* text, float x, float y, float scale, KOVALuaObject* font, float size,
                        float shadowX, float shadowY, float maxWidth, float maxHeight) {
	SetTextParams(scale, font, size, shadowX, shadowY);
	LayoutTextGlyphs(text, x, y, maxWidth, maxHeight);
	RenderTextGlyphs();
}

void KOVADraw::LayoutTextGlyphs(const char* text, float x, float y, float maxWidth, float maxHeight) {
	KOVADraw* draw = DrawState();
	KOVAGfxDevice* device = Device();
	if (!draw || !device || !draw->mTextDrawer || !draw->mTextFont || !text || !*text) return;
	USMetaVec2D<float> origin = Apply2D(device->GetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM), x, y, true);
	draw->mTextDrawer->LayoutGlyphs(draw->mTextFont, draw->mTextSize, draw->mTextScale, text, origin.mX, origin.mY,
	                                maxWidth, maxHeight, draw->mPendingGlyphs);
}

void KOVADraw::RenderTextGlyphs() {
	KOVADraw* draw = DrawState();
	KOVAGfxDevice* device = Device();
	if (!draw || !device) return;
	if (!draw->mTextDrawer || draw->mPendingGlyphs.empty()) {
		draw->mPendingGlyphs.clear();
		return;
	}
	USMetaMatrix4x4<float> world = device->GetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM);
	uint32_t modeIn = device->GetVertexTransformInput();
	uint32_t modeOut = device->GetVertexTransformOutput();
	KOVABlendMode blend = device->GetBlendModeRecord();
	bool blendOn = device->IsBlendEnabled();

	device->SetShaderPreset(KOVAShaderMgr::FONT_SHADER);
	// The layout placed the glyphs in world space already.
	device->SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_WORLD, KOVAGfxDevice::VTX_STAGE_PROJ);
	device->SetBlendMode(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	device->SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	device->SetPrimitiveType(GL_TRIANGLES);

	USColorVec pen = device->GetPenColor();
	float scale = draw->mTextScale;
	if (std::fabs(draw->mShadowX) > 0.0001f && std::fabs(draw->mShadowY) > 0.0001f) {
		device->SetPenColor(0.0f, 0.0f, 0.0f, 1.0f);
		for (const KOVATextDrawer::PendingGlyph& glyph : draw->mPendingGlyphs) {
			draw->mTextDrawer->RenderGlyph(glyph, glyph.mX + draw->mShadowX, glyph.mY + draw->mShadowY, scale);
		}
		device->SetPenColorVec(pen);
	}
	for (const KOVATextDrawer::PendingGlyph& glyph : draw->mPendingGlyphs) {
		draw->mTextDrawer->RenderGlyph(glyph, glyph.mX, glyph.mY, scale);
	}
	draw->mPendingGlyphs.clear();

	device->SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, world);
	device->SetVertexTransformMode(modeIn, modeOut);
	if (blendOn) {
		device->SetBlendModeRecord(blend);
	} else {
		device->DisableBlend();
	}
}

uint32_t KOVADraw::GetPendingGlyphCount() {
	KOVADraw* draw = DrawState();
	return draw ? (uint32_t)draw->mPendingGlyphs.size() : 0;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua singleton: KOVADraw
/// Area: Graphics
/// Immediate drawing of lines, shapes and textures with the device's pen (KOVAGfxDevice.setPenColor, setPenWidth), in the coordinates of whatever is being drawn. It draws into the render in progress: call it from a draw callback (a KOVAScriptDeck's), not from game logic.
/// Example:
///     local deck = KOVAScriptDeck.new()
///     deck:setRect(-50, -50, 50, 50)
///     deck:setDrawCallback(function()
///         KOVAGfxDevice.setPenColor(1, 0, 0, 1)
///         KOVADraw.fillCircle(0, 0, 50)
///     end)
void KOVADraw::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"drawAnimCurve", _drawAnimCurve},
		{"drawBoxOutline", _drawBoxOutline},
		{"drawCircle", _drawCircle},
		{"drawEllipse", _drawEllipse},
		{"drawLine", _drawLine},
		{"drawPoints", _drawPoints},
		{"drawRay", _drawRay},
		{"drawRect", _drawRect},
		{"drawText", _drawText},
		{"drawTexture", _drawTexture},
		{"fillCircle", _fillCircle},
		{"fillEllipse", _fillEllipse},
		{"fillFan", _fillFan},
		{"fillRect", _fillRect},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVADraw::DrawLuaPoints(KOVALuaState& state, uint32_t primType) {
	KOVAGfxDevice* device = Device();
	if (!device) return;
	KOVALuaStackGuard guard(state, 0);
	KOVAPrimitiveRun run(*device, primType);
	if (state.HasType(1, LUA_TTABLE)) {
		bool haveX = false;
		float x = 0.0f;
		lua_pushnil(state);
		while (lua_next(state, 1) != 0) {
			float value = state.GetFloat(-1, 0.0f);
			lua_pop(state, 1);
			if (haveX) run.Write(x, value);
			x = value;
			haveX = !haveX;
		}
		return;
	}
	int top = state.Top();
	for (int i = 1; i + 1 <= top; i += 2) run.Write(state.GetFloat(i, 0.0f), state.GetFloat(i + 1, 0.0f));
}

/// Lua: KOVADraw.drawAnimCurve(curve: KOVAAnimCurve, [resolution: integer = 1]) -> nil
/// Draws a float curve as a line, x its time and y its value, in resolution segments over its length (capped).
/// Param: curve: the float curve to draw
/// Param: resolution: the number of line segments over the curve's length, capped; absent means 1
int KOVADraw::_drawAnimCurve(lua_State* L) {
	KOVALuaState state(L);
	KOVAAnimCurve* curve = state.GetLuaObject<KOVAAnimCurve>(1, true);
	if (!curve) return 0;
	DrawAnimCurve(*curve, state.GetUInt(2, 1));
	return 0;
}

/// Lua: KOVADraw.drawBoxOutline(x0: number, y0: number, z0: number, [x1: number = x0], [y1: number = y0], [z1: number = z0]) -> nil
/// Draws the twelve edges of the box between two corners.
/// Param: x0: the x of the first corner, in the drawing's coordinates
/// Param: y0: the y of the first corner, in the drawing's coordinates
/// Param: z0: the z of the first corner, in the drawing's coordinates
/// Param: x1: the x of the opposite corner; absent means x0
/// Param: y1: the y of the opposite corner; absent means y0
/// Param: z1: the z of the opposite corner; absent means z0
int KOVADraw::_drawBoxOutline(lua_State* L) {
	KOVALuaState state(L);
	USBox box;
	box.mMin.mX = state.GetFloat(1, 0.0f);
	box.mMin.mY = state.GetFloat(2, 0.0f);
	box.mMin.mZ = state.GetFloat(3, 0.0f);
	box.mMax.mX = state.GetFloat(4, box.mMin.mX);
	box.mMax.mY = state.GetFloat(5, box.mMin.mY);
	box.mMax.mZ = state.GetFloat(6, box.mMin.mZ);
	DrawBoxOutline(box);
	return 0;
}

/// Lua: KOVADraw.drawCircle(x: number, y: number, radius: number, [steps: integer = 64]) -> nil
/// Draws a circle's outline with the given number of segments.
/// Param: x: the x of the centre, in the drawing's coordinates
/// Param: y: the y of the centre, in the drawing's coordinates
/// Param: radius: the radius, in the drawing's units
/// Param: steps: the number of segments of the outline; absent means 64
int KOVADraw::_drawCircle(lua_State* L) {
	KOVALuaState state(L);
	float radius = state.GetFloat(3, 0.0f);
	DrawEllipse(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), radius, radius,
	            state.GetUInt(4, DEFAULT_ELLIPSE_STEPS));
	return 0;
}

/// Lua: KOVADraw.drawEllipse(x: number, y: number, xRadius: number, yRadius: number, [steps: integer = 64]) -> nil
/// Draws an ellipse's outline with the given number of segments.
/// Param: x: the x of the centre, in the drawing's coordinates
/// Param: y: the y of the centre, in the drawing's coordinates
/// Param: xRadius: the radius along x, in the drawing's units
/// Param: yRadius: the radius along y, in the drawing's units
/// Param: steps: the number of segments of the outline; absent means 64
int KOVADraw::_drawEllipse(lua_State* L) {
	KOVALuaState state(L);
	DrawEllipse(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	            state.GetUInt(5, DEFAULT_ELLIPSE_STEPS));
	return 0;
}

/// Lua: KOVADraw.drawLine(points: number[]) -> nil
/// Lua: KOVADraw.drawLine(...: number) -> nil
/// Draws a line through the points, given as x, y pairs in a table or as arguments.
/// Param: points: the x, y coordinates of the points in turn, in the drawing's coordinates; an odd last value is dropped
/// Param: ...: the x, y coordinates of the points in turn, as arguments; an odd last value is dropped
int KOVADraw::_drawLine(lua_State* L) {
	KOVALuaState state(L);
	DrawLuaPoints(state, GL_LINE_STRIP);
	return 0;
}

/// Lua: KOVADraw.drawPoints(points: number[]) -> nil
/// Lua: KOVADraw.drawPoints(...: number) -> nil
/// Draws the points, given as x, y pairs in a table or as arguments.
/// Param: points: the x, y coordinates of the points in turn, in the drawing's coordinates; an odd last value is dropped
/// Param: ...: the x, y coordinates of the points in turn, as arguments; an odd last value is dropped
int KOVADraw::_drawPoints(lua_State* L) {
	KOVALuaState state(L);
	DrawLuaPoints(state, GL_POINTS);
	return 0;
}

/// Lua: KOVADraw.drawRay(x: number, y: number, dx: number, dy: number) -> nil
/// Draws the ray from (x, y) in the direction (dx, dy), clipped to the edges of the view.
/// Param: x: the x of the ray's start, in the drawing's coordinates
/// Param: y: the y of the ray's start, in the drawing's coordinates
/// Param: dx: the x of the ray's direction
/// Param: dy: the y of the ray's direction
int KOVADraw::_drawRay(lua_State* L) {
	KOVALuaState state(L);
	DrawRay(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f));
	return 0;
}

/// Lua: KOVADraw.drawRect(x0: number, y0: number, x1: number, y1: number) -> nil
/// Draws a rectangle's outline between two corners.
/// Param: x0: the x of one corner, in the drawing's coordinates
/// Param: y0: the y of one corner, in the drawing's coordinates
/// Param: x1: the x of the opposite corner, in the drawing's coordinates
/// Param: y1: the y of the opposite corner, in the drawing's coordinates
int KOVADraw::_drawRect(lua_State* L) {
	KOVALuaState state(L);
	DrawRect(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f));
	return 0;
}

/// Lua: KOVADraw.drawText(...: any) -> nil
/// Draws nothing: text is drawn with text boxes (KOVATextBox).
/// Param: ...: any arguments, all ignored
int KOVADraw::_drawText(lua_State* L) { return 0; }

/// Lua: KOVADraw.drawTexture(x0: number, y0: number, x1: number, y1: number, texture: KOVATextureBase|KOVAMultiTexture|KOVATextureList) -> nil
/// Lua: KOVADraw.drawTexture(x0: number, y0: number, x1: number, y1: number, source: string|KOVAImage|KOVADataBuffer|KOVAStream, [transform: integer], [debugName: string]) -> nil
/// Draws a texture over the rectangle between two corners; a file name, image, data buffer or stream is loaded into a texture for this call only. A value that gives no texture draws nothing.
/// Param: x0: the x of one corner, in the drawing's coordinates
/// Param: y0: the y of one corner, in the drawing's coordinates
/// Param: x1: the x of the opposite corner, in the drawing's coordinates
/// Param: y1: the y of the opposite corner, in the drawing's coordinates
/// Param: texture: the texture to draw
/// Param: source: a file path, image, data buffer or stream that a texture is loaded from for this call
/// Param: transform: the KOVAImage load transforms, summed, for a texture loaded from a path, buffer or stream; absent means TRUECOLOR + PREMULTIPLY_ALPHA
/// Param: debugName: the name a texture loaded from an image, buffer or stream is shown by in logs; absent means a name after its kind
int KOVADraw::_drawTexture(lua_State* L) {
	KOVALuaState state(L);
	KOVAGfxState* texture = KOVATexture::AffirmTexture(state, 5);
	if (!texture) return 0;
	texture->AddRef();  // held while it draws; one made here goes with the last reference
	DrawTexture(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	            texture);
	texture->DropRef();
	return 0;
}

/// Lua: KOVADraw.fillCircle(x: number, y: number, radius: number, [steps: integer = 64]) -> nil
/// Fills a circle made of the given number of segments.
/// Param: x: the x of the centre, in the drawing's coordinates
/// Param: y: the y of the centre, in the drawing's coordinates
/// Param: radius: the radius, in the drawing's units
/// Param: steps: the number of segments of the rim; absent means 64
int KOVADraw::_fillCircle(lua_State* L) {
	KOVALuaState state(L);
	float radius = state.GetFloat(3, 0.0f);
	FillEllipse(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), radius, radius,
	            state.GetUInt(4, DEFAULT_ELLIPSE_STEPS));
	return 0;
}

/// Lua: KOVADraw.fillEllipse(x: number, y: number, xRadius: number, yRadius: number, [steps: integer = 64]) -> nil
/// Fills an ellipse made of the given number of segments.
/// Param: x: the x of the centre, in the drawing's coordinates
/// Param: y: the y of the centre, in the drawing's coordinates
/// Param: xRadius: the radius along x, in the drawing's units
/// Param: yRadius: the radius along y, in the drawing's units
/// Param: steps: the number of segments of the rim; absent means 64
int KOVADraw::_fillEllipse(lua_State* L) {
	KOVALuaState state(L);
	FillEllipse(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	            state.GetUInt(5, DEFAULT_ELLIPSE_STEPS));
	return 0;
}

/// Lua: KOVADraw.fillFan(points: number[]) -> nil
/// Lua: KOVADraw.fillFan(...: number) -> nil
/// Fills a triangle fan through the points (x, y pairs in a table or as arguments): a convex polygon from its corners in order.
/// Param: points: the x, y coordinates of the corners in turn, in the drawing's coordinates; an odd last value is dropped
/// Param: ...: the x, y coordinates of the corners in turn, as arguments; an odd last value is dropped
int KOVADraw::_fillFan(lua_State* L) {
	KOVALuaState state(L);
	DrawLuaPoints(state, GL_TRIANGLE_FAN);
	return 0;
}

/// Lua: KOVADraw.fillRect(x0: number, y0: number, x1: number, y1: number) -> nil
/// Fills the rectangle between two corners.
/// Param: x0: the x of one corner, in the drawing's coordinates
/// Param: y0: the y of one corner, in the drawing's coordinates
/// Param: x1: the x of the opposite corner, in the drawing's coordinates
/// Param: y1: the y of the opposite corner, in the drawing's coordinates
int KOVADraw::_fillRect(lua_State* L) {
	KOVALuaState state(L);
	FillRect(state.GetFloat(1, 0.0f), state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), true);
	return 0;
}
