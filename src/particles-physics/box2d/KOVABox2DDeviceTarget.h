// KOVABox2DDeviceTarget.h: the Box2D debug view's draw target over the graphics device: the
// world's primitives become untextured vector drawing in the device's batch.
#pragma once
#include <particles-physics/box2d/KOVABox2DDrawTarget.h>
#include <vector>

class KOVAGfxDevice;

class KOVABox2DDeviceTarget : public KOVABox2DDrawTarget {
	KOVAGfxDevice& mDevice;
	uint32_t mPrimitive = PRIM_LINES;
	/// The open primitive's vertices, x and y; written when it ends, so a loop knows its length.
	std::vector<float> mVertices;

public:
	explicit KOVABox2DDeviceTarget(KOVAGfxDevice& device);

	void BeginDebugDraw() override;
	void SetPenColor(float r, float g, float b, float a) override;
	void SetAlphaBlend() override;
	void DisableBlend() override;
	void BeginPrimitive(uint32_t primitive) override;
	void WriteVertex(float x, float y) override;
	void EndPrimitive() override;
};
