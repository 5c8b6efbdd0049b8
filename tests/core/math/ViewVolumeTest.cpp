// ViewVolumeTest.cpp: the view volume built from inverse view-projection matrices, its
// culling, its plane intersection and its helpers.
#include <core/math/USDist.h>
#include <core/math/USTrig.h>
#include <core/math/USViewVolume.h>
#include <gtest/gtest.h>
#include "MathTestShapes.h"
#include <cmath>

namespace {

using Vec2 = USMetaVec2D<float>;
using Vec3 = USMetaVec3D<float>;
using Mtx = USMetaMatrix4x4<float>;
using Affine = USMetaAffine3D<float>;

Mtx Zero() {
	Mtx m;
	for (float& e : m.m) e = 0.0f;
	return m;
}

// An orthographic projection as a camera builds it for a square viewport of the given size
// (row-vector order, element (i, j) at 4i + j).
Mtx Ortho(float size, float n, float f) {
	Mtx p = Zero();
	p.m[0] = 2.0f / size;
	p.m[5] = 2.0f / size;
	p.m[10] = -2.0f / (f - n);
	p.m[14] = -(n + f) / (f - n);
	p.m[15] = 1.0f;
	return p;
}

// A camera at (0, 0, z) looking down -z: the view matrix is the inverse of its transform.
USViewVolume VolumeFor(const Mtx& proj, float cameraZ) {
	Affine camera;
	camera.ScRoTr(1, 1, 1, 0, 0, 0, 0, 0, cameraZ);
	Affine view;
	view.Inverse(camera);
	Mtx viewMtx, viewProj, inv;
	viewMtx.Init(view);
	viewProj.Multiply(viewMtx, proj);
	inv.Inverse(viewProj);
	USViewVolume vv;
	vv.Init(inv);
	return vv;
}

// Every plane has the volume's corners on or behind it.
void ExpectPlanesFaceOut(const USViewVolume& vv) {
	for (int p = 0; p < USViewVolume::TOTAL_PLANES; ++p) {
		for (int c = 0; c < USViewVolume::TOTAL_POINTS; ++c) {
			float d = vv.mPlanes[p].mNorm.Dot(vv.mPoints[c]) + vv.mPlanes[p].mDist;
			EXPECT_LE(d, 1e-3f * (1.0f + vv.mBounds.GetMaxExtent())) << "plane " << p << " corner " << c;
		}
	}
}

}  // namespace

TEST(USViewVolumeTest, IdentityGivesTheClipCube) {
	Mtx id;
	id.Ident();
	USViewVolume vv;
	vv.Init(id);

	const float corners[8][3] = {
		{ -1, 1, -1 }, { 1, 1, -1 }, { 1, -1, -1 }, { -1, -1, -1 },
		{ -1, 1, 1 }, { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 },
	};
	for (int i = 0; i < 8; ++i) {
		EXPECT_EQ(vv.mPoints[i].mX, corners[i][0]);
		EXPECT_EQ(vv.mPoints[i].mY, corners[i][1]);
		EXPECT_EQ(vv.mPoints[i].mZ, corners[i][2]);
	}
	EXPECT_EQ(vv.mBounds.mMin.mX, -1); EXPECT_EQ(vv.mBounds.mMax.mZ, 1);

	// Each side plane at distance 1 from the centre, normal pointing out of the cube.
	const float normals[6][3] = {
		{ -1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, -1 }, { 0, 0, 1 },
	};
	for (int p = 0; p < 6; ++p) {
		EXPECT_NEAR(vv.mPlanes[p].mNorm.mX, normals[p][0], 1e-6f) << p;
		EXPECT_NEAR(vv.mPlanes[p].mNorm.mY, normals[p][1], 1e-6f) << p;
		EXPECT_NEAR(vv.mPlanes[p].mNorm.mZ, normals[p][2], 1e-6f) << p;
		EXPECT_NEAR(vv.mPlanes[p].mDist, -1.0f, 1e-6f) << p;
	}
	EXPECT_FALSE(vv.mUsePlanes);  // a box fills itself

	EXPECT_FALSE(vv.Cull(MakeBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f)));
	EXPECT_FALSE(vv.Cull(MakeBox(1, 1, 1, 2, 2, 2)));        // touching a corner
	EXPECT_TRUE(vv.Cull(MakeBox(1.5f, 0, 0, 2, 1, 1)));
	EXPECT_TRUE(vv.Cull(MakeBox(0, 0, -3, 0.5f, 0.5f, -2)));
}

TEST(USViewVolumeTest, OrthographicUsesBoxPerspectiveUsesPlanes) {
	USViewVolume ortho = VolumeFor(Ortho(320, 1, 10000), 500);
	EXPECT_FALSE(ortho.mUsePlanes);
	EXPECT_NEAR(ortho.mBounds.mMin.mX, -160, 1e-2f);
	EXPECT_NEAR(ortho.mBounds.mMax.mY, 160, 1e-2f);
	EXPECT_NEAR(ortho.mBounds.mMax.mZ, 499, 0.1f);
	EXPECT_NEAR(ortho.mBounds.mMin.mZ, -9500, 1.0f);
	ExpectPlanesFaceOut(ortho);

	USViewVolume persp = VolumeFor(Perspective(60, 1, 10000), 0);
	EXPECT_TRUE(persp.mUsePlanes);
	ExpectPlanesFaceOut(persp);
}

