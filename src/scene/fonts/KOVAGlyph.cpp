// KOVAGlyph.cpp: a glyph's kern table and its drawing as a textured quad.
#include <scene/fonts/KOVAGlyph.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/textures/KOVATextureBase.h>
#include <cmath>

void KOVAGlyph::SetMetrics(float width, float height, float advanceX, float bearingX, float bearingY) {
	mWidth = width;
	mHeight = height;
	mAdvanceX = advanceX;
	mBearingX = bearingX;
	mBearingY = bearingY;
	mInkEnd = NO_INK;
}

KOVAKernVec KOVAGlyph::KerningWith(uint32_t following) const {
	for (uint32_t i = 0; i < mKernTable.Size(); ++i) {
		if (mKernTable[i].mName == following) return mKernTable[i];
	}
	KOVAKernVec none;
	none.mName = NO_CODE;
	return none;
}

bool KOVAGlyph::HasKerningWith(uint32_t following) const {
	for (uint32_t i = 0; i < mKernTable.Size(); ++i) {
		if (mKernTable[i].mName == following) return true;
	}
	return false;
}

void KOVAGlyph::AppendKerning(const KOVAKernVec* entries, uint32_t count) {
	if (!count) return;
	uint32_t base = mKernTable.Size();
	if (!mKernTable.Resize(base + count)) return;
	for (uint32_t i = 0; i < count; ++i) mKernTable[base + i] = entries[i];
}

void KOVAGlyph::ReplaceKerning(const KOVAKernVec* entries, uint32_t count) {
	mKernTable.Init(count);
	if (mKernTable.Size() != count) return;
	for (uint32_t i = 0; i < count; ++i) mKernTable[i] = entries[i];
}

USMetaRect<float> KOVAGlyph::GetRect(float x, float y) const {
	USMetaRect<float> rect;
	rect.mXMin = x + mBearingX;
	rect.mXMax = rect.mXMin + mWidth;
	rect.mYMin = y - mBearingY;
	rect.mYMax = rect.mYMin + mHeight;
	return rect;
}

void KOVAGlyph::RenderOutline(KOVAGfxDevice& device, const USMetaVec2D<float>* corners,
                              const USMetaVec2D<float>* uvs) const {
	USColorVec pen = device.GetPenColor();
	device.SetPenColorPacked(mOutlineColor);
	device.EmitQuadOffset(corners, uvs, 1.0f, 0.0f, 0.0f);
	device.EmitQuadOffset(corners, uvs, 0.0f, 1.0f, 0.0f);
	device.EmitQuadOffset(corners, uvs, -1.0f, 0.0f, 0.0f);
	device.EmitQuadOffset(corners, uvs, 0.0f, -1.0f, 0.0f);
	device.SetPenColorVec(pen);
}

void KOVAGlyph::RenderAt(KOVATextureBase* texture, float x, float y, float scale) const {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) RenderAt(*device, texture, x, y, scale);
}

void KOVAGlyph::RenderAt(KOVAGfxDevice& device, KOVATextureBase* texture, float x, float y, float scale,
                         bool inkOnly) const {
	// A glyph without pixels (no page, no texture, or a texture with no texels yet) is
	// skipped rather than drawn with a division by a zero size.
	if (!texture || mPageID == NO_PAGE) return;
	device.SetTexture(texture);
	float texWidth = (float)texture->GetWidth();
	float texHeight = (float)texture->GetHeight();
	if (texWidth <= 0.0f || texHeight <= 0.0f) return;

	// The rows drawn, from the box's top: all of them, or the ink's and one more each side.
	// A page that could not be bound shows the default texture, which has no such rows.
	float rowTop = 0.0f;
	float rowEnd = mHeight;
	if (inkOnly && mInkEnd != NO_INK && device.GetTextureUnit(0) == texture) {
		rowTop = std::fmax(0.0f, (float)(mInkTop - 1));
		rowEnd = std::fmax(rowTop, std::fmin(mHeight, (float)(mInkEnd + 1)));
	}
	float left = x + scale * mBearingX;
	float boxTop = y - scale * mBearingY;
	float top = boxTop + scale * rowTop;
	float right = left + scale * mWidth;
	float bottom = boxTop + scale * rowEnd;
	float uLeft = (float)mSrcX / texWidth;
	float vBoxTop = (float)mSrcY / texHeight;
	float vTop = vBoxTop + rowTop / texHeight;
	float uRight = uLeft + mWidth / texWidth;
	float vBottom = vBoxTop + rowEnd / texHeight;

	// The quad brush's corner order: bottom left, bottom right, top right, top left.
	const USMetaVec2D<float> corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
	const USMetaVec2D<float> uvs[4] = {{uLeft, vBottom}, {uRight, vBottom}, {uRight, vTop}, {uLeft, vTop}};
	if (mOutlineColor) RenderOutline(device, corners, uvs);
	device.EmitQuad2D(corners, uvs);
}
