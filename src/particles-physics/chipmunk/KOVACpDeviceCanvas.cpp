// KOVACpDeviceCanvas.cpp: Chipmunk debug drawing written through the graphics device.
#include <particles-physics/chipmunk/KOVACpDeviceCanvas.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/draw/KOVADraw.h>
#include <gfx/draw/KOVAPrimitiveRun.h>

namespace {

uint32_t GLPrimitive(KOVACpDebugCanvas::Primitive primitive) {
	switch (primitive) {
		case KOVACpDebugCanvas::POINTS: return GL_POINTS;
		case KOVACpDebugCanvas::LINES: return GL_LINES;
		case KOVACpDebugCanvas::LINE_LOOP: return GL_LINE_LOOP;
		case KOVACpDebugCanvas::LINE_STRIP: return GL_LINE_STRIP;
		case KOVACpDebugCanvas::TRIANGLE_FAN: return GL_TRIANGLE_FAN;
	}
	// Reached only by a value outside the five enumerators; the switch has no default, so a new
	// Primitive would be drawn as points until it gets a case.
	return GL_POINTS;
}

} // namespace

// Keeps only a reference, so the device must outlive the canvas.
KOVACpDeviceCanvas::KOVACpDeviceCanvas(KOVAGfxDevice& device) : mDevice(device) {}

void KOVACpDeviceCanvas::BeginVectorDrawing() {
	KOVADraw::BindVectorPresets();
	// Vertices go through the world transform the canvas sets, then the view and projection.
	mDevice.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_PROJ);
	// Clears any world transform left on the device, so shapes drawn before the first
	// SetWorldTransform are not displaced by it.
	mDevice.SetVertexTransformIdentity(KOVAGfxDevice::VTX_WORLD_TRANSFORM);
}

// Null means the vertices that follow are already in world coordinates.
void KOVACpDeviceCanvas::SetWorldTransform(const USMetaAffine3D<float>* transform) {
	if (transform) {
		mDevice.SetVertexTransformAffine(KOVAGfxDevice::VTX_WORLD_TRANSFORM, *transform);
	} else {
		mDevice.SetVertexTransformIdentity(KOVAGfxDevice::VTX_WORLD_TRANSFORM);
	}
}

void KOVACpDeviceCanvas::SetPenWidth(float width) { mDevice.SetPenWidth(width); }

void KOVACpDeviceCanvas::SetPointSize(float size) { mDevice.SetPointSize(size); }

void KOVACpDeviceCanvas::SetPenColor(uint32_t color) { mDevice.SetPenColorPacked(color); }

void KOVACpDeviceCanvas::DrawLine(float x0, float y0, float x1, float y1) { KOVADraw::DrawLine(x0, y0, x1, y1); }

void KOVACpDeviceCanvas::DrawPoint(float x, float y) { KOVADraw::DrawPoint(x, y); }

void KOVACpDeviceCanvas::DrawVertices(const float* xyz, uint32_t count, uint32_t color, Primitive primitive) {
	// Set ahead of the empty check, so even a call with no vertices changes the pen colour that
	// later lines and points inherit.
	mDevice.SetPenColorPacked(color);
	if (!xyz || !count) return;
	KOVAPrimitiveRun run(mDevice, GLPrimitive(primitive), count);
	// Reads count * 3 floats from xyz: vertex 2 takes elements 6, 7 and 8. The run was opened for
	// count vertices, and exactly that many are written.
	for (uint32_t i = 0; i < count; ++i) run.Write(xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2]);
}
