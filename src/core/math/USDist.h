// USDist.h: distances with values within a millionth snapped to 0, so that points lying on
// a plane (or on each other) test as exactly there.
#pragma once
#include <core/math/USMetaVec3D.h>
#include <core/math/USPlane.h>

class USDist {
public:
	static constexpr float EPSILON = 0.000001f;

	static float Snap(float d) { return (d > -EPSILON && d < EPSILON) ? 0.0f : d; }

	/// Signed distance of the point from the plane (positive on the normal's side).
	static float VecToPlane(const USMetaVec3D<float>& p, const USPlane& plane) {
		return Snap(plane.mNorm.Dot(p) + plane.mDist);
	}

	/// Distance between two points.
	static float VecToVec(const USMetaVec3D<float>& a, const USMetaVec3D<float>& b) {
		USMetaVec3D<float> d = a;
		d.Sub(b);
		return Snap(d.Length());
	}
};
