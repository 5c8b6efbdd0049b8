// ViewportTest.cpp: viewport scales and matrices, scissor rectangles' window rectangles and
// parent chains, and the blend presets.
#include <support/GfxFixtures.h>
#include <gfx/device/KOVABlendMode.h>
#include <gfx/viewport/KOVAScissorRect.h>
#include <gfx/viewport/KOVAViewport.h>
#include <core/registry/KOVAShortCuts.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <cstring>
#include <functional>
#include <random>

namespace {

using Viewports = RecordedDeviceTest;
using Mtx = USMetaMatrix4x4<float>;

constexpr float kEps = 1e-4f;

Mtx Ident() {
	Mtx mtx;
	mtx.Ident();
	return mtx;
}

USMetaVec3D<float> Apply(const Mtx& mtx, float x, float y) {
	USMetaVec3D<float> p(x, y, 0.0f);
	mtx.Project(p);
	return p;
}

} // namespace

TEST_F(Viewports, SizeScaleAndMatricesFollowTheScriptCalls) {
	struct Case {
		const char* mScript;  ///< calls on the global viewport "v"
		float mRect[4];       ///< x0, x1, y0, y1
		float mScale[2];      ///< pixels per world unit
		/// A world point and where the projection takes it (normalised device coordinates).
		float mWorld[2];
		float mNorm[3];
	};
	const Case cases[] = {
		{"v:setSize(320, 480)", {0, 320, 0, 480}, {320, 480}, {1, 1}, {2, 2, 0}},
		{"v:setSize(10, 20, 330, 500)", {10, 330, 20, 500}, {320, 480}, {0, 0}, {0, 0, 0}},
		{"v:setSize(320, 480) v:setScale(320, 0)", {0, 320, 0, 480}, {1, 1}, {160, 0}, {1, 0, 0}},
		{"v:setSize(320, 480) v:setScale(0, 0)", {0, 320, 0, 480}, {1, 1}, {160, 240}, {1, 1, 0}},
		{"v:setSize(320, 480) v:setScale(0, 240)", {0, 320, 0, 480}, {2, 2}, {80, 120}, {1, 1, 0}},
		{"v:setSize(320, 480) v:setScale(320, 240)", {0, 320, 0, 480}, {1, 2}, {160, 120}, {1, 1, 0}},
		{"v:setSize(320, 480) v:setScale(320, 480)", {0, 320, 0, 480}, {1, 1}, {160, 240}, {1, 1, 0}},
		// The rotation turns the world by -90 degrees, then the offset moves it.
		{"v:setSize(2, 2) v:setScale(2, 2) v:setRotation(90) v:setOffset(0.5, 0)", {0, 2, 0, 2}, {1, 1}, {1, 0},
		 {0.5f, -1, 0}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mScript);
		ASSERT_EQ(RunLua(std::string("v = KOVAViewport.new() ") + c.mScript), 0);
		KOVAViewport* v = LuaGlobalObject<KOVAViewport>("v");
		ASSERT_NE(v, nullptr);
		const USMetaRect<float>& rect = v->GetRect();
		EXPECT_FLOAT_EQ(rect.mXMin, c.mRect[0]);
		EXPECT_FLOAT_EQ(rect.mXMax, c.mRect[1]);
		EXPECT_FLOAT_EQ(rect.mYMin, c.mRect[2]);
		EXPECT_FLOAT_EQ(rect.mYMax, c.mRect[3]);
		USMetaVec2D<float> scale = v->GetScale();
		EXPECT_FLOAT_EQ(scale.mX, c.mScale[0]);
		EXPECT_FLOAT_EQ(scale.mY, c.mScale[1]);

		Mtx proj = v->GetProjMatrix();
		USMetaVec3D<float> norm = Apply(proj, c.mWorld[0], c.mWorld[1]);
		EXPECT_NEAR(norm.mX, c.mNorm[0], kEps);
		EXPECT_NEAR(norm.mY, c.mNorm[1], kEps);
		EXPECT_NEAR(norm.mZ, c.mNorm[2], kEps);

		// World to window (projection, then normalised to window) and back is the identity.
		Mtx worldToWnd;
		worldToWnd.Multiply(proj, v->GetNormToWndMatrix());
		Mtx wndToWorld = v->GetWndToWorldMatrix(Ident());
		USMetaVec3D<float> wnd = Apply(worldToWnd, c.mWorld[0], c.mWorld[1]);
		USMetaVec3D<float> back = Apply(wndToWorld, wnd.mX, wnd.mY);
		EXPECT_NEAR(back.mX, c.mWorld[0], 1e-3f);
		EXPECT_NEAR(back.mY, c.mWorld[1], 1e-3f);
	}
}

