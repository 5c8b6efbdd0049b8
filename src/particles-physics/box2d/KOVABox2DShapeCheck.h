// KOVABox2DShapeCheck.h: the preconditions the physics library asserts on, tested before a
// shape, a mass or a joint value is handed to it. The library aborts the process on a failed
// assertion, so the bindings refuse such input instead of calling in.
#pragma once
#include <box2d/box2d.h>
#include <initializer_list>

class KOVABox2DShapeCheck {
public:
	/// True when every value is a finite number.
	static bool Finite(std::initializer_list<float> values);
	static bool Finite(const b2Vec2& v) { return Finite({v.x, v.y}); }

	/// Whether the library's polygon builder accepts these 3 to 8 points: it welds points
	/// closer than half the linear slop, wraps the rest in a convex hull and needs a hull of
	/// at least 3 points with a positive area. hullCount receives the number of hull
	/// points found (0 for unusable input), which the refusal message reports.
	static bool IsValidPolygon(const b2Vec2* points, int count, int& hullCount);
	/// Whether a chain (open) or loop (closed) over these vertices is accepted: enough
	/// vertices (2 for a chain, 3 for a loop), all finite, no two consecutive ones (nor,
	/// for a loop, the last and the first) within the linear slop.
	static bool IsValidChain(const b2Vec2* points, int count, bool loop);
	/// Whether an edge between the two points has a usable length.
	static bool IsValidEdge(const b2Vec2& a, const b2Vec2& b);

	/// Whether a shape with density may join a dynamic body without ever tripping the
	/// library's check that the body's inertia about its centre of mass stays positive
	/// when the body's mass is recomputed. Float rounding in that recomputation grows with
	/// the distance of the shape from the body origin; a shape whose own inertia is far
	/// below that rounding (a tiny circle far from the origin) is refused.
	static bool IsMassSafe(const b2Shape& shape);

	/// Whether b2Body::SetMassData accepts the mass data on a body that rotates: the
	/// inertia about the centre of mass (given inertia about the origin minus mass times
	/// the squared centre distance, mass 0 or less counting as 1) must stay positive.
	static bool IsValidMassData(const b2MassData& data, bool fixedRotation);
};
