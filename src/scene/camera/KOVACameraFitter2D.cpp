// KOVACameraFitter2D.cpp: the anchor fit, the bounded target, the damped camera move and the
// fitter's Lua methods.
#include <scene/camera/KOVACameraFitter2D.h>
#include <scene/camera/KOVACameraAnchor2D.h>
#include <sim/animation/KOVATransform.h>
#include <gfx/viewport/KOVAViewport.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USMetaAffine3D.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/math/USTrig.h>
#include <cmath>
#include <utility>

namespace {

void PutInOrder(USMetaRect<float>& rect) {
	if (rect.mXMin > rect.mXMax) std::swap(rect.mXMin, rect.mXMax);
	if (rect.mYMin > rect.mYMax) std::swap(rect.mYMin, rect.mYMax);
}

} // namespace

KOVACameraFitter2D::KOVACameraFitter2D() : mFitLoc(0.0f, 0.0f, 0.0f), mTargetLoc(0.0f, 0.0f, 0.0f) {
	RTTI_BEGIN(KOVACameraFitter2D)
		RTTI_EXTEND(KOVANode)
		RTTI_EXTEND(KOVAAction)
	RTTI_END
	mBounds.Init(0.0f, 0.0f, 0.0f, 0.0f);
}

KOVACameraFitter2D::~KOVACameraFitter2D() {
	Clear();
}

//----------------------------------------------------------------//
// Members

void KOVACameraFitter2D::AddAnchor(KOVACameraAnchor2D* anchor) {
	if (!anchor || mAnchors.count(anchor)) return;
	RetainHeldObject(anchor);
	mAnchors.insert(anchor);
}

void KOVACameraFitter2D::RemoveAnchor(KOVACameraAnchor2D* anchor) {
	if (!anchor || !mAnchors.erase(anchor)) return;
	ReleaseHeldObject(anchor);
}

void KOVACameraFitter2D::Clear() {
	// Emptied first: releasing may collect an anchor, which must not be found in the set.
	std::set<KOVACameraAnchor2D*> anchors;
	anchors.swap(mAnchors);
	for (KOVACameraAnchor2D* anchor : anchors) ReleaseHeldObject(anchor);
	SetCamera(nullptr);
	SetViewport(nullptr);
}

void KOVACameraFitter2D::SetCamera(KOVATransform* camera) {
	if (camera == mCamera) return;
	KOVATransform* old = mCamera;
	RetainHeldObject(camera);
	mCamera = camera;
	ReleaseHeldObject(old);
}

void KOVACameraFitter2D::SetViewport(KOVAViewport* viewport) {
	if (viewport == mViewport) return;
	KOVAViewport* old = mViewport;
	RetainHeldObject(viewport);
	mViewport = viewport;
	ReleaseHeldObject(old);
}

void KOVACameraFitter2D::SetBounds(float x0, float y0, float x1, float y1) {
	mBounds.Init(x0, y0, x1, y1);
	mFittingMode |= FITTING_MODE_APPLY_BOUNDS;
}

void KOVACameraFitter2D::SetFitLoc(float x, float y) {
	mFitLoc.Init(x, y, 0.0f);
	mFittingMode &= ~FITTING_MODE_APPLY_ANCHORS;
	UpdateTarget();
}

void KOVACameraFitter2D::SetFitScale(float scale) {
	mFitScale = scale;
	mFittingMode &= ~FITTING_MODE_APPLY_ANCHORS;
	UpdateTarget();
}

//----------------------------------------------------------------//
// Fitting

USMetaRect<float> KOVACameraFitter2D::GetViewportWorldRect() const {
	USMetaMatrix4x4<float> view;
	view.Ident();
	USMetaMatrix4x4<float> wndToWorld = mViewport->GetWndToWorldMatrix(view);
	USMetaRect<float> rect = mViewport->GetRect();
	wndToWorld.Transform(rect);
	PutInOrder(rect);
	return rect;
}

