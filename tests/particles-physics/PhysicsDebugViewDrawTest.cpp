// PhysicsDebugViewDrawTest.cpp: a layer given a Box2D world or a Chipmunk space draws its
// debug view into a headless GL frame buffer where the bodies are, only with debug lines on.
#include <gfx/support/GfxFixtures.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <particles-physics/chipmunk/KOVACpSpace.h>
#include <scene/layers/KOVALayer.h>
#include <sim/nodes/KOVANodeMgr.h>

namespace {

/// A 16 x 8 window showing 16 x 8 world units: one unit a pixel, origin at the centre, y up.
struct PhysicsDebugView : HeadlessGLTest {
	void SetUp() override {
		HeadlessGLTest::SetUp();
		ASSERT_EQ(RunLua("viewport = KOVAViewport.new() viewport:setSize(16, 8) viewport:setScale(16, 8)\n"
		                 "layer = KOVALayer.new() layer:setViewport(viewport)\n"
		                 "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})"),
		          0);
	}
	static void Frame(const char* script) {
		ASSERT_EQ(RunLua(script), 0) << script;
		KOVANodeMgr::Get().RunQueue();
		AKURender();
	}
	/// Anything drawn: the frame buffer clears to transparent black, outlines may be opaque black.
	static bool Lit(uint32_t x, uint32_t y) { return ReadPixel(x, y) != 0; }
};

struct ViewCase {
	const char* mName;
	const char* mSetup;  ///< a body covering world x 2..6, y -2..2, given to the layer
};

const ViewCase kCases[] = {
	{"box2d",
	 "world = KOVABox2DWorld.new() world:setUnitsToMeters(0.5)\n"
	 "world:addBody(KOVABox2DBody.STATIC, 2, 0):addRect(0, -2, 4, 2)\n"
	 "layer:setBox2DWorld(world)"},
	{"chipmunk",
	 "space = KOVACpSpace.new() local shape = space:getStaticBody():addRect(2, -2, 6, 2)\n"
	 "space:insertPrim(shape) layer:setCpSpace(space)"},
};

} // namespace

TEST_F(PhysicsDebugView, WorldsDrawWhereTheirBodiesAreOnlyWithDebugLines) {
	for (const ViewCase& c : kCases) {
		SCOPED_TRACE(c.mName);
		Frame(c.mSetup);
		// Pixel column x shows world x - 8 to x - 7: the body covers columns 10 to 13.
		EXPECT_FALSE(Lit(12, 4)) << "debug lines are off";

		Frame("layer:showDebugLines(true)");
		EXPECT_TRUE(Lit(11, 4)) << "inside the body";
		EXPECT_TRUE(Lit(12, 2)) << "inside the body";
		EXPECT_FALSE(Lit(3, 4)) << "away from the body";
		EXPECT_FALSE(Lit(15, 4)) << "right of the body";

		Frame("layer:showDebugLines(false)");
		EXPECT_FALSE(Lit(12, 4));
		Frame("layer:setBox2DWorld(nil) layer:setCpSpace(nil)");
	}
}

TEST_F(PhysicsDebugView, TheLayersCameraMovesTheDebugView) {
	Frame("camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1) camera:setFarPlane(1)\n"
	      "camera:setLoc(4, 0) layer:setCamera(camera) layer:showDebugLines(true)");
	Frame(kCases[1].mSetup);
	// The body's centre, world (4, 0), is now at the window's centre.
	EXPECT_TRUE(Lit(8, 4));
	EXPECT_FALSE(Lit(13, 4));
}
