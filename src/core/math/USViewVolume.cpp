// USViewVolume.cpp: building the view volume and testing boxes and planes against it.
#include <core/math/USDist.h>
#include <core/math/USGeomTest.h>
#include <core/math/USViewVolume.h>
#include <cmath>

namespace {

// Corners of each plane, in winding order, and of each face for the volume check.
const int kPlaneCorners[USViewVolume::TOTAL_PLANES][3] = {
	{ 0, 4, 7 },  // left
	{ 2, 6, 5 },  // right
	{ 1, 5, 4 },  // top
	{ 3, 7, 6 },  // bottom
	{ 1, 0, 3 },  // near
	{ 4, 5, 6 },  // far
};
const int kFaceCorners[USViewVolume::TOTAL_PLANES][4] = {
	{ 0, 4, 7, 3 },  // left
	{ 1, 5, 6, 2 },  // right
	{ 0, 4, 5, 1 },  // top
	{ 3, 7, 6, 2 },  // bottom
	{ 0, 1, 2, 3 },  // near
	{ 4, 5, 6, 7 },  // far
};
const int kEdges[12][2] = {
	{ 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 },
	{ 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 },
	{ 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 4 },
};
const int kCullOrder[USViewVolume::TOTAL_PLANES] = {
	USViewVolume::NEAR_PLANE, USViewVolume::FAR_PLANE,
	USViewVolume::LEFT_PLANE, USViewVolume::RIGHT_PLANE,
	USViewVolume::TOP_PLANE, USViewVolume::BOTTOM_PLANE,
};

// A perspective frustum fills noticeably less of its bounding box than this; an
// orthographic box fills all of it and is culled by the box alone.
const double kPlaneTestFill = 0.95;

double Distance(const USMetaVec3D<float>& a, const USMetaVec3D<float>& b) {
	double dx = (double)a.mX - b.mX, dy = (double)a.mY - b.mY, dz = (double)a.mZ - b.mZ;
	double d = std::sqrt(dx * dx + dy * dy + dz * dz);
	return std::fabs(d) < 1e-6 ? 0.0 : d;
}

}  // namespace

void USViewVolume::Init(const USMetaMatrix4x4<float>& invViewProj) {
	mPoints[0].Init(-1.0f, 1.0f, -1.0f);
	mPoints[1].Init(1.0f, 1.0f, -1.0f);
	mPoints[2].Init(1.0f, -1.0f, -1.0f);
	mPoints[3].Init(-1.0f, -1.0f, -1.0f);
	mPoints[4].Init(-1.0f, 1.0f, 1.0f);
	mPoints[5].Init(1.0f, 1.0f, 1.0f);
	mPoints[6].Init(1.0f, -1.0f, 1.0f);
	mPoints[7].Init(-1.0f, -1.0f, 1.0f);

	for (int i = 0; i < TOTAL_POINTS; ++i) invViewProj.Project(mPoints[i]);

	mBounds.Init(mPoints[0]);
	for (int i = 1; i < TOTAL_POINTS; ++i) mBounds.GrowToPoint(mPoints[i]);

	// The clip cube's centre carried into the world lies inside the volume; every plane is
	// turned so that it is on the inner side. (The matrix's raw translation row is not a
	// usable reference: for a perspective projection it is a homogeneous point whose w is
	// not 1, and read without the division it can land in front of the near plane, which
	// would turn that plane inwards and cull everything in view.)
	USMetaVec3D<float> inside(0.0f, 0.0f, 0.0f);
	invViewProj.Project(inside);

	for (int i = 0; i < TOTAL_PLANES; ++i) {
		const int* c = kPlaneCorners[i];
		mPlanes[i].InitFromPoints(mPoints[c[0]], mPoints[c[1]], mPoints[c[2]]);
		if (USDist::VecToPlane(inside, mPlanes[i]) > 0.0f) mPlanes[i].Flip();
	}

	// Volume by the divergence theorem: the sum of face area times the face plane's offset
	// from the origin, over three.
	double volume = 0.0;
	for (int i = 0; i < TOTAL_PLANES; ++i) {
		const int* f = kFaceCorners[i];
		double area = QuadArea(mPoints[f[0]], mPoints[f[1]], mPoints[f[2]], mPoints[f[3]]);
		const USMetaVec3D<float>& n = mPlanes[i].mNorm;
		const USMetaVec3D<float>& p = mPoints[f[0]];
		volume += area * ((double)n.mX * p.mX + (double)n.mY * p.mY + (double)n.mZ * p.mZ);
	}
	volume /= 3.0;
	mUsePlanes = volume / (double)mBounds.GetVolume() < kPlaneTestFill;
}

bool USViewVolume::Cull(const USBox& box) const {
	if (!box.Overlaps(mBounds)) return true;
	if (mUsePlanes) {
		for (int i : kCullOrder) {
			if (USGeomTest::BoxPlaneSide(box, mPlanes[i]) == USGeomTest::IN_FRONT) return true;
		}
	}
	return false;
}

bool USViewVolume::PlaneSectRect(const USMetaAffine3D<float>& mtx, USMetaRect<float>& rect) const {
	USMetaVec3D<float> points[TOTAL_POINTS];
	for (int i = 0; i < TOTAL_POINTS; ++i) {
		points[i] = mPoints[i];
		mtx.Transform(points[i]);
	}
	bool found = false;
	for (const auto& e : kEdges) {
		USMetaVec2D<float> hit;
		if (!SectEdgeWithXYPlane(points[e[0]], points[e[1]], hit)) continue;
		if (found) {
			rect.Grow(hit);
		} else {
			rect.Init(hit);
			found = true;
		}
	}
	return found;
}

double USViewVolume::QuadArea(const USMetaVec3D<float>& p, const USMetaVec3D<float>& q,
                              const USMetaVec3D<float>& r, const USMetaVec3D<float>& s) {
	double a = Distance(q, p);
	double b = Distance(r, q);
	double c = Distance(s, r);
	double d = Distance(p, s);
	double e = Distance(r, p);
	double f = Distance(s, q);
	double t = (a + b + c + d) / 2.0;
	double acbd = a * c + b * d;
	double ef = e * f;
	return std::sqrt((t - a) * (t - b) * (t - c) * (t - d) - 0.25 * (acbd + ef) * (acbd - ef));
}

bool USViewVolume::SectEdgeWithXYPlane(const USMetaVec3D<float>& p, const USMetaVec3D<float>& q,
                                       USMetaVec2D<float>& result) {
	float dz = q.mZ - p.mZ;
	if (dz == 0.0f) return false;
	float t = -p.mZ / dz;
	if (!(t > 0.0f && t <= 1.0f)) return false;
	result.Init(p.mX + t * (q.mX - p.mX), p.mY + t * (q.mY - p.mY));
	return true;
}