TEST(USViewVolumeTest, BoxBesideFrustumCulledOnlyByPlanes) {
	// Field of view 90, near 1, far 100: the frustum at depth 2 spans x -2..2 while its
	// bounding box spans x -100..100 at every depth.
	USViewVolume vv = VolumeFor(Perspective(90, 1, 100), 0);
	ASSERT_TRUE(vv.mUsePlanes);
	USBox beside = MakeBox(80, -1, -2.5f, 90, 1, -1.5f);
	USBox ahead = MakeBox(-1, -1, -50, 1, 1, -40);
	USBox behind = MakeBox(-1, -1, 5, 1, 1, 6);
	EXPECT_TRUE(vv.Cull(beside));
	EXPECT_FALSE(vv.Cull(ahead));
	EXPECT_TRUE(vv.Cull(behind));

	vv.mUsePlanes = false;
	EXPECT_FALSE(vv.Cull(beside));
	EXPECT_FALSE(vv.Cull(ahead));
}

// The inner side of the planes used to be taken from the inverse matrix's raw translation
// row. For a perspective projection that point is homogeneous: with a near plane beyond 1,
// or a camera placed away from the origin, it fell in front of the near plane, the near
// plane was turned inwards and everything in view was culled.
TEST(USViewVolumeTest, PerspectivePlanesFaceOutForAnyNearPlaneOrCameraPlace) {
	struct Case { float nearPlane, farPlane, cameraZ; } cases[] = {
		{ 1, 10000, 0 }, { 2, 100, 0 }, { 10, 1000, 0 }, { 1, 10000, -1000 }, { 1, 100, 300 },
	};
	for (const Case& c : cases) {
		USViewVolume vv = VolumeFor(Perspective(60, c.nearPlane, c.farPlane), c.cameraZ);
		SCOPED_TRACE(c.nearPlane);
		SCOPED_TRACE(c.cameraZ);
		ASSERT_TRUE(vv.mUsePlanes);
		ExpectPlanesFaceOut(vv);
		float mid = c.cameraZ - (c.nearPlane + c.farPlane) / 4.0f;
		EXPECT_FALSE(vv.Cull(MakeBox(-0.5f, -0.5f, mid - 0.5f, 0.5f, 0.5f, mid + 0.5f)));
		// Beside the frustum at the same depth, yet inside its bounding box.
		float x = 0.4f * c.farPlane * std::tan(USTrig::PI / 6.0f);
		EXPECT_TRUE(vv.Cull(MakeBox(x, -0.5f, mid - 0.5f, x + 1.0f, 0.5f, mid + 0.5f)));
	}
}

TEST(USViewVolumeTest, PlaneSectRect) {
	// An orthographic camera above the plane z = 0 looking down sees a 320 x 320 square.
	USViewVolume vv = VolumeFor(Ortho(320, 1, 10000), 500);
	Affine id;
	id.Ident();
	USMetaRect<float> r;
	ASSERT_TRUE(vv.PlaneSectRect(id, r));
	EXPECT_NEAR(r.mXMin, -160, 1e-2f);
	EXPECT_NEAR(r.mXMax, 160, 1e-2f);
	EXPECT_NEAR(r.mYMin, -160, 1e-2f);
	EXPECT_NEAR(r.mYMax, 160, 1e-2f);

	// Through a prop's world-to-local matrix (the prop at x = 10, scaled by 2).
	Affine local;
	local.ScRoTr(0.5f, 0.5f, 0.5f, 0, 0, 0, -5, 0, 0);
	ASSERT_TRUE(vv.PlaneSectRect(local, r));
	EXPECT_NEAR(r.mXMin, -85, 1e-2f);
	EXPECT_NEAR(r.mXMax, 75, 1e-2f);

	// A volume wholly at z > 0 never reaches the plane.
	USViewVolume high = VolumeFor(Ortho(320, 1, 10000), 20000);
	EXPECT_FALSE(high.PlaneSectRect(id, r));
}

TEST(USViewVolumeTest, SectEdgeWithXYPlane) {
	struct Case { Vec3 p, q; bool hit; float x, y; } cases[] = {
		{ { 0, 0, 1 }, { 2, 4, -1 }, true, 1, 2 },
		{ { 0, 0, 1 }, { 2, 4, 1 }, false, 0, 0 },   // parallel
		{ { 3, 3, 0 }, { 2, 4, 1 }, false, 0, 0 },   // t = 0: the start does not count
		{ { 0, 0, 2 }, { 6, 0, 0 }, true, 6, 0 },    // t = 1: the end does
		{ { 0, 0, 2 }, { 6, 0, 1 }, false, 0, 0 },   // t beyond 1
		{ { 0, 0, -1 }, { 6, 0, -3 }, false, 0, 0 }, // t below 0
	};
	for (const Case& c : cases) {
		Vec2 out(99, 99);
		ASSERT_EQ(USViewVolume::SectEdgeWithXYPlane(c.p, c.q, out), c.hit);
		if (!c.hit) continue;
		EXPECT_FLOAT_EQ(out.mX, c.x);
		EXPECT_FLOAT_EQ(out.mY, c.y);
	}
}

TEST(USViewVolumeTest, QuadArea) {
	struct Case { Vec3 p, q, r, s; double area; } cases[] = {
		{ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, 1.0 },
		{ { 0, 0, 5 }, { 0, 2, 5 }, { 0, 2, 8 }, { 0, 0, 8 }, 6.0 },
		{ { 0, 0, 0 }, { 4, 0, 0 }, { 3, 2, 0 }, { 1, 2, 0 }, 6.0 },   // trapezoid
		{ { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, 0.0 },   // collapsed
	};
	for (const Case& c : cases) EXPECT_NEAR(USViewVolume::QuadArea(c.p, c.q, c.r, c.s), c.area, 1e-6);
}