TEST_F(Viewports, WindowToWorldCentresTheWorldAndUndoesTheView) {
	ASSERT_EQ(RunLua("v = KOVAViewport.new() v:setSize(320, 480) v:setScale(320, 480)"), 0);
	KOVAViewport* v = LuaGlobalObject<KOVAViewport>("v");
	// The window's centre is the world origin; its top left corner is (-160, 240).
	USMetaVec3D<float> centre = Apply(v->GetWndToWorldMatrix(Ident()), 160, 240);
	EXPECT_NEAR(centre.mX, 0.0f, kEps);
	EXPECT_NEAR(centre.mY, 0.0f, kEps);
	USMetaVec3D<float> corner = Apply(v->GetWndToWorldMatrix(Ident()), 0, 0);
	EXPECT_NEAR(corner.mX, -160.0f, kEps);
	EXPECT_NEAR(corner.mY, 240.0f, kEps);

	// A view that moves the world by (-100, -50) (a camera at (100, 50)) moves the centre there.
	Mtx view = Ident();
	view.m[Mtx::C3_R0] = -100.0f;
	view.m[Mtx::C3_R1] = -50.0f;
	USMetaVec3D<float> moved = Apply(v->GetWndToWorldMatrix(view), 160, 240);
	EXPECT_NEAR(moved.mX, 100.0f, kEps);
	EXPECT_NEAR(moved.mY, 50.0f, kEps);
}

