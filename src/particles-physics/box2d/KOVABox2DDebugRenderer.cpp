// KOVABox2DDebugRenderer.cpp: each debug-draw call of the physics library as primitives.
// Filled shapes are a half-bright translucent fan under a full-bright outline; blending is
// off again when a call returns.
#include <particles-physics/box2d/KOVABox2DDebugRenderer.h>
#include <particles-physics/box2d/KOVABox2DDrawTarget.h>
#include <cmath>

// Turns shapes given in meters into pen, begin, vertex and end calls on the draw target. The
// callbacks that draw test the target first and do nothing without one; Vertex and CirclePoints
// rely on that test and use the pointer unchecked. Coordinates pass through Vertex, the one place
// where the scale is applied, so the shape arithmetic before it stays in meters.
KOVABox2DDebugRenderer::KOVABox2DDebugRenderer() {}

KOVABox2DDebugRenderer::~KOVABox2DDebugRenderer() {}

void KOVABox2DDebugRenderer::Vertex(const b2Vec2& p) {
	// With a scale of 100, the point (0.5, 2) in meters is written as (50, 200).
	mTarget->WriteVertex(p.x * mScale, p.y * mScale);
}

void KOVABox2DDebugRenderer::CirclePoints(const b2Vec2& center, float radius) {
	const float step = 2.0f * b2_pi / (float)CIRCLE_SEGMENTS;
	float angle = 0.0f;
	// Steps of 22.5 degrees end at 337.5, so the first point is not repeated: a line loop closes
	// itself, and a fan from the first rim point fills the disc with 14 triangles.
	for (int i = 0; i < CIRCLE_SEGMENTS; ++i, angle += step) {
		Vertex(center + radius * b2Vec2(std::cos(angle), std::sin(angle)));
	}
}

void KOVABox2DDebugRenderer::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
	if (!mTarget) return;
	mTarget->SetPenColor(color.r, color.g, color.b, 1.0f);
	mTarget->BeginPrimitive(KOVABox2DDrawTarget::PRIM_LINE_LOOP);
	for (int32 i = 0; i < vertexCount; ++i) Vertex(vertices[i]);
	mTarget->EndPrimitive();
}

void KOVABox2DDebugRenderer::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
	if (!mTarget) return;
	mTarget->SetAlphaBlend();
	mTarget->SetPenColor(0.5f * color.r, 0.5f * color.g, 0.5f * color.b, 0.5f);
	// A fan from the first vertex fills the outline exactly only because Box2D polygons are
	// convex.
	mTarget->BeginPrimitive(KOVABox2DDrawTarget::PRIM_TRIANGLE_FAN);
	for (int32 i = 0; i < vertexCount; ++i) Vertex(vertices[i]);
	mTarget->EndPrimitive();
	// Blending ends before the outline, which is drawn last so that the fill does not tint it.
	mTarget->DisableBlend();
	mTarget->SetPenColor(color.r, color.g, color.b, 1.0f);
	mTarget->BeginPrimitive(KOVABox2DDrawTarget::PRIM_LINE_LOOP);
	for (int32 i = 0; i < vertexCount; ++i) Vertex(vertices[i]);
	mTarget->EndPrimitive();
}

void KOVABox2DDebugRenderer::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
	if (!mTarget) return;
	mTarget->SetPenColor(color.r, color.g, color.b, 1.0f);
	mTarget->BeginPrimitive(KOVABox2DDrawTarget::PRIM_LINE_LOOP);
	CirclePoints(center, radius);
	mTarget->EndPrimitive();
}

void KOVABox2DDebugRenderer::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                                             const b2Color& color) {
	if (!mTarget) return;
	mTarget->SetAlphaBlend();
	mTarget->SetPenColor(0.5f * color.r, 0.5f * color.g, 0.5f * color.b, 0.5f);
	mTarget->BeginPrimitive(KOVABox2DDrawTarget::PRIM_TRIANGLE_FAN);
	CirclePoints(center, radius);
	mTarget->EndPrimitive();
	mTarget->DisableBlend();
	mTarget->SetPenColor(color.r, color.g, color.b, 1.0f);
	mTarget->BeginPrimitive(KOVABox2DDrawTarget::PRIM_LINE_LOOP);
	CirclePoints(center, radius);
	mTarget->EndPrimitive();
	mTarget->BeginPrimitive(KOVABox2DDrawTarget::PRIM_LINES);
	Vertex(center);
	// The axis is a unit vector, so this line ends on the rim and shows the rotation.
	Vertex(center + radius * axis);
	mTarget->EndPrimitive();
}

void KOVABox2DDebugRenderer::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
	if (!mTarget) return;
	mTarget->SetPenColor(color.r, color.g, color.b, 1.0f);
	mTarget->BeginPrimitive(KOVABox2DDrawTarget::PRIM_LINES);
	Vertex(p1);
	Vertex(p2);
	mTarget->EndPrimitive();
}

void KOVABox2DDebugRenderer::DrawTransform(const b2Transform& xf) {
	if (!mTarget) return;
	const b2Vec2& p = xf.p;
	mTarget->BeginPrimitive(KOVABox2DDrawTarget::PRIM_LINES);
	mTarget->SetPenColor(1.0f, 0.0f, 0.0f, 1.0f);
	Vertex(p);
	Vertex(p + AXIS_LENGTH * xf.q.GetXAxis());
	mTarget->EndPrimitive();
	// The second axis needs its own primitive: the device target buffers positions without colours
	// until the end, so a shared one could not keep red and green apart.
	mTarget->BeginPrimitive(KOVABox2DDrawTarget::PRIM_LINES);
	mTarget->SetPenColor(0.0f, 1.0f, 0.0f, 1.0f);
	Vertex(p);
	Vertex(p + AXIS_LENGTH * xf.q.GetYAxis());
	mTarget->EndPrimitive();
}

void KOVABox2DDebugRenderer::DrawPoint(const b2Vec2& p, float size, const b2Color& color) {}