USMetaRect<float> KOVACameraFitter2D::GetAnchorsRect() const {
	USMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, 0.0f, 0.0f);
	bool first = true;
	for (KOVACameraAnchor2D* anchor : mAnchors) {
		USMetaRect<float> anchorRect = anchor->GetRect();
		if (first) rect = anchorRect;
		else rect.Grow(anchorRect);
		first = false;
	}
	if (mFittingMode & FITTING_MODE_APPLY_BOUNDS) mBounds.Clip(rect);
	if (mMin > 0.0f) {
		float width = rect.Width();
		if (width < mMin) {
			float grow = (mMin - width) * 0.5f;
			rect.mXMin -= grow;
			rect.mXMax += grow;
		}
		float height = rect.Height();
		if (height < mMin) {
			float grow = (mMin - height) * 0.5f;
			rect.mYMin -= grow;
			rect.mYMax += grow;
		}
	}
	return rect;
}

void KOVACameraFitter2D::UpdateAnchorFit() {
	if (!(mFittingMode & FITTING_MODE_APPLY_ANCHORS) || mAnchors.empty() || !mViewport) return;
	mFitLoc.Init(0.0f, 0.0f, 0.0f);
	mFitScale = 1.0f;

	USMetaRect<float> world = GetViewportWorldRect();
	USMetaRect<float> anchors = GetAnchorsRect();
	USMetaRect<float> view = world;
	anchors.FitOutside(view);

	// A zero-sized viewport divides by zero here; the result is left as it comes.
	mFitScale = view.Width() / world.Width();
	mFitLoc.Init((view.mXMin + view.mXMax) * 0.5f, (view.mYMin + view.mYMax) * 0.5f, 0.0f);
}

void KOVACameraFitter2D::UpdateTarget() {
	if (!mViewport) return;
	mTargetLoc = mFitLoc;
	mTargetScale = mFitScale;
	if (!(mFittingMode & FITTING_MODE_APPLY_BOUNDS)) return;

	USMetaRect<float> world = GetViewportWorldRect();
	float rotation = mCamera ? mCamera->GetRot().mZ * USTrig::D2R : 0.0f;
	USMetaAffine3D<float> cameraMtx;
	cameraMtx.ScRoTr(mFitScale, mFitScale, 1.0f, 0.0f, 0.0f, rotation, mFitLoc.mX, mFitLoc.mY, 0.0f);
	USMetaRect<float> shown = world;
	cameraMtx.Transform(shown);
	PutInOrder(shown);

	USMetaRect<float> bounds = mBounds;
	PutInOrder(bounds);
	bounds.ConstrainWithAspect(shown);

	mTargetScale = shown.Width() / world.Width();
	mTargetLoc.Init((shown.mXMin + shown.mXMax) * 0.5f, (shown.mYMin + shown.mYMax) * 0.5f, 0.0f);
}

float KOVACameraFitter2D::GetFitDistance() const {
	if (!mCamera) return 0.0f;
	const USMetaVec3D<float>& loc = mCamera->GetLoc();
	float ds = mTargetScale - mCamera->GetScl().mX;
	float dx = mTargetLoc.mX - loc.mX;
	float dy = mTargetLoc.mY - loc.mY;
	float distance = std::sqrt(ds * ds + dx * dx + dy * dy);
	return distance < 1e-6f ? 0.0f : distance;
}

void KOVACameraFitter2D::SnapToTarget(KOVATransform* transform) {
	if (!transform) transform = mCamera;
	if (!transform) return;
	// The setters schedule the transform after each change.
	transform->SetLoc(mTargetLoc.mX, mTargetLoc.mY, mTargetLoc.mZ);
	transform->SetScl(mTargetScale, mTargetScale, 1.0f);
}

void KOVACameraFitter2D::Tick(float) {
	RequestUpdate();
	for (KOVACameraAnchor2D* anchor : mAnchors) KeepAheadInQueue(anchor);
}

