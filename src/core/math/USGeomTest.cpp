// USGeomTest.cpp: slab ray tests and box-plane classification.
#include <core/math/USDist.h>
#include <core/math/USGeomTest.h>
#include <cmath>

int USGeomTest::RayBoxHit(const USBox& box, const USMetaVec3D<float>& origin, const USMetaVec3D<float>& dir, float& distance) {
	float tNear = 0.0f;
	float tFar = 3.4028235e38f;
	if (!SlabHit(box.mMin.mX, box.mMax.mX, origin.mX, dir.mX, tNear, tFar)) return MISS;
	if (!SlabHit(box.mMin.mY, box.mMax.mY, origin.mY, dir.mY, tNear, tFar)) return MISS;
	if (!SlabHit(box.mMin.mZ, box.mMax.mZ, origin.mZ, dir.mZ, tNear, tFar)) return MISS;
	distance = tNear < tFar ? tNear : tFar;
	return HIT;
}

bool USGeomTest::SlabHit(float min, float max, float origin, float dir, float& tNear, float& tFar) {
	if (std::fabs(dir) < 0.00001f) {
		// Parallel to the slab: the ray stays at its origin's coordinate on this axis, so it
		// passes only from within the slab. (Testing one side per direction sign would let
		// a pick ray straight down z hit boxes beside the point.)
		return origin >= min && origin <= max;
	}
	float t1 = (min - origin) / dir;
	float t2 = (max - origin) / dir;
	float lo = t1 < t2 ? t1 : t2;
	float hi = t1 < t2 ? t2 : t1;
	if (hi < tNear || lo > tFar) return false;
	if (lo > tNear) tNear = lo;
	if (hi < tFar) tFar = hi;
	return !(tFar < tNear);
}

int USGeomTest::BoxPlaneSide(const USBox& box, const USPlane& plane) {
	USMetaVec3D<float> c = box.GetCenter();
	float hx = (box.mMax.mX - box.mMin.mX) * 0.5f;
	float hy = (box.mMax.mY - box.mMin.mY) * 0.5f;
	float hz = (box.mMax.mZ - box.mMin.mZ) * 0.5f;
	float r = std::fabs(hx * plane.mNorm.mX) + std::fabs(hy * plane.mNorm.mY) + std::fabs(hz * plane.mNorm.mZ);
	float d = USDist::VecToPlane(c, plane);
	if (d > r) return IN_FRONT;
	if (d < -r) return BEHIND;
	return SPANS;
}
