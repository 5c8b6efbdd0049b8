// KOVABox2DDrawTarget.h: what the Box2D debug view draws into: untextured primitives in the
// pen colour, given as world-space vertices. The graphics device stands behind it when a
// layer draws a world; tests record the calls.
#pragma once
#include <cstdint>

class KOVABox2DDrawTarget {
public:
	/// GL primitive numbers the debug view uses.
	enum : uint32_t {
		PRIM_LINES = 1,
		PRIM_LINE_LOOP = 2,
		PRIM_TRIANGLE_FAN = 6,
	};

	virtual ~KOVABox2DDrawTarget() = default;

	/// Before a world draws: untextured vector drawing (the vector presets), vertices in
	/// world coordinates taken through the current view and projection only (vertex
	/// transform mode 1 to 3, world matrix identity).
	virtual void BeginDebugDraw() = 0;
	/// The pen colour of the following vertices (each component 0 to 1).
	virtual void SetPenColor(float r, float g, float b, float a) = 0;
	/// Blending (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) for the translucent fills.
	virtual void SetAlphaBlend() = 0;
	/// Blending off.
	virtual void DisableBlend() = 0;
	/// Opens a primitive of a PRIM_ type; vertices follow until EndPrimitive.
	virtual void BeginPrimitive(uint32_t primitive) = 0;
	/// One vertex (x, y, 0, 1) of the open primitive in the current pen colour.
	virtual void WriteVertex(float x, float y) = 0;
	virtual void EndPrimitive() = 0;
};