void KOVACameraFitter2D::OnGraphUpdate() {
	UpdateAnchorFit();
	UpdateTarget();
	if (!mCamera) return;

	float damper = mDamper < 0.0f ? 0.0f : (mDamper > 1.0f ? 1.0f : mDamper);
	float k = 1.0f - damper;

	float s = mCamera->GetScl().mX;
	float scale = s + k * (mTargetScale - s);
	const USMetaVec3D<float> loc = mCamera->GetLoc();
	mCamera->SetScl(scale, scale, 1.0f);
	mCamera->SetLoc(loc.mX + k * (mTargetLoc.mX - loc.mX), loc.mY + k * (mTargetLoc.mY - loc.mY), loc.mZ);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVACameraFitter2D : KOVAAction, KOVANode
/// Area: Scene
/// An action that moves and scales a camera each step so that its anchors' rectangles fill the viewport, kept inside optional bounds and eased by a damper; it runs until stopped.
/// The update reads only the APPLY_ANCHORS and APPLY_BOUNDS bits: the camera's location and scale both move whatever SEEK_LOC and SEEK_SCALE say.
/// With anchors and bounds, the bounds clip the anchors' rectangle before the view is fitted to it, so near a level's edge the clipped rectangle shrinks and the view zooms in instead of sliding (with a 320 by 240 view, bounds 240 high and a 400 by 200 anchor, the scale is 1 mid-level and 0.83 at the right edge).
/// A side-scroller that keeps its scale inserts no anchors and follows its player with setFitLoc (which turns APPLY_ANCHORS off) and setFitScale each step, bounds on: the view at that scale is then moved inside the bounds, sliding at the edge.
/// Made by: KOVACameraFitter2D.new()
/// Constant: FITTING_MODE_SEEK_LOC: kept for scripts: the update does not read it (the location always moves)
/// Constant: FITTING_MODE_SEEK_SCALE: kept for scripts: the update does not read it (the scale always moves)
/// Constant: FITTING_MODE_APPLY_ANCHORS: fit the target to the anchors (else to setFitLoc and setFitScale)
/// Constant: FITTING_MODE_APPLY_BOUNDS: keep the view inside the bounds (and clip the anchors' rectangle to them)
/// Constant: FITTING_MODE_DEFAULT: SEEK_LOC + SEEK_SCALE + APPLY_ANCHORS
/// Constant: FITTING_MODE_MASK: every mode bit
/// Example:
///     local fitter = KOVACameraFitter2D.new()
///     fitter:setViewport(viewport)
///     fitter:setCamera(camera)
///     local anchor = KOVACameraAnchor2D.new()
///     anchor:setParent(playerProp)
///     anchor:setRect(-100, -100, 100, 100)
///     fitter:insertAnchor(anchor)
///     fitter:start()
void KOVACameraFitter2D::FillClassTable(KOVALuaState& state) {
	KOVAAction::FillClassTable(state);
	KOVANode::FillClassTable(state);
	state.SetField(-1, "FITTING_MODE_SEEK_LOC", (uint32_t)FITTING_MODE_SEEK_LOC);
	state.SetField(-1, "FITTING_MODE_SEEK_SCALE", (uint32_t)FITTING_MODE_SEEK_SCALE);
	state.SetField(-1, "FITTING_MODE_APPLY_ANCHORS", (uint32_t)FITTING_MODE_APPLY_ANCHORS);
	state.SetField(-1, "FITTING_MODE_APPLY_BOUNDS", (uint32_t)FITTING_MODE_APPLY_BOUNDS);
	state.SetField(-1, "FITTING_MODE_DEFAULT", (uint32_t)FITTING_MODE_DEFAULT);
	state.SetField(-1, "FITTING_MODE_MASK", (uint32_t)FITTING_MODE_MASK);
}

void KOVACameraFitter2D::FillMethodTable(KOVALuaState& state) {
	KOVAAction::FillMethodTable(state);
	KOVANode::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"clearAnchors", _clearAnchors},
		{"clearFitMode", _clearFitMode},
		{"getFitDistance", _getFitDistance},
		{"getFitLoc", _getFitLoc},
		{"getFitMode", _getFitMode},
		{"getFitScale", _getFitScale},
		{"getTargetLoc", _getTargetLoc},
		{"getTargetScale", _getTargetScale},
		{"insertAnchor", _insertAnchor},
		{"removeAnchor", _removeAnchor},
		{"setBounds", _setBounds},
		{"setCamera", _setCamera},
		{"setDamper", _setDamper},
		{"setFitLoc", _setFitLoc},
		{"setFitMode", _setFitMode},
		{"setFitScale", _setFitScale},
		{"setMin", _setMin},
		{"setViewport", _setViewport},
		{"snapToTarget", _snapToTarget},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: fitter:clearAnchors() -> nil
/// Removes every anchor, and drops the camera and the viewport too.
int KOVACameraFitter2D::_clearAnchors(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	self->Clear();
	return 0;
}

/// Lua: fitter:clearFitMode([mask: integer = KOVACameraFitter2D.FITTING_MODE_MASK]) -> nil
/// Turns off the mode bits in mask (all by default).
/// Param: mask: the FITTING_MODE_ bits to turn off; absent means all of them
int KOVACameraFitter2D::_clearFitMode(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	self->ClearFitMode(state.GetUInt(2, FITTING_MODE_MASK));
	return 0;
}

/// Lua: fitter:getFitDistance() -> distance: number
/// Returns how far the camera still is from the target (location and scale together); 0 once there or without a camera.
/// Return: distance: the combined distance in location (world units) and scale; 0 when there or without camera
int KOVACameraFitter2D::_getFitDistance(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	state.PushFloat(self->GetFitDistance());
	return 1;
}

/// Lua: fitter:getFitLoc() -> x: number, y: number
/// Returns the location of the last fit, in world units.
/// Return: x: the x of the fitted location, in world units
/// Return: y: the y of the fitted location, in world units
int KOVACameraFitter2D::_getFitLoc(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	state.PushFloat(self->mFitLoc.mX);
	state.PushFloat(self->mFitLoc.mY);
	return 2;
}

/// Lua: fitter:getFitMode() -> mask: integer
/// Returns the mode bits (FITTING_MODE_ constants).
/// Return: mask: the FITTING_MODE_ bits now on
int KOVACameraFitter2D::_getFitMode(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	state.PushDouble(self->mFittingMode);
	return 1;
}

/// Lua: fitter:getFitScale() -> scale: number
/// Returns the camera scale of the last fit.
/// Return: scale: the camera's x and y scale of the last fit
int KOVACameraFitter2D::_getFitScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	state.PushFloat(self->mFitScale);
	return 1;
}

