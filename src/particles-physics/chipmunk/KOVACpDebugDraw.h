// KOVACpDebugDraw.h: turns a Chipmunk space into debug-view primitives on a canvas: every
// shape in a colour of its own (grey while asleep), the joints, body positions and the
// current contact points.
#pragma once
#include <particles-physics/chipmunk/KOVACpDebugCanvas.h>
#include <cstdint>

struct cpShape;
struct cpSpace;

class KOVACpDebugDraw {
public:
	/// What to draw; the defaults are what a space's debug view always uses.
	struct Options {
		bool mDrawHash = false;            ///< not drawn (kept for completeness)
		bool mDrawBoundingBoxes = false;   ///< each shape's box as a line loop
		bool mDrawShapes = true;
		float mCollisionPointSize = 4.0f;  ///< 0: contact points are not drawn
		float mBodyPointSize = 0.0f;       ///< 0: body positions are not drawn
		float mLineThickness = 1.5f;       ///< pen width of the shape outlines
	};

	/// Vertex tables, three floats per vertex.
	static constexpr uint32_t CIRCLE_VERTS = 26;
	static constexpr uint32_t PILL_VERTS = 26;
	static constexpr uint32_t SPRING_VERTS = 15;
	static const float* UnitCircle();
	static const float* UnitPill();
	static const float* SpringZigzag();

	/// RGBA8 (red low): opaque black, and the colours the view gives shapes.
	static constexpr uint32_t BLACK = 0xff000000u;
	static uint32_t PackColor(float r, float g, float b, float a);
	/// Robert Jenkins' 32-bit integer hash.
	static uint32_t HashAddress(uint32_t value);
	/// Grey 0.25 asleep, grey 0.9 idle beyond the sleep threshold, else a colour made from
	/// the shape's address.
	static uint32_t ShapeColor(cpShape* shape, cpSpace* space);

	static void Draw(cpSpace* space, const Options& options, KOVACpDebugCanvas& canvas);
};
