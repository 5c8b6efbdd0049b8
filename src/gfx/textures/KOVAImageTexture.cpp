// KOVAImageTexture.cpp: dirty tracking and uploads of the image texture, and its Lua class.
#include <gfx/textures/KOVAImageTexture.h>
#include <core/lua/KOVABinding.h>
#include <utility>

KOVAImageTexture::KOVAImageTexture() {
	RTTI_BEGIN(KOVAImageTexture)
		RTTI_EXTEND(KOVATextureBase)
		RTTI_EXTEND(KOVAImage)
	RTTI_END
	mDirtyRegion.mXMin = mDirtyRegion.mXMax = mDirtyRegion.mYMin = mDirtyRegion.mYMax = 0;
}

KOVAImageTexture::~KOVAImageTexture() { KOVATextureBase::Destroy(); }

bool KOVAImageTexture::ApplyToDevice() {
	if (IsLoading()) return false;
	return KOVATextureBase::ApplyToDevice();
}

void KOVAImageTexture::DropData() {
	KOVAImage::Clear();
	KOVATextureBase::DropData();
}

void KOVAImageTexture::CreateGpuObject() {
	if (!IsOK()) {
		// The pixels are gone: so is the texture made from them.
		ReleaseGLTexture(true);
		return;
	}
	if (mGLTexID) {
		if (mDirtyState == DIRTY_ALL) {
			UpdateRegion(*this, 0, (int32_t)KOVAImage::GetWidth(), 0, (int32_t)KOVAImage::GetHeight());
		} else if (mDirtyState == DIRTY_REGION) {
			UpdateRegion(*this, mDirtyRegion.mXMin, mDirtyRegion.mXMax, mDirtyRegion.mYMin, mDirtyRegion.mYMax);
		}
	} else {
		CreateFromImage(*this);
	}
	mDirtyState = DIRTY_NONE;
}

void KOVAImageTexture::InvalidateAll() {
	mDirtyState = DIRTY_ALL;
	RequestUpdate();
}

void KOVAImageTexture::InvalidateRect(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
	if (mDirtyState != DIRTY_ALL) {
		if (xMax < xMin) std::swap(xMin, xMax);
		if (yMax < yMin) std::swap(yMin, yMax);
		Rect image = GetRect();
		xMin = xMin < image.mXMin ? image.mXMin : (xMin > image.mXMax ? image.mXMax : xMin);
		xMax = xMax < image.mXMin ? image.mXMin : (xMax > image.mXMax ? image.mXMax : xMax);
		yMin = yMin < image.mYMin ? image.mYMin : (yMin > image.mYMax ? image.mYMax : yMin);
		yMax = yMax < image.mYMin ? image.mYMin : (yMax > image.mYMax ? image.mYMax : yMax);
		if (mDirtyState == DIRTY_REGION) {
			if (xMin < mDirtyRegion.mXMin) mDirtyRegion.mXMin = xMin;
			if (xMax > mDirtyRegion.mXMax) mDirtyRegion.mXMax = xMax;
			if (yMin < mDirtyRegion.mYMin) mDirtyRegion.mYMin = yMin;
			if (yMax > mDirtyRegion.mYMax) mDirtyRegion.mYMax = yMax;
		} else {
			mDirtyRegion.mXMin = xMin;
			mDirtyRegion.mXMax = xMax;
			mDirtyRegion.mYMin = yMin;
			mDirtyRegion.mYMax = yMax;
		}
		mDirtyState = DIRTY_REGION;
	}
	RequestUpdate();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAImageTexture : KOVATextureBase, KOVAImage
/// Area: Graphics
/// An image that is also a texture: draw into its pixels with the image methods, then invalidate the changed part and the GPU copy is updated before its next use. getSize answers the image's size.
/// Made by: KOVAImageTexture.new()
/// Example:
///     local canvas = KOVAImageTexture.new()
///     canvas:init(64, 64)
///     canvas:fillRect(0, 0, 32, 32, 1, 0, 0, 1)
///     canvas:invalidate()
void KOVAImageTexture::FillClassTable(KOVALuaState& state) {
	KOVATextureBase::FillClassTable(state);
	KOVAImage::FillClassTable(state);
}

void KOVAImageTexture::FillMethodTable(KOVALuaState& state) {
	// The image's methods come second: its getSize answers.
	KOVATextureBase::FillMethodTable(state);
	KOVAImage::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"invalidate", _invalidate},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: imageTexture:invalidate([xMin: integer], [yMin: integer], [xMax: integer], [yMax: integer]) -> nil
/// Marks a rectangle of pixels (clamped to the image) as changed, to be uploaded before the next use; without arguments the whole image.
/// Param: xMin: the left edge of the changed rectangle, in pixels; absent means 0 when another is given
/// Param: yMin: the top edge of the changed rectangle, in pixels; absent means 0
/// Param: xMax: the right edge of the changed rectangle, in pixels; absent means 0
/// Param: yMax: the bottom edge of the changed rectangle, in pixels; absent means 0
int KOVAImageTexture::_invalidate(lua_State* L) {
	KOVA_LUA_SETUP(KOVAImageTexture, "U")
	if (state.Top() < 2) {
		self->InvalidateAll();
		return 0;
	}
	self->InvalidateRect(state.GetInt(2, 0), state.GetInt(3, 0), state.GetInt(4, 0), state.GetInt(5, 0));
	return 0;
}
