// USPlane.h: a plane of the points p with normal . p + distance = 0 (floats).
#pragma once
#include <core/math/USMetaVec3D.h>

class USPlane {
public:
	USMetaVec3D<float> mNorm;
	float mDist;

	USPlane() = default;  // leaves the plane unset

	/// The plane through a, b and c: normal = normalised (b - a) x (c - a), so the normal
	/// faces the side from which a, b, c run anticlockwise. Collinear points give NaNs.
	void InitFromPoints(const USMetaVec3D<float>& a, const USMetaVec3D<float>& b, const USMetaVec3D<float>& c) {
		USMetaVec3D<float> ab = b;
		ab.Sub(a);
		USMetaVec3D<float> ac = c;
		ac.Sub(a);
		mNorm = ab.Cross(ac);
		mNorm.Norm();
		mDist = -mNorm.Dot(a);
	}

	/// Turns the plane round: same points, opposite normal.
	void Flip() {
		mNorm.Scale(-1.0f);
		mDist = -mDist;
	}
};
