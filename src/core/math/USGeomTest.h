// USGeomTest.h: intersection tests between rays, boxes and planes.
#pragma once
#include <core/math/USBox.h>
#include <core/math/USMetaVec3D.h>
#include <core/math/USPlane.h>

class USGeomTest {
public:
	enum { HIT = 0, MISS = 1 };
	enum { BEHIND = -1, SPANS = 0, IN_FRONT = 1 };

	/// Slab test of the ray against the box: HIT with the entry distance (0 from inside,
	/// in units of the direction's length) or MISS.
	static int RayBoxHit(const USBox& box, const USMetaVec3D<float>& origin, const USMetaVec3D<float>& dir, float& distance);
	/// One axis of the slab test: narrows [tNear, tFar] to the ray's span between min and
	/// max; false when the ray misses this slab. A direction within 0.00001 of 0 counts as
	/// parallel and passes only when origin lies within [min, max].
	static bool SlabHit(float min, float max, float origin, float dir, float& tNear, float& tFar);
	/// IN_FRONT when the box lies wholly on the normal's side of the plane, BEHIND when
	/// wholly on the other, SPANS when the plane crosses it.
	static int BoxPlaneSide(const USBox& box, const USPlane& plane);
};
