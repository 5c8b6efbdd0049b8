// KOVAQuadBrush.cpp: setting the quad's corners.
#include <scene/decks/KOVAQuadBrush.h>

void KOVAQuadBrush::SetVerts(const USMetaVec2D<float>& v0, const USMetaVec2D<float>& v1,
                             const USMetaVec2D<float>& v2, const USMetaVec2D<float>& v3) {
	mVtx.mV[0] = v0;
	mVtx.mV[1] = v1;
	mVtx.mV[2] = v2;
	mVtx.mV[3] = v3;
}

void KOVAQuadBrush::SetUVs(const USMetaVec2D<float>& uv0, const USMetaVec2D<float>& uv1,
                           const USMetaVec2D<float>& uv2, const USMetaVec2D<float>& uv3) {
	mUV.mV[0] = uv0;
	mUV.mV[1] = uv1;
	mUV.mV[2] = uv2;
	mUV.mV[3] = uv3;
}
