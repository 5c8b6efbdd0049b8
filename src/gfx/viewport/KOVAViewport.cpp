// KOVAViewport.cpp: the viewport's scale, its projection and window matrices, and its Lua methods.
#include <gfx/viewport/KOVAViewport.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/log/KOVALogMgr.h>
#include <core/math/USTrig.h>

using Mtx = USMetaMatrix4x4<float>;

namespace {

Mtx Scaling(float x, float y, float z) {
	Mtx mtx;
	mtx.Ident();
	mtx.m[Mtx::C0_R0] = x;
	mtx.m[Mtx::C1_R1] = y;
	mtx.m[Mtx::C2_R2] = z;
	return mtx;
}

Mtx Translation(float x, float y) {
	Mtx mtx;
	mtx.Ident();
	mtx.m[Mtx::C3_R0] = x;
	mtx.m[Mtx::C3_R1] = y;
	return mtx;
}

} // namespace

KOVAViewport::KOVAViewport() {
	RTTI_BEGIN(KOVAViewport)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mRect.Init(0.0f, 0.0f, 1.0f, 1.0f);
	mScale.Init(1.0f, 1.0f);
	mOffset.Init(0.0f, 0.0f);
}

KOVAViewport::~KOVAViewport() {}

void KOVAViewport::SetScale(float x, float y) {
	mXScale = x != 0.0f;
	mYScale = y != 0.0f;
	mScale.Init(x, y);
}

USMetaVec2D<float> KOVAViewport::GetScale() const {
	float width = mRect.Width();
	float height = mRect.Height();
	if (mXScale && mYScale) return USMetaVec2D<float>(width / mScale.mX, height / mScale.mY);
	if (mXScale) {
		float s = width / mScale.mX;
		return USMetaVec2D<float>(s, s);
	}
	if (mYScale) {
		float s = height / mScale.mY;
		return USMetaVec2D<float>(s, s);
	}
	return USMetaVec2D<float>(1.0f, 1.0f);
}

USMetaMatrix4x4<float> KOVAViewport::GetProjMatrix() const {
	USMetaVec2D<float> scale = GetScale();
	Mtx proj;
	proj.RotateZ(-mRotation * USTrig::D2R);
	proj.Multiply(proj, Scaling(scale.mX * 2.0f / mRect.Width(), scale.mY * 2.0f / mRect.Height(), -1.0f));
	proj.Multiply(proj, Translation(mOffset.mX, mOffset.mY));
	return proj;
}

USMetaMatrix4x4<float> KOVAViewport::GetNormToWndMatrix() const {
	return KOVAGfxDevice::GetNormToWndMatrix(mRect);
}

USMetaMatrix4x4<float> KOVAViewport::GetWndToWorldMatrix(const USMetaMatrix4x4<float>& view) const {
	float hw = mRect.Width() * 0.5f;
	float hh = mRect.Height() * 0.5f;
	USMetaVec2D<float> scale = GetScale();

	// Window pixels to normalised coordinates (window y down, normalised y up).
	Mtx mtx = Translation(-mRect.mXMin - hw, -mRect.mYMin - hh);
	mtx.Multiply(mtx, Scaling(1.0f / hw, -1.0f / hh, 1.0f));

	// The projection undone.
	mtx.Multiply(mtx, Translation(-mOffset.mX, -mOffset.mY));
	mtx.Multiply(mtx, Scaling(1.0f / (scale.mX * 2.0f / mRect.Width()), 1.0f / (scale.mY * 2.0f / mRect.Height()), -1.0f));
	Mtx rotate;
	rotate.RotateZ(mRotation * USTrig::D2R);
	mtx.Multiply(mtx, rotate);

	Mtx inverseView;
	inverseView.Inverse(view);  // a singular view stays as it is
	mtx.Multiply(mtx, inverseView);
	return mtx;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAViewport
/// Area: Graphics
/// The part of the window a layer draws into (in window pixels, y down) and how many world units it shows across; the world origin is at its centre and y points up unless a scale is negative.
/// Made by: KOVAViewport.new()
/// Example:
///     local viewport = KOVAViewport.new()
///     viewport:setSize(320, 480)
///     viewport:setScale(320, 480)
///     layer:setViewport(viewport)
void KOVAViewport::FillClassTable(KOVALuaState& state) {}

void KOVAViewport::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"setOffset", _setOffset},
		{"setRotation", _setRotation},
		{"setScale", _setScale},
		{"setSize", _setSize},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: viewport:setOffset(x: number, y: number) -> nil
/// Moves the world origin within the rectangle, in normalised units (-1 to 1 across it; 0, 0 is the centre).
/// Param: x: the origin's x across the rectangle, -1 (left edge) to 1 (right edge)
/// Param: y: the origin's y across the rectangle, -1 to 1
int KOVAViewport::_setOffset(lua_State* L) {
	KOVA_LUA_SETUP(KOVAViewport, "UNN")
	self->SetOffset(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: viewport:setRotation([degrees: number = 0]) -> nil
/// Turns the view about the rectangle's centre, in degrees.
/// Param: degrees: the view's turn about the rectangle's centre, in degrees; absent means 0
int KOVAViewport::_setRotation(lua_State* L) {
	KOVA_LUA_SETUP(KOVAViewport, "U")
	self->SetRotation(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: viewport:setScale(x: number, y: number) -> nil
/// Sets how many world units the rectangle shows across and down; a 0 axis follows the other keeping pixels square, and a negative one flips that axis.
/// Param: x: the world units shown across the rectangle; 0 follows y, negative flips
/// Param: y: the world units shown down the rectangle; 0 follows x, negative flips
int KOVAViewport::_setScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVAViewport, "UNN")
	self->SetScale(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: viewport:setSize(width: number, height: number) -> nil
/// Lua: viewport:setSize(x0: number, y0: number, x1: number, y1: number) -> nil
/// Sets the rectangle in window pixels: from 0, 0 with a size, or between two corners.
/// Param: width: the rectangle's width in window pixels, from the corner at 0, 0
/// Param: height: the rectangle's height in window pixels, from the corner at 0, 0
/// Param: x0: the x of the first corner, in window pixels
/// Param: y0: the y of the first corner, in window pixels
/// Param: x1: the x of the opposite corner, in window pixels
/// Param: y1: the y of the opposite corner, in window pixels
int KOVAViewport::_setSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAViewport, "UNN")
	USMetaRect<float> rect;
	if (state.HasType(4, LUA_TNUMBER) && state.HasType(5, LUA_TNUMBER)) {
		rect = state.GetRect<float>(2);
	} else {
		rect.Init(0.0f, 0.0f, state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	}
	self->SetRect(rect);
	return 0;
}
