// CameraFitterTest.cpp: camera anchors and the camera fitter, stepped through the simulation:
// the anchor fit, the bounds, the damper, the minimum size and the fitting-mode switches.
#include "SceneRig.h"
#include <scene/camera/KOVACameraAnchor2D.h>
#include <scene/camera/KOVACameraFitter2D.h>

namespace {

// A 320 x 480 viewport whose world rect is 320 x 480 (one unit per pixel), a camera, an
// anchor and a started fitter over them, all in Lua globals.
struct FitterRig : SceneRig {
	KOVACameraFitter2D* mFitter = nullptr;
	KOVATransform* mCamera = nullptr;

	explicit FitterRig(float damper) {
		Exec(R"(
			viewport = KOVAViewport.new()
			viewport:setSize(320, 480)
			viewport:setScale(320, 480)
			camera = KOVATransform.new()
			anchor = KOVACameraAnchor2D.new()
			fitter = KOVACameraFitter2D.new()
			fitter:setViewport(viewport)
			fitter:setCamera(camera)
			fitter:insertAnchor(anchor)
		)");
		Exec("fitter:setDamper(" + std::to_string(damper) + ")");
		mFitter = Global<KOVACameraFitter2D>("fitter");
		mCamera = Global<KOVATransform>("camera");
	}
	std::vector<double> CameraLocScale() {
		return {mCamera->GetLoc().mX, mCamera->GetLoc().mY, mCamera->GetScl().mX, mCamera->GetScl().mY};
	}
	std::vector<double> Target() {
		return {mFitter->GetTargetLoc().mX, mFitter->GetTargetLoc().mY, mFitter->GetTargetScale()};
	}
};

} // namespace

TEST(CameraFitterTest, AnchorFitKeepsTheViewportAspect) {
	FitterRig rig(0.0f);
	rig.Exec("anchor:setRect(-320, -100, 320, 100) fitter:start()");
	rig.Frame();
	// 640 wide at 320 : 480 is 960 tall: twice the unit view, centred on the anchor.
	ExpectNear(rig.Target(), {0, 0, 2});
	{
		SCOPED_TRACE("damper 0 snaps in one update");
		ExpectNear(rig.CameraLocScale(), {0, 0, 2, 2});
	}
	EXPECT_EQ(rig.mCamera->GetScl().mZ, 1.0f);
	EXPECT_EQ(rig.mFitter->GetFitDistance(), 0.0f);
}

TEST(CameraFitterTest, DamperKeepsItsShareOfTheDistance) {
	struct Case {
		float damper;
		std::vector<double> xAfterEachStep;
	};
	const Case cases[] = {
		{0.5f, {50, 75, 87.5}},     // halves the remaining distance every update
		{0.0f, {100, 100, 100}},
		{1.0f, {0, 0, 0}},          // never moves
		{2.0f, {0, 0, 0}},          // clamped to 1
		{-1.0f, {100, 100, 100}},   // clamped to 0
	};
	for (const Case& c : cases) {
		FitterRig rig(c.damper);
		// A viewport-sized anchor following a parent at x 100: fit scale 1, location (100, 0).
		rig.Exec(R"(
			parent = KOVATransform.new()
			parent:setLoc(100, 0)
			anchor:setParent(parent)
			anchor:setRect(-160, -240, 160, 240)
			fitter:start()
		)");
		for (double x : c.xAfterEachStep) {
			rig.Frame();
			EXPECT_NEAR(rig.mCamera->GetLoc().mX, x, 1e-3) << "damper " << c.damper;
			EXPECT_NEAR(rig.mCamera->GetScl().mX, 1.0, 1e-5);
		}
		ExpectNear(rig.Target(), {100, 0, 1});
		EXPECT_NEAR(rig.mFitter->GetFitDistance(), 100.0 - c.xAfterEachStep.back(), 1e-3);
	}
}

TEST(CameraFitterTest, AnchorFollowsItsParentInTheSameStep) {
	FitterRig rig(0.0f);
	rig.Exec(R"(
		parent = KOVATransform.new()
		anchor:setParent(parent)
		anchor:setRect(-160, -240, 160, 240)
		fitter:start()
	)");
	rig.Frame();
	ExpectNear(rig.CameraLocScale(), {0, 0, 1, 1});
	// Moved before a step: the anchor runs ahead of the fitter, so the camera is there at once.
	rig.Exec("parent:setLoc(30, -20)");
	rig.Frame();
	ExpectNear(rig.CameraLocScale(), {30, -20, 1, 1});
	EXPECT_NEAR(SceneRig::Global<KOVACameraAnchor2D>("anchor")->GetLoc().mX, 30.0, 1e-5);
}

