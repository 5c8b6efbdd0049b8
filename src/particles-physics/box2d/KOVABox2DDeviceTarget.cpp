// KOVABox2DDeviceTarget.cpp: Box2D debug primitives written through the graphics device.
#include <particles-physics/box2d/KOVABox2DDeviceTarget.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/draw/KOVADraw.h>
#include <gfx/draw/KOVAPrimitiveRun.h>

// Collects the x and y pairs of one primitive and hands them to the device as a single run when it
// ends. BeginDebugDraw prepares the device state the drawing relies on. Pen and blend changes
// bypass the buffer, so they must reach the device before EndPrimitive to affect the waiting
// vertices.
KOVABox2DDeviceTarget::KOVABox2DDeviceTarget(KOVAGfxDevice& device) : mDevice(device) {}

void KOVABox2DDeviceTarget::BeginDebugDraw() {
	KOVADraw::BindVectorPresets();
	// World-space vertices: only the view and projection apply.
	mDevice.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_WORLD, KOVAGfxDevice::VTX_STAGE_PROJ);
	mDevice.SetVertexTransformIdentity(KOVAGfxDevice::VTX_WORLD_TRANSFORM);
}

void KOVABox2DDeviceTarget::SetPenColor(float r, float g, float b, float a) { mDevice.SetPenColor(r, g, b, a); }

void KOVABox2DDeviceTarget::SetAlphaBlend() { mDevice.SetBlendMode(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

void KOVABox2DDeviceTarget::DisableBlend() { mDevice.DisableBlend(); }

void KOVABox2DDeviceTarget::BeginPrimitive(uint32_t primitive) {
	mPrimitive = primitive;
	mVertices.clear();
}

void KOVABox2DDeviceTarget::WriteVertex(float x, float y) {
	mVertices.push_back(x);
	mVertices.push_back(y);
}

void KOVABox2DDeviceTarget::EndPrimitive() {
	// Two floats make one vertex: a circle's 16 points fill 32 floats and give 16.
	uint32_t count = (uint32_t)(mVertices.size() / 2);
	if (count) {
		KOVAPrimitiveRun run(mDevice, mPrimitive, count);
		for (uint32_t i = 0; i < count; ++i) run.Write(mVertices[i * 2], mVertices[i * 2 + 1]);
	}
	mVertices.clear();
}
