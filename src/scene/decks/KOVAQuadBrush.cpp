// KOVAQuadBrush.cpp: setting the quad's corners and writing it into the device's batch.
#include <scene/decks/KOVAQuadBrush.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>

// Keeps four corners and four UVs and passes both arrays to the device, which applies offsets and
// scales, so drawing leaves the brush unchanged. Nothing here sets the vertex format, primitive
// type or transform modes; callers must do that first, as BeginDrawing does.
void KOVAQuadBrush::SetVerts(const USMetaVec2D<float>& v0, const USMetaVec2D<float>& v1,
                             const USMetaVec2D<float>& v2, const USMetaVec2D<float>& v3) {
	mVtx.mV[0] = v0;
	mVtx.mV[1] = v1;
	mVtx.mV[2] = v2;
	mVtx.mV[3] = v3;
}

// Entry i belongs to corner i of SetVerts, so both calls need the same corner order or the texture
// lands turned or flipped.
void KOVAQuadBrush::SetUVs(const USMetaVec2D<float>& uv0, const USMetaVec2D<float>& uv1,
                           const USMetaVec2D<float>& uv2, const USMetaVec2D<float>& uv3) {
	mUV.mV[0] = uv0;
	mUV.mV[1] = uv1;
	mUV.mV[2] = uv2;
	mUV.mV[3] = uv3;
}

void KOVAQuadBrush::EmitQuad(KOVAGfxDevice& device) const { device.EmitQuad2D(mVtx.mV, mUV.mV); }

void KOVAQuadBrush::EmitQuad() const {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) EmitQuad(*device);
}

void KOVAQuadBrush::DrawOffset(float x, float y, float z) const {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->EmitQuadOffset(mVtx.mV, mUV.mV, x, y, z);
}

void KOVAQuadBrush::DrawOffsetScale(KOVAGfxDevice& device, float xOff, float yOff, float zOff, float xScale,
                                    float yScale) const {
	device.EmitQuadScaled(mVtx.mV, mUV.mV, xOff, yOff, zOff, xScale, yScale);
}

// With uOff 1 and uScale -1, a corner at u 0.25 becomes 0.75, mirroring the texture.
void KOVAQuadBrush::DrawOffsetScaleUV(KOVAGfxDevice& device, float xOff, float yOff, float zOff, float xScale,
                                      float yScale, float uOff, float vOff, float uScale, float vScale) const {
	device.EmitQuadOffsetScale(mVtx.mV, mUV.mV, xOff, yOff, zOff, xScale, yScale, uOff, vOff, uScale, vScale);
}
