// KOVAQuadBrush.h: one textured quad as four corner points and four UV corners, the value
// most decks draw with. Corner 0 is the top left, then clockwise: top right, bottom right,
// bottom left (y grows upward). The draw operations write it into the graphics device's
// batch, through the device's processor vertex and UV transforms, in its pen colour.
#pragma once
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <core/math/USQuad.h>

class KOVAQuadBrush {
public:
	USQuad mVtx;  ///< corners in the item's local space
	USQuad mUV;   ///< texture coordinates of the same corners

	/// The 2D rectangle bounding the four corners.
	USMetaRect<float> GetVtxBounds() const { return mVtx.GetBounds(); }
	void SetVerts(const USMetaVec2D<float>& v0, const USMetaVec2D<float>& v1, const USMetaVec2D<float>& v2,
	              const USMetaVec2D<float>& v3);
	void SetUVs(const USMetaVec2D<float>& uv0, const USMetaVec2D<float>& uv1, const USMetaVec2D<float>& uv2,
	            const USMetaVec2D<float>& uv3);
	/// A rectangle read (x0, y0, x1, y1) becomes (x0, y1), (x1, y1), (x1, y0), (x0, y0).
	void SetVertexRect(const USMetaRect<float>& rect) { mVtx.Init(rect); }
	/// The same mapping for the UV corners: the rectangle (0, 1, 1, 0) gives the default
	/// UVs (0, 0), (1, 0), (1, 1), (0, 1).
	void SetUVRect(const USMetaRect<float>& rect) { mUV.Init(rect); }
	/// Each corner through the 2D part of the affine (its upper-left 2x2 and translation).
	void TransformVerts(const USMetaAffine3D<float>& mtx) { mVtx.TransformCorners(mtx); }
	void TransformUVs(const USMetaAffine3D<float>& mtx) { mUV.TransformCorners(mtx); }

	//----------------------------------------------------------------//
	// Drawing (nothing without a graphics device)
	/// The position, UV and colour layout and GL_TRIANGLES: what the draw operations need.
	static void BindVertexFormat(KOVAGfxDevice& device) {
		device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
		device.SetPrimitiveType(GL_TRIANGLES);
	}
	/// Sets the device up for quad decks: BindVertexFormat, vertices from model to clip space
	/// on the processor, UVs through the UV transform. Inline: every sprite asks, and the
	/// device's checks return at once for the state in place.
	static void BeginDrawing(KOVAGfxDevice& device) {
		BindVertexFormat(device);
		device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_PROJ);
		device.SetUVTransformMode(KOVAGfxDevice::UV_STAGE_MODEL, KOVAGfxDevice::UV_STAGE_TEXTURE);
	}
	/// The corners as they are, at z 0.
	void EmitQuad(KOVAGfxDevice& device) const;
	/// The same on the current device (nothing without one).
	void EmitQuad() const;
	/// The corners moved by (x, y), at depth z, on the current device (nothing without one).
	void DrawOffset(float x, float y, float z) const;
	/// Corners (xOff + xScale x, yOff + yScale y) at depth zOff; UVs unchanged.
	void DrawOffsetScale(KOVAGfxDevice& device, float xOff, float yOff, float zOff, float xScale, float yScale) const;
	/// As DrawOffsetScale, with each UV corner (uOff + uScale u, vOff + vScale v).
	void DrawOffsetScaleUV(KOVAGfxDevice& device, float xOff, float yOff, float zOff, float xScale, float yScale,
	                       float uOff, float vOff, float uScale, float vScale) const;
};