/// Lua: fitter:getTargetLoc() -> x: number, y: number
/// Returns the location the camera moves toward (the fit, kept inside the bounds).
/// Return: x: the x the camera moves toward, in world units
/// Return: y: the y the camera moves toward, in world units
int KOVACameraFitter2D::_getTargetLoc(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	state.PushFloat(self->mTargetLoc.mX);
	state.PushFloat(self->mTargetLoc.mY);
	return 2;
}

/// Lua: fitter:getTargetScale() -> scale: number
/// Returns the scale the camera moves toward.
/// Return: scale: the camera's x and y scale it moves toward
int KOVACameraFitter2D::_getTargetScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	state.PushFloat(self->mTargetScale);
	return 1;
}

/// Lua: fitter:insertAnchor(anchor: KOVACameraAnchor2D) -> nil
/// Adds an anchor to keep in view (once; adding it again changes nothing).
/// Param: anchor: the anchor whose rectangle is kept in view
int KOVACameraFitter2D::_insertAnchor(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "UU")
	self->AddAnchor(state.GetLuaObject<KOVACameraAnchor2D>(2, true));
	return 0;
}

/// Lua: fitter:removeAnchor(anchor: KOVACameraAnchor2D) -> nil
/// Removes an anchor; one not added changes nothing.
/// Param: anchor: the anchor to stop keeping in view
int KOVACameraFitter2D::_removeAnchor(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "UU")
	self->RemoveAnchor(state.GetLuaObject<KOVACameraAnchor2D>(2, true));
	return 0;
}

/// Lua: fitter:setBounds(x0: number, y0: number, x1: number, y1: number) -> nil
/// Lua: fitter:setBounds() -> nil
/// Sets the world rectangle the view is kept inside and turns bounds mode on; with no arguments, turns it off. Arguments that are not four numbers also turn it off, and log the parameter-type message. With anchors, the bounds clip the anchors' rectangle, so at the bounds' edge the view zooms in rather than slides (see the class).
/// Param: x0: the left edge of the bounds, in world units
/// Param: y0: the bottom edge of the bounds, in world units
/// Param: x1: the right edge of the bounds, in world units
/// Param: y1: the top edge of the bounds, in world units
int KOVACameraFitter2D::_setBounds(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	// No arguments is the way to clear: nothing to report then.
	if (lua_gettop(L) > 1 && state.VerifyParams(2, "NNNN", true)) {
		self->SetBounds(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 0.0f));
	} else {
		self->ClearFitMode(FITTING_MODE_APPLY_BOUNDS);
	}
	return 0;
}

