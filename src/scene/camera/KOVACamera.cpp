// KOVACamera.cpp: the camera's view, billboard and projection matrices and its Lua methods.
#include <scene/camera/KOVACamera.h>
#include <gfx/viewport/KOVAViewport.h>
#include <core/log/KOVALogMgr.h>
#include <core/math/USTrig.h>
#include <cmath>

using Mtx = USMetaMatrix4x4<float>;

namespace {

// a / b, or 0 where b is 0 (an empty viewport or coinciding planes): a matrix of zeros
// draws nothing, where infinities would poison every later product with NaNs.
float SafeDiv(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

} // namespace

KOVACamera::KOVACamera() {
	RTTI_BEGIN(KOVACamera)
		RTTI_EXTEND(KOVATransform)
	RTTI_END
}

KOVACamera::~KOVACamera() {}

float KOVACamera::GetFocalLength(float width) const {
	float half = mFieldOfView * USTrig::D2R * 0.5f;
	return SafeDiv(width * std::cos(half), std::sin(half)) * 0.5f;
}

USMetaMatrix4x4<float> KOVACamera::GetViewMatrix() const {
	Mtx view;
	view.Init(WorldToModelMatrix());
	return view;
}

USMetaMatrix4x4<float> KOVACamera::GetBillboardMatrix() const {
	Mtx billboard;
	billboard.Init(mLocalToWorld);
	billboard.m[Mtx::C3_R0] = 0.0f;
	billboard.m[Mtx::C3_R1] = 0.0f;
	billboard.m[Mtx::C3_R2] = 0.0f;
	return billboard;
}

USMetaMatrix4x4<float> KOVACamera::GetProjMatrix(const USMetaRect<float>& rect, float rotation,
                                                 const USMetaVec2D<float>& offset,
                                                 const USMetaVec2D<float>& scale) const {
	Mtx rotate;
	rotate.RotateZ(-rotation * USTrig::D2R);

	float width = rect.Width();
	float height = rect.Height();
	float depth = mFarPlane - mNearPlane;

	// Element (i, j) of a row-vector matrix (a point times the matrix) is slot Ci_Rj.
	Mtx proj;
	for (float& e : proj.m) e = 0.0f;
	if (mOrtho) {
		proj.m[Mtx::C0_R0] = SafeDiv(2.0f, width) * scale.mX;
		proj.m[Mtx::C1_R1] = SafeDiv(2.0f, height) * scale.mY;
		proj.m[Mtx::C2_R2] = SafeDiv(-2.0f, depth);
		proj.m[Mtx::C3_R2] = SafeDiv(-(mNearPlane + mFarPlane), depth);
		proj.m[Mtx::C3_R3] = 1.0f;
	} else {
		float half = mFieldOfView * USTrig::D2R * 0.5f;
		float cot = SafeDiv(std::cos(half), std::sin(half));
		float aspect = SafeDiv(width, height);
		proj.m[Mtx::C0_R0] = cot * scale.mX;
		proj.m[Mtx::C1_R1] = cot * aspect * scale.mY;
		proj.m[Mtx::C2_R2] = SafeDiv(mNearPlane + mFarPlane, -depth);
		proj.m[Mtx::C2_R3] = -1.0f;
		proj.m[Mtx::C3_R2] = SafeDiv(2.0f * mNearPlane * mFarPlane, -depth);
	}

	Mtx translate;
	translate.Ident();
	translate.m[Mtx::C3_R0] = offset.mX;
	translate.m[Mtx::C3_R1] = offset.mY;

	Mtx result;
	result.Multiply(rotate, proj);
	result.Multiply(result, translate);
	return result;
}

USMetaMatrix4x4<float> KOVACamera::GetProjMatrix(const KOVAViewport& viewport) const {
	return GetProjMatrix(viewport.GetRect(), viewport.GetRotation(), viewport.GetOffset(), viewport.GetScale());
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVACamera : KOVATransform
/// Area: Scene
/// The point of view of a layer: its transform places and turns the view in the world (the inverse of the camera's transform is applied to everything drawn), and it projects either orthographically or in perspective (the default) with a field of view and near and far planes.
/// Made by: KOVACamera.new()
/// Example:
///     local camera = KOVACamera.new()
///     camera:setOrtho(true)
///     layer:setCamera(camera)
///     camera:seekLoc(player.x, player.y, 0, 0.5)
void KOVACamera::FillClassTable(KOVALuaState& state) {
	KOVATransform::FillClassTable(state);
}

void KOVACamera::FillMethodTable(KOVALuaState& state) {
	KOVATransform::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getFarPlane", _getFarPlane},
		{"getFieldOfView", _getFieldOfView},
		{"getFocalLength", _getFocalLength},
		{"getNearPlane", _getNearPlane},
		{"setFarPlane", _setFarPlane},
		{"setFieldOfView", _setFieldOfView},
		{"setNearPlane", _setNearPlane},
		{"setOrtho", _setOrtho},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: camera:getFarPlane() -> far: number
/// Returns the distance of the far clipping plane, in world units.
/// Return: far: the far plane's distance from the camera, in world units
int KOVACamera::_getFarPlane(lua_State* L) {
	KOVA_LUA_SETUP(KOVACamera, "U")
	state.PushFloat(self->mFarPlane);
	return 1;
}

/// Lua: camera:getFieldOfView() -> degrees: number
/// Returns the horizontal field of view in degrees.
/// Return: degrees: the horizontal field of view, in degrees
int KOVACamera::_getFieldOfView(lua_State* L) {
	KOVA_LUA_SETUP(KOVACamera, "U")
	state.PushFloat(self->mFieldOfView);
	return 1;
}

/// Lua: camera:getFocalLength(width: number) -> length: number
/// Returns the distance at which a span of width world units fills the view across, for the field of view (so a perspective camera there shows the same as an orthographic one).
/// Param: width: the span to fill across the view, in world units
/// Return: length: the distance from the camera, in world units
int KOVACamera::_getFocalLength(lua_State* L) {
	KOVA_LUA_SETUP(KOVACamera, "UN")
	state.PushFloat(self->GetFocalLength(state.GetFloat(2, 0.0f)));
	return 1;
}

/// Lua: camera:getNearPlane() -> near: number
/// Returns the distance of the near clipping plane, in world units.
/// Return: near: the near plane's distance from the camera, in world units
int KOVACamera::_getNearPlane(lua_State* L) {
	KOVA_LUA_SETUP(KOVACamera, "U")
	state.PushFloat(self->mNearPlane);
	return 1;
}

/// Lua: camera:setFarPlane([far: number = 10000]) -> nil
/// Sets the distance of the far clipping plane, in world units.
/// Param: far: the far plane's distance, in world units; absent means 10,000
int KOVACamera::_setFarPlane(lua_State* L) {
	KOVA_LUA_SETUP(KOVACamera, "U")
	self->mFarPlane = state.GetFloat(2, DEFAULT_FAR_PLANE);
	return 0;
}

/// Lua: camera:setFieldOfView([degrees: number = 60]) -> nil
/// Sets the horizontal field of view of the perspective projection, in degrees.
/// Param: degrees: the horizontal field of view, in degrees; absent means 60
int KOVACamera::_setFieldOfView(lua_State* L) {
	KOVA_LUA_SETUP(KOVACamera, "U")
	self->mFieldOfView = state.GetFloat(2, DEFAULT_FIELD_OF_VIEW);
	return 0;
}

/// Lua: camera:setNearPlane([near: number = 1]) -> nil
/// Sets the distance of the near clipping plane, in world units.
/// Param: near: the near plane's distance, in world units; absent means 1
int KOVACamera::_setNearPlane(lua_State* L) {
	KOVA_LUA_SETUP(KOVACamera, "U")
	self->mNearPlane = state.GetFloat(2, DEFAULT_NEAR_PLANE);
	return 0;
}

/// Lua: camera:setOrtho([ortho: boolean = true]) -> nil
/// true projects orthographically (sizes do not change with distance, as 2D games want); false in perspective.
/// Param: ortho: true for orthographic, false for perspective; absent means true
int KOVACamera::_setOrtho(lua_State* L) {
	KOVA_LUA_SETUP(KOVACamera, "U")
	self->mOrtho = state.GetBool(2, true);
	return 0;
}
