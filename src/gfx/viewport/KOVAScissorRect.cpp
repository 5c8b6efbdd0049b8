// KOVAScissorRect.cpp: the scissor rectangle's window rectangle, its parent chain and its
// Lua methods.
#include <gfx/viewport/KOVAScissorRect.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/registry/KOVAChangeStamp.h>
#include <core/log/KOVALogMgr.h>
#include <core/math/USMetaVec4D.h>
#include <core/math/USSameBits.h>
#include <core/registry/KOVAShortCuts.h>


KOVAScissorRect::KOVAScissorRect() {
	RTTI_BEGIN(KOVAScissorRect)
		RTTI_EXTEND(KOVATransform)
	RTTI_END
	mRect.Init(0.0f, 0.0f, 0.0f, 0.0f);
	mStamp = KOVAChangeStamp::Next();
}

void KOVAScissorRect::RebuildMatrices() {
	KOVATransform::RebuildMatrices();
	mStamp = KOVAChangeStamp::Next();
}

void KOVAScissorRect::OnGraphUpdate() {
	KOVATransform::OnGraphUpdate();
	mStamp = KOVAChangeStamp::Next();
}

void KOVAScissorRect::SetRect(const USMetaRect<float>& rect) {
	mRect = rect;
	mStamp = KOVAChangeStamp::Next();
}

KOVAScissorRect::~KOVAScissorRect() {
	ReleaseHeldObject(mScissorRect);
	mScissorRect = nullptr;
}

bool KOVAScissorRect::SetScissorRect(KOVAScissorRect* parent) {
	if (parent == mScissorRect) return true;
	for (KOVAScissorRect* link = parent; link; link = link->mScissorRect) {
		if (link == this) return false;  // the chain would come back here
	}
	RetainHeldObject(parent);
	KOVAScissorRect* old = mScissorRect;
	mScissorRect = parent;
	mStamp = KOVAChangeStamp::Next();
	ReleaseHeldObject(old);
	return true;
}

USMetaRect<float> KOVAScissorRect::MakeDeviceRect(const KOVAGfxDevice& device, uint64_t wndStamp,
                                                  uint64_t chainStamp) const {
	USMetaRect<float> rect = GetDeviceRect(device.GetWorldToWndMatrix());
	mMemoWndStamp = wndStamp;
	mMemoChainStamp = chainStamp;
	mMemoRect = rect;
	return rect;
}

USMetaRect<float> KOVAScissorRect::GetDeviceRect(const USMetaMatrix4x4<float>& worldToWnd) const {
	USMetaRect<float> rect;
	// Compared bit for bit: the cached rectangle is the one these exact inputs give.
	if (KOVAShortCuts::On() && mCacheValid && USSameBits(mCachedWorldToWnd, worldToWnd) && USSameBits(mCachedLocalToWorld, mLocalToWorld) &&
	    USSameBits(mCachedSourceRect, mRect)) {
		rect = mCachedDeviceRect;
	} else {
		rect = OwnDeviceRect(worldToWnd);
		mCachedWorldToWnd = worldToWnd;
		mCachedLocalToWorld = mLocalToWorld;
		mCachedSourceRect = mRect;
		mCachedDeviceRect = rect;
		mCacheValid = true;
	}
	// SetScissorRect refuses cycles, so the chain ends.
	if (mScissorRect) mScissorRect->GetDeviceRect(worldToWnd).Clip(rect);
	return rect;
}

USMetaRect<float> KOVAScissorRect::OwnDeviceRect(const USMetaMatrix4x4<float>& worldToWnd) const {
	USMetaMatrix4x4<float> mtx;
	mtx.Init(mLocalToWorld);
	mtx.Multiply(mtx, worldToWnd);

	const float corners[4][2] = {
		{mRect.mXMin, mRect.mYMin},
		{mRect.mXMin, mRect.mYMax},
		{mRect.mXMax, mRect.mYMax},
		{mRect.mXMax, mRect.mYMin},
	};
	USMetaRect<float> rect;
	for (int i = 0; i < 4; ++i) {
		USMetaVec4D<float> p(corners[i][0], corners[i][1], 0.0f, 1.0f);
		mtx.Transform(p);
		USMetaVec2D<float> point(p.mX / p.mW, p.mY / p.mW);
		if (i == 0) {
			rect.Init(point);
		} else {
			rect.Grow(point);
		}
	}
	return rect;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAScissorRect : KOVATransform
/// Area: Graphics
/// A rectangle, placed in the world by its own transform, outside which props and layers given it draw nothing; it can be clipped in turn by a parent scissor rectangle.
/// Made by: KOVAScissorRect.new()
/// Example:
///     local scissor = KOVAScissorRect.new()
///     scissor:setRect(-100, -100, 100, 100)
///     prop:setScissorRect(scissor)
void KOVAScissorRect::FillClassTable(KOVALuaState& state) {
	KOVATransform::FillClassTable(state);
}

void KOVAScissorRect::FillMethodTable(KOVALuaState& state) {
	KOVATransform::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getRect", _getRect},
		{"setRect", _setRect},
		{"setScissorRect", _setScissorRect},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: scissor:getRect() -> x0: number, y0: number, x1: number, y1: number
/// Returns the rectangle in its own model coordinates.
/// Return: x0: the x of the first corner, in the rectangle's model coordinates
/// Return: y0: the y of the first corner, in the rectangle's model coordinates
/// Return: x1: the x of the opposite corner, in the rectangle's model coordinates
/// Return: y1: the y of the opposite corner, in the rectangle's model coordinates
int KOVAScissorRect::_getRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAScissorRect, "U")
	state.PushFloat(self->mRect.mXMin);
	state.PushFloat(self->mRect.mYMin);
	state.PushFloat(self->mRect.mXMax);
	state.PushFloat(self->mRect.mYMax);
	return 4;
}

/// Lua: scissor:setRect([x0: number = 0], [y0: number = 0], [x1: number = 0], [y1: number = 0]) -> nil
/// Sets the rectangle in its own model coordinates (world units when it has no parent transform).
/// Param: x0: the x of the first corner, in model coordinates; absent means 0
/// Param: y0: the y of the first corner, in model coordinates; absent means 0
/// Param: x1: the x of the opposite corner, in model coordinates; absent means 0
/// Param: y1: the y of the opposite corner, in model coordinates; absent means 0
int KOVAScissorRect::_setRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAScissorRect, "U")
	self->SetRect(state.GetRect<float>(2));
	return 0;
}

/// Lua: scissor:setScissorRect([parent: KOVAScissorRect]) -> nil
/// Clips this rectangle by another one as well; nil drops it. A parent that would lead back to this rectangle logs a line and changes nothing.
/// Param: parent: the rectangle that clips this one too; nil or absent drops it
int KOVAScissorRect::_setScissorRect(lua_State* L) {
	KOVA_LUA_SETUP(KOVAScissorRect, "U")
	KOVAScissorRect* parent = state.GetLuaObject<KOVAScissorRect>(2, true);
	if (!self->SetScissorRect(parent)) {
		LogPrintf("KOVAScissorRect: a scissor rectangle cannot be its own parent (directly or through its parents)\n");
	}
	return 0;
}
