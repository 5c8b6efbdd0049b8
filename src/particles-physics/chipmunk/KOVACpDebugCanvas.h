// KOVACpDebugCanvas.h: the few untextured drawing operations a Chipmunk debug view needs.
// The graphics side implements it over the device's vector drawing; tests record the calls.
#pragma once
#include <core/math/USMetaAffine3D.h>
#include <cstdint>

class KOVACpDebugCanvas {
public:
	/// How DrawVertices joins its run of vertices.
	enum Primitive : uint32_t {
		POINTS,
		LINES,
		LINE_LOOP,
		LINE_STRIP,
		TRIANGLE_FAN,
	};

	virtual ~KOVACpDebugCanvas() = default;

	/// Prepares untextured vector drawing (no textures, the line shader, position and colour
	/// vertices); the world transform starts as the identity.
	virtual void BeginVectorDrawing() = 0;
	/// The world transform of the vertices drawn next; null means the identity.
	virtual void SetWorldTransform(const USMetaAffine3D<float>* transform) = 0;
	virtual void SetPenWidth(float width) = 0;
	virtual void SetPointSize(float size) = 0;
	/// RGBA8, red in the low byte.
	virtual void SetPenColor(uint32_t color) = 0;
	/// A line in the pen colour.
	virtual void DrawLine(float x0, float y0, float x1, float y1) = 0;
	/// A point in the pen colour.
	virtual void DrawPoint(float x, float y) = 0;
	/// count vertices of three floats each (x, y, z), joined as primitive, in color.
	virtual void DrawVertices(const float* xyz, uint32_t count, uint32_t color, Primitive primitive) = 0;
};