TEST(CameraFitterTest, AnchorsRectUnionAndMinimum) {
	FitterRig rig(0.0f);
	KOVACameraAnchor2D* anchor = SceneRig::Global<KOVACameraAnchor2D>("anchor");
	anchor->SetRect(0, 0, 10, 10);
	rig.mFitter->SetMin(100.0f);
	USMetaRect<float> r = rig.mFitter->GetAnchorsRect();
	ExpectNear({r.mXMin, r.mXMax, r.mYMin, r.mYMax}, {-45, 55, -45, 55});

	// A second anchor widens the union; a reversed rect is put in order first.
	rig.Exec("second = KOVACameraAnchor2D.new() second:setRect(300, 20, 200, -20) fitter:insertAnchor(second)");
	rig.mFitter->SetMin(0.0f);
	r = rig.mFitter->GetAnchorsRect();
	ExpectNear({r.mXMin, r.mXMax, r.mYMin, r.mYMax}, {0, 300, -20, 20});
	EXPECT_EQ(rig.mFitter->GetAnchorCount(), 2u);
	rig.Exec("fitter:insertAnchor(second) fitter:removeAnchor(anchor) fitter:removeAnchor(anchor)");
	EXPECT_EQ(rig.mFitter->GetAnchorCount(), 1u);
}

TEST(CameraFitterTest, BoundsKeepTheViewInside) {
	FitterRig rig(0.0f);
	// The view of an anchor near the right edge is pushed back inside 400 x 600 bounds.
	rig.Exec(R"(
		anchor:setRect(-10, -240, 310, 240)
		fitter:setBounds(-200, -300, 200, 300)
		fitter:start()
	)");
	EXPECT_EQ(rig.mFitter->GetFitMode(), 15u);
	rig.Frame();
	ExpectNear(rig.Target(), {40, 0, 1});
	ExpectNear(rig.CameraLocScale(), {40, 0, 1, 1});

	// Without four numbers bounds mode goes off: the view may leave them.
	rig.Exec("fitter:setBounds()");
	EXPECT_EQ(rig.mFitter->GetFitMode(), 7u);
	rig.Frame();
	ExpectNear(rig.Target(), {150, 0, 1});

	// A view larger than the bounds is cut to them at its aspect.
	rig.Exec("anchor:setRect(-320, -480, 320, 480) fitter:setBounds(-200, -300, 200, 300)");
	rig.Frame();
	ExpectNear(rig.Target(), {0, 0, 1.25}, 1e-3);
}

TEST(CameraFitterTest, FitLocAndScaleTakeOverFromTheAnchors) {
	FitterRig rig(0.0f);
	rig.Exec("anchor:setRect(-320, -100, 320, 100) fitter:start()");
	rig.Frame();
	ExpectNear(rig.Target(), {0, 0, 2});

	// setFitLoc clears anchor mode; the target follows the requested place.
	rig.Exec("fitter:setFitLoc(10, 20) fitter:setFitScale(3)");
	EXPECT_EQ(rig.mFitter->GetFitMode(), 3u);
	rig.Frame();
	ExpectNear(rig.Target(), {10, 20, 3});
	ExpectNear(rig.CameraLocScale(), {10, 20, 3, 3});
	rig.Exec("anchor:setRect(-640, -100, 640, 100)");
	rig.Frame();
	{
		SCOPED_TRACE("the anchors no longer drive the fit");
		ExpectNear(rig.Target(), {10, 20, 3});
	}
	rig.Exec("fitter:setFitMode(fitter.FITTING_MODE_APPLY_ANCHORS)");
	rig.Frame();
	{
		SCOPED_TRACE("until anchor mode is set again");
		ExpectNear(rig.Target(), {0, 0, 4});
	}

	// Snapping puts the camera on the target at once, without a step.
	rig.Exec("fitter:stop() fitter:setFitLoc(-5, 5, true) fitter:setFitScale(0.5, true)");
	SceneRig::Update();
	ExpectNear(rig.CameraLocScale(), {-5, 5, 0.5, 0.5});
	rig.Exec("other = KOVATransform.new() fitter:snapToTarget(other)");
	SceneRig::Update();
	KOVATransform* other = SceneRig::Global<KOVATransform>("other");
	ExpectNear({other->GetLoc().mX, other->GetLoc().mY, other->GetScl().mX}, {-5, 5, 0.5});
}

TEST(CameraFitterTest, ClearAnchorsAlsoDropsCameraAndViewport) {
	FitterRig rig(0.0f);
	rig.Exec("anchor:setRect(-320, -100, 320, 100) fitter:start()");
	rig.Frame();
	rig.Exec("fitter:clearAnchors() anchor = nil collectgarbage('collect')");
	EXPECT_EQ(rig.mFitter->GetAnchorCount(), 0u);
	EXPECT_EQ(rig.mFitter->GetCamera(), nullptr);
	EXPECT_EQ(rig.mFitter->GetViewport(), nullptr);
	rig.Exec("camera:setLoc(7, 7) camera:setScl(1, 1)");
	rig.Frame();
	{
		SCOPED_TRACE("nothing moves the camera any more");
		ExpectNear(rig.CameraLocScale(), {7, 7, 1, 1});
	}
	{
		SCOPED_TRACE("without a viewport the target keeps its value");
		ExpectNear(rig.Target(), {0, 0, 2});
	}
	EXPECT_EQ(rig.mFitter->GetFitDistance(), 0.0f);
}
