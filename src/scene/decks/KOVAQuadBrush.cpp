// KOVAQuadBrush.cpp: setting, transforming and measuring the quad.
#include <scene/decks/KOVAQuadBrush.h>

void KOVAQuadBrush::RectToCorners(const USMetaRect<float>& rect, USMetaVec2D<float>* corners) {
	// Stored (x0, x1, y0, y1) in the order the four numbers were read: x0, y0, x1, y1.
	corners[0].Init(rect.mXMin, rect.mYMax);
	corners[1].Init(rect.mXMax, rect.mYMax);
	corners[2].Init(rect.mXMax, rect.mYMin);
	corners[3].Init(rect.mXMin, rect.mYMin);
}

USMetaRect<float> KOVAQuadBrush::GetVtxBounds() const {
	USMetaRect<float> bounds;
	bounds.Init(mVtx[0]);
	for (int i = 1; i < 4; ++i) bounds.Grow(mVtx[i]);
	return bounds;
}

void KOVAQuadBrush::SetVerts(const USMetaVec2D<float>& v0, const USMetaVec2D<float>& v1,
                             const USMetaVec2D<float>& v2, const USMetaVec2D<float>& v3) {
	mVtx[0] = v0;
	mVtx[1] = v1;
	mVtx[2] = v2;
	mVtx[3] = v3;
}

void KOVAQuadBrush::SetUVs(const USMetaVec2D<float>& uv0, const USMetaVec2D<float>& uv1,
                           const USMetaVec2D<float>& uv2, const USMetaVec2D<float>& uv3) {
	mUV[0] = uv0;
	mUV[1] = uv1;
	mUV[2] = uv2;
	mUV[3] = uv3;
}

void KOVAQuadBrush::SetVertexRect(const USMetaRect<float>& rect) { RectToCorners(rect, mVtx); }

void KOVAQuadBrush::SetUVRect(const USMetaRect<float>& rect) { RectToCorners(rect, mUV); }

void KOVAQuadBrush::TransformVerts(const USMetaAffine3D<float>& mtx) {
	for (USMetaVec2D<float>& v : mVtx) mtx.Transform(v);
}

void KOVAQuadBrush::TransformUVs(const USMetaAffine3D<float>& mtx) {
	for (USMetaVec2D<float>& uv : mUV) mtx.Transform(uv);
}
