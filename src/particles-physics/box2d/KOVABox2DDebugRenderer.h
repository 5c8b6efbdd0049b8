// KOVABox2DDebugRenderer.h: the debug drawer a Box2D world registers with its physics world.
// The physics library calls it for every shape, joint, box and centre of mass its flags
// select; it turns each call into lines and fans on a draw target, converting meters back
// to script units with its scale. Made and owned by its world.
#pragma once
#include <box2d/box2d.h>

class KOVABox2DDrawTarget;

class KOVABox2DDebugRenderer : public b2Draw {
	/// Script units per meter: 1 ÷ the world's units-to-meters, set before each draw.
	float mScale = 1.0f;
	/// Where the primitives go; set only while a world draws.
	KOVABox2DDrawTarget* mTarget = nullptr;

	/// One vertex, scaled to script units.
	void Vertex(const b2Vec2& p);
	/// The 16 points of a circle outline, starting at angle 0.
	void CirclePoints(const b2Vec2& center, float radius);

public:
	/// Points on a debug circle.
	static constexpr int CIRCLE_SEGMENTS = 16;
	/// Length of the axes DrawTransform draws, in meters before scaling.
	static constexpr float AXIS_LENGTH = 0.4f;

	KOVABox2DDebugRenderer();
	~KOVABox2DDebugRenderer() override;

	void SetScale(float scale) { mScale = scale; }
	float GetScale() const { return mScale; }
	void SetTarget(KOVABox2DDrawTarget* target) { mTarget = target; }
	KOVABox2DDrawTarget* GetTarget() const { return mTarget; }

	void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
	void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
	void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
	void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
	void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
	void DrawTransform(const b2Transform& xf) override;
	/// The engine's debug view has no point markers (the library draws some at joint
	/// anchors and edge ends): nothing is drawn.
	void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;
};