/// Lua: fitter:setCamera([camera: KOVATransform]) -> nil
/// Sets the transform moved and scaled (a KOVACamera usually); nil drops it.
/// Param: camera: the transform to move and scale; nil drops it
int KOVACameraFitter2D::_setCamera(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	self->SetCamera(state.GetLuaObject<KOVATransform>(2, true));
	return 0;
}

/// Lua: fitter:setDamper([damper: number = 0]) -> nil
/// Sets the share (0-1) of the remaining distance kept after each step: 0 snaps to the target, near 1 follows slowly.
/// Param: damper: the share of the distance kept each step, 0 to 1 (clamped); absent means 0
int KOVACameraFitter2D::_setDamper(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	self->SetDamper(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: fitter:setFitLoc([x: number = 0], [y: number = 0], [snap: boolean = false]) -> nil
/// Sets the location to fit to and turns anchor mode off; snap moves the camera to the target at once.
/// Param: x: the x to fit to, in world units; absent means 0
/// Param: y: the y to fit to, in world units; absent means 0
/// Param: snap: true moves the camera to the target at once; absent means false
int KOVACameraFitter2D::_setFitLoc(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	self->SetFitLoc(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f));
	if (state.GetBool(4, false) && self->mCamera) {
		self->mCamera->SetLoc(self->mTargetLoc.mX, self->mTargetLoc.mY, self->mTargetLoc.mZ);
	}
	return 0;
}

/// Lua: fitter:setFitMode([mask: integer = KOVACameraFitter2D.FITTING_MODE_DEFAULT]) -> nil
/// Turns on the mode bits in mask.
/// Param: mask: the FITTING_MODE_ bits to turn on; absent means FITTING_MODE_DEFAULT
int KOVACameraFitter2D::_setFitMode(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	self->SetFitMode(state.GetUInt(2, FITTING_MODE_DEFAULT));
	return 0;
}

/// Lua: fitter:setFitScale([scale: number = 1], [snap: boolean = false]) -> nil
/// Sets the scale to fit to and turns anchor mode off; snap scales the camera to the target at once.
/// Param: scale: the camera's x and y scale to fit to; absent means 1
/// Param: snap: true scales the camera to the target at once; absent means false
int KOVACameraFitter2D::_setFitScale(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	self->SetFitScale(state.GetFloat(2, 1.0f));
	if (state.GetBool(3, false) && self->mCamera) {
		self->mCamera->SetScl(self->mTargetScale, self->mTargetScale, 1.0f);
	}
	return 0;
}

/// Lua: fitter:setMin([minimum: number = 0]) -> nil
/// Sets the smallest width and height, in world units, of the area fitted to the anchors (so the camera does not zoom in too far).
/// Param: minimum: the least width and height of the fitted area, in world units; 0 or absent sets none
int KOVACameraFitter2D::_setMin(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	self->SetMin(state.GetFloat(2, 0.0f));
	return 0;
}

/// Lua: fitter:setViewport([viewport: KOVAViewport]) -> nil
/// Sets the viewport whose shape and scale the fit is made for; nil drops it.
/// Param: viewport: the viewport the fit is made for; nil drops it
int KOVACameraFitter2D::_setViewport(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	self->SetViewport(state.GetLuaObject<KOVAViewport>(2, true));
	return 0;
}

/// Lua: fitter:snapToTarget([transform: KOVATransform]) -> nil
/// Puts transform (the fitter's camera by default) at the target location and scale at once.
/// Param: transform: the transform to put at the target; absent means the fitter's camera
int KOVACameraFitter2D::_snapToTarget(lua_State* L) {
	KOVA_LUA_SETUP(KOVACameraFitter2D, "U")
	self->SnapToTarget(state.GetLuaObject<KOVATransform>(2, true));
	return 0;
}
