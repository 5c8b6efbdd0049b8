// CameraTest.cpp: the camera's focal length, view, billboard and projection matrices, and
// the view volume a camera's view and projection give.
#include "SceneRig.h"
#include <core/math/USViewVolume.h>
#include <scene/camera/KOVACamera.h>
#include <cmath>

namespace {

using Mtx = USMetaMatrix4x4<float>;
using Vec = USMetaVec3D<float>;

KOVACamera* MakeCamera(SceneRig& rig) {
	KOVACamera* camera = new KOVACamera();
	camera->AddRef();
	rig.mHeld.push_back(camera);
	return camera;
}

USMetaRect<float> Rect(float x0, float y0, float x1, float y1) {
	USMetaRect<float> r;
	r.Init(x0, y0, x1, y1);
	return r;
}

// A point through the matrix, divided by w.
Vec Project(const Mtx& m, float x, float y, float z) {
	Vec p(x, y, z);
	m.Project(p);
	return p;
}

} // namespace

TEST(CameraTest, FocalLengthAndDefaults) {
	SceneRig rig;
	KOVACamera* camera = MakeCamera(rig);
	EXPECT_EQ(camera->GetFieldOfView(), 60.0f);
	EXPECT_EQ(camera->GetNearPlane(), 1.0f);
	EXPECT_EQ(camera->GetFarPlane(), 10000.0f);
	EXPECT_FALSE(camera->IsOrtho());
	EXPECT_NEAR(camera->GetFocalLength(320.0f), 277.1281f, 1e-3);  // 160 x cot 30
	camera->SetFieldOfView(90.0f);
	EXPECT_NEAR(camera->GetFocalLength(100.0f), 50.0f, 1e-4);
	camera->SetFieldOfView(0.0f);
	EXPECT_EQ(camera->GetFocalLength(100.0f), 0.0f) << "no opening: no finite distance";
}

TEST(CameraTest, ProjectionMatrices) {
	SceneRig rig;
	KOVACamera* camera = MakeCamera(rig);
	USMetaRect<float> viewport = Rect(0, 0, 320, 480);
	USMetaVec2D<float> none(0, 0), unit(1, 1);

	// Perspective: looking down -z, near maps to depth -1 and far to +1; the aspect
	// (width / height) scales y.
	Mtx proj = camera->GetProjMatrix(viewport, 0.0f, none, unit);
	float cot = 1.0f / std::tan(30.0f * 0.017453292f);
	EXPECT_NEAR(proj.m[Mtx::C0_R0], cot, 1e-5);
	EXPECT_NEAR(proj.m[Mtx::C1_R1], cot * (320.0f / 480.0f), 1e-5);
	EXPECT_EQ(proj.m[Mtx::C2_R3], -1.0f);
	EXPECT_EQ(proj.m[Mtx::C3_R3], 0.0f);
	EXPECT_NEAR(Project(proj, 0, 0, -1).mZ, -1.0f, 1e-5);
	EXPECT_NEAR(Project(proj, 0, 0, -10000).mZ, 1.0f, 1e-4);
	EXPECT_NEAR(Project(proj, 1, 0, -1).mX, cot, 1e-5);
	EXPECT_NEAR(Project(proj, 1, 0, -2).mX, cot / 2, 1e-5);

	// Orthographic: 2 / size times the pixels-per-unit scale; depth from near to far.
	camera->SetOrtho(true);
	camera->SetNearPlane(-1.0f);
	camera->SetFarPlane(1.0f);
	proj = camera->GetProjMatrix(viewport, 0.0f, none, USMetaVec2D<float>(2, 4));
	EXPECT_FLOAT_EQ(proj.m[Mtx::C0_R0], 2.0f / 320.0f * 2.0f);
	EXPECT_FLOAT_EQ(proj.m[Mtx::C1_R1], 2.0f / 480.0f * 4.0f);
	EXPECT_FLOAT_EQ(proj.m[Mtx::C2_R2], -1.0f);
	EXPECT_FLOAT_EQ(proj.m[Mtx::C3_R2], 0.0f);
	EXPECT_FLOAT_EQ(proj.m[Mtx::C3_R3], 1.0f);

	// Rotation first (by -rotation), offset last.
	proj = camera->GetProjMatrix(viewport, 90.0f, USMetaVec2D<float>(0.5f, -0.25f), unit);
	Vec p = Project(proj, 160, 0, 0);  // turned to (0, -160), scaled to (0, -2/3), moved
	EXPECT_NEAR(p.mX, 0.5f, 1e-5);
	EXPECT_NEAR(p.mY, -2.0f / 3.0f - 0.25f, 1e-5);

	// An empty viewport or coinciding planes give zeros, never infinities.
	camera->SetFarPlane(-1.0f);
	proj = camera->GetProjMatrix(Rect(5, 5, 5, 5), 0.0f, none, unit);
	for (float e : proj.m) EXPECT_TRUE(std::isfinite(e));
	camera->SetOrtho(false);
	proj = camera->GetProjMatrix(Rect(5, 5, 5, 5), 0.0f, none, unit);
	for (float e : proj.m) EXPECT_TRUE(std::isfinite(e));
}

TEST(CameraTest, ViewAndBillboardMatricesFollowTheTransform) {
	SceneRig rig;
	KOVACamera* camera = MakeCamera(rig);
	camera->SetLoc(10, 20, 30);
	camera->SetRot(0, 0, 90);
	rig.Update();
	Mtx view = camera->GetViewMatrix();
	Vec p = Project(view, 10, 21, 30);  // one unit along the camera's x axis
	EXPECT_NEAR(p.mX, 1.0f, 1e-5);
	EXPECT_NEAR(p.mY, 0.0f, 1e-5);
	EXPECT_NEAR(p.mZ, 0.0f, 1e-5);
	Mtx billboard = camera->GetBillboardMatrix();
	EXPECT_EQ(billboard.m[Mtx::C3_R0], 0.0f);
	EXPECT_EQ(billboard.m[Mtx::C3_R1], 0.0f);
	EXPECT_EQ(billboard.m[Mtx::C3_R2], 0.0f);
	p = Project(billboard, 1, 0, 0);
	EXPECT_NEAR(p.mX, 0.0f, 1e-5);
	EXPECT_NEAR(p.mY, 1.0f, 1e-5);
}

TEST(CameraTest, ViewVolumeOfACamera) {
	SceneRig rig;
	KOVACamera* camera = MakeCamera(rig);
	camera->SetLoc(0, 0, 500);
	rig.Update();
	USMetaRect<float> viewport = Rect(0, 0, 320, 480);
	USMetaVec2D<float> none(0, 0), unit(1, 1);

	struct Case {
		bool mOrtho;
		bool mUsePlanes;
	};
	for (const Case& c : {Case{false, true}, Case{true, false}}) {
		SCOPED_TRACE(c.mOrtho ? "orthographic" : "perspective");
		camera->SetOrtho(c.mOrtho);
		Mtx viewProj;
		viewProj.Multiply(camera->GetViewMatrix(), camera->GetProjMatrix(viewport, 0.0f, none, unit));
		Mtx inverse;
		ASSERT_TRUE(inverse.Inverse(viewProj));
		USViewVolume volume;
		volume.Init(inverse);
		EXPECT_EQ(volume.mUsePlanes, c.mUsePlanes);

		USBox origin;
		origin.Init(-1, 1, 1, -1, -1, 1);
		EXPECT_FALSE(volume.Cull(origin)) << "the camera looks at the origin";
		USBox behind = origin;
		behind.Offset(Vec(0, 0, 1000));
		EXPECT_TRUE(volume.Cull(behind));
	}
}
