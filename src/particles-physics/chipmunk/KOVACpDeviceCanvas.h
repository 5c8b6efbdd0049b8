// KOVACpDeviceCanvas.h: the Chipmunk debug view's canvas over the graphics device: untextured
// vector drawing, vertices through the canvas's world transform, then the view and projection.
#pragma once
#include <particles-physics/chipmunk/KOVACpDebugCanvas.h>

class KOVAGfxDevice;

class KOVACpDeviceCanvas : public KOVACpDebugCanvas {
	KOVAGfxDevice& mDevice;

public:
	explicit KOVACpDeviceCanvas(KOVAGfxDevice& device);

	void BeginVectorDrawing() override;
	void SetWorldTransform(const USMetaAffine3D<float>* transform) override;
	void SetPenWidth(float width) override;
	void SetPointSize(float size) override;
	void SetPenColor(uint32_t color) override;
	void DrawLine(float x0, float y0, float x1, float y1) override;
	void DrawPoint(float x, float y) override;
	void DrawVertices(const float* xyz, uint32_t count, uint32_t color, Primitive primitive) override;
};