TEST_F(Viewports, ScissorDeviceRectsAreOrderedAndClippedByTheirParents) {
	// World to window flipping y in a 100-pixel-high window.
	Mtx flip = Ident();
	flip.m[Mtx::C1_R1] = -1.0f;
	flip.m[Mtx::C3_R1] = 100.0f;
	Mtx twice = Ident();
	twice.m[Mtx::C0_R0] = 2.0f;
	twice.m[Mtx::C1_R1] = 2.0f;

	struct Case {
		const char* mName;
		float mChild[4];       ///< x0, y0, x1, y1
		float mChildLoc[2];    ///< the child's location (its transform)
		const float* mParent;  ///< x0, y0, x1, y1, or null
		const Mtx* mWorldToWnd;
		float mExpected[4];    ///< x-min, x-max, y-min, y-max
	};
	const float parent[4] = {0, 0, 100, 100};
	const Mtx ident = Ident();
	const Case cases[] = {
		{"identity", {0, 0, 100, 100}, {0, 0}, nullptr, &ident, {0, 100, 0, 100}},
		{"y flipped: still ordered", {0, 0, 100, 100}, {0, 0}, nullptr, &flip, {0, 100, 0, 100}},
		{"reversed corners", {100, 100, 0, 0}, {0, 0}, nullptr, &ident, {0, 100, 0, 100}},
		{"scaled window", {0, 0, 10, 20}, {0, 0}, nullptr, &twice, {0, 20, 0, 40}},
		{"moved by its transform", {0, 0, 10, 10}, {5, 7}, nullptr, &ident, {5, 15, 7, 17}},
		{"child clipped by parent", {-50, -50, 50, 50}, {0, 0}, parent, &ident, {0, 50, 0, 50}},
		{"child outside collapses on the parent's edge", {200, 200, 300, 300}, {0, 0}, parent, &ident,
		 {100, 100, 100, 100}},
		{"child inside stays", {10, 20, 30, 40}, {0, 0}, parent, &flip, {10, 30, 60, 80}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		Owned<KOVAScissorRect> child;
		Owned<KOVAScissorRect> parentRect;
		USMetaRect<float> rect;
		rect.Init(c.mChild[0], c.mChild[1], c.mChild[2], c.mChild[3]);
		child->SetRect(rect);
		child->SetLoc(c.mChildLoc[0], c.mChildLoc[1], 0.0f);
		child->RebuildMatrices();
		if (c.mParent) {
			rect.Init(c.mParent[0], c.mParent[1], c.mParent[2], c.mParent[3]);
			parentRect->SetRect(rect);
			ASSERT_TRUE(child->SetScissorRect(parentRect.Get()));
		}
		USMetaRect<float> device = child->GetDeviceRect(*c.mWorldToWnd);
		EXPECT_NEAR(device.mXMin, c.mExpected[0], kEps);
		EXPECT_NEAR(device.mXMax, c.mExpected[1], kEps);
		EXPECT_NEAR(device.mYMin, c.mExpected[2], kEps);
		EXPECT_NEAR(device.mYMax, c.mExpected[3], kEps);
	}
}

TEST_F(Viewports, ScissorParentCyclesAreRefused) {
	// A chain that came back to itself made the window rectangle recurse without end.
	ASSERT_EQ(RunLua("a = KOVAScissorRect.new() b = KOVAScissorRect.new() c = KOVAScissorRect.new()\n"
	                 "b:setScissorRect(a) c:setScissorRect(b)"),
	          0);
	KOVAScissorRect* a = LuaGlobalObject<KOVAScissorRect>("a");
	KOVAScissorRect* b = LuaGlobalObject<KOVAScissorRect>("b");
	KOVAScissorRect* c = LuaGlobalObject<KOVAScissorRect>("c");
	std::string log = RunLuaCapture("a:setScissorRect(c) a:setScissorRect(a)");
	EXPECT_NE(log.find("cannot be its own parent"), std::string::npos) << log;
	EXPECT_EQ(a->GetScissorRect(), nullptr);
	EXPECT_EQ(c->GetScissorRect(), b);
	EXPECT_EQ(b->GetScissorRect(), a);
	a->GetDeviceRect(Ident());  // ends

	// A parent of another class is a bad cast and drops the parent; nil drops it too.
	log = RunLuaCapture("c:setScissorRect(KOVAViewport.new())");
	EXPECT_EQ(c->GetScissorRect(), nullptr);
	ASSERT_EQ(RunLua("c:setScissorRect(b) c:setScissorRect(nil)"), 0);
	EXPECT_EQ(c->GetScissorRect(), nullptr);

	ASSERT_EQ(RunLua("a:setRect(1, 2, 3, 4) local x0, y0, x1, y1 = a:getRect()\n"
	                 "assert(x0 == 1 and y0 == 2 and x1 == 3 and y1 == 4)"),
	          0);
}

TEST_F(Viewports, ScissorWindowRectsKeptBetweenChangesMatchTheGeneralPath) {
	// Random changes to a family of scissor rectangles and to the device's view, projection
	// and viewport; after each, every rectangle's window rectangle as the device asks for it
	// (kept while nothing it is made from changed) is the one the general path makes, bit
	// for bit.
	std::mt19937 random(59);
	std::uniform_real_distribution<float> coord(-200.0f, 200.0f);
	std::uniform_int_distribution<int> pick(0, 3);
	KOVAGfxDevice& device = Device();
	Owned<KOVAScissorRect> scissors[4];
	auto randomRect = [&] {
		USMetaRect<float> rect;
		rect.Init(coord(random), coord(random), coord(random), coord(random));
		return rect;
	};
	auto randomMatrix = [&] {
		Mtx mtx = Ident();
		mtx.m[Mtx::C0_R0] = coord(random) / 100.0f;
		mtx.m[Mtx::C1_R0] = pick(random) == 0 ? coord(random) / 200.0f : 0.0f;
		mtx.m[Mtx::C1_R1] = coord(random) / 100.0f;
		mtx.m[Mtx::C3_R0] = coord(random) / 50.0f;
		mtx.m[Mtx::C3_R1] = coord(random) / 50.0f;
		return mtx;
	};
	for (auto& scissor : scissors) scissor->SetRect(randomRect());
	for (int step = 0; step < 600; ++step) {
		KOVAScissorRect& scissor = *scissors[pick(random)].Get();
		switch (std::uniform_int_distribution<int>(0, 8)(random)) {
			case 0: scissor.SetRect(randomRect()); break;
			case 1: scissor.SetRect(scissor.GetRect()); break;  // the same values again
			case 2:  // moved, turned or scaled and rebuilt directly
				scissor.SetLoc(coord(random), coord(random), 0.0f);
				if (pick(random) == 0) scissor.SetRot(0.0f, 0.0f, coord(random));
				if (pick(random) == 0) scissor.SetScl(coord(random) / 100.0f, 1.0f, 1.0f);
				scissor.RebuildMatrices();
				break;
			case 3:  // moved through the node queue, as scripts and drivers move it
				scissor.SetLoc(coord(random), coord(random), 0.0f);
				scissor.RequestUpdate();
				KOVANodeMgr::Get().RunQueue();
				break;
			case 4: {  // a parent, none, or one that would close a cycle (refused)
				int parent = std::uniform_int_distribution<int>(-1, 3)(random);
				scissor.SetScissorRect(parent < 0 ? nullptr : scissors[parent].Get());
				break;
			}
			case 5: device.SetVertexTransform(KOVAGfxDevice::VTX_VIEW_TRANSFORM, randomMatrix()); break;
			case 6: device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, randomMatrix()); break;
			case 7: device.SetViewport(0.0f, 64.0f + (float)pick(random), 0.0f, 32.0f); break;
			default: break;  // nothing changed: every rectangle is read again
		}
		for (int i = 0; i < 4; ++i) {
			SCOPED_TRACE(testing::Message() << "step " << step << ", rectangle " << i);
			USMetaRect<float> kept = scissors[i]->GetDeviceRect(device);
			USMetaRect<float> again = scissors[i]->GetDeviceRect(device);
			// The matrix is read with the short cuts on, so that making it again (as the
			// general path does) gives no new stamp and the next step's rectangles can be kept.
			Mtx worldToWnd = device.GetWorldToWndMatrix();
			USMetaRect<float> general;
			{
				KOVAShortCuts::Scope off(false);
				general = scissors[i]->GetDeviceRect(worldToWnd);
			}
			EXPECT_EQ(std::memcmp(&kept, &general, sizeof(kept)), 0)
			    << kept.mXMin << " " << kept.mXMax << " " << kept.mYMin << " " << kept.mYMax << " against "
			    << general.mXMin << " " << general.mXMax << " " << general.mYMin << " " << general.mYMax;
			EXPECT_EQ(std::memcmp(&again, &general, sizeof(again)), 0);
		}
	}
}

TEST(BlendModes, PresetsSetTheFactorsAndTheAddEquation) {
	struct Case {
		uint32_t mPreset;
		uint32_t mSource;
		uint32_t mDest;
	};
	const Case cases[] = {
		{KOVABlendMode::BLEND_NORMAL, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
		{KOVABlendMode::BLEND_ADD, GL_SRC_ALPHA, GL_ONE},
		{KOVABlendMode::BLEND_MULTIPLY, GL_DST_COLOR, GL_ZERO},
		{3, GL_SRC_COLOR, GL_DST_ALPHA},  // unknown: the factors stay
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mPreset);
		KOVABlendMode mode;
		mode.SetEquation(GL_FUNC_SUBTRACT);
		mode.SetFactors(GL_SRC_COLOR, GL_DST_ALPHA);
		mode.SetPreset(c.mPreset);
		EXPECT_EQ(mode.mEquation, (uint32_t)GL_FUNC_ADD);
		EXPECT_EQ(mode.mSourceFactor, c.mSource);
		EXPECT_EQ(mode.mDestFactor, c.mDest);
	}
}
