// ParticleDrawTest.cpp: a particle system inside a layer, drawn into a headless GL frame
// buffer and read back: its sprites show where its particles are, follow the system's
// transform, and the layer's partition finds the system by its sprite bounds.
#include <gfx/support/GfxFixtures.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <sim/loop/KOVASim.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <support/FakeTimeSource.h>

namespace {


/// A 16 x 8 window showing 16 x 8 world units (one unit a pixel, origin at the centre, y up),
/// a white default texture, and a started system with one still particle emitted at (-4, 0)
/// whose render script draws a 2 x 2 white quad at the particle each step.
struct ParticleReadback : HeadlessGLTest {
	Owned<TestTexture> mWhite;
	std::unique_ptr<FakeTimeSource> mClock;

	void SetUp() override {
		HeadlessGLTest::SetUp();
		mWhite->Load();
		Device().SetDefaultTexture(mWhite.Get());
		mClock = std::make_unique<FakeTimeSource>();
		KOVASim* sim = KOVASim::GetPtr();
		sim->SetGCStepsPerFrame(0);
		sim->RunFrame();  // the first frame only resets the clock
		sim->ClearLoopFlags(0xFFFFFFFF);
		sim->SetLoopFlags(KOVASim::LOOP_FLAGS_FIXED);
		ASSERT_EQ(RunLua("viewport = KOVAViewport.new() viewport:setSize(16, 8) viewport:setScale(16, 8)\n"
		                 "layer = KOVALayer.new() layer:setViewport(viewport)\n"
		                 "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
		                 "deck = KOVAGfxQuad2D.new() deck:setRect(-1, -1, 1, 1)\n"
		                 "script = KOVAParticleScript.new() script:sprite()\n"
		                 "state = KOVAParticleState.new() state:setTerm(100) state:setRenderScript(script)\n"
		                 "system = KOVAParticleSystem.new()\n"
		                 "system:reserveParticles(4) system:reserveSprites(4) system:reserveStates(1)\n"
		                 "system:setState(1, state) system:setDeck(deck)\n"
		                 "layer:insertProp(system)\n"
		                 "emitter = KOVAParticleTimedEmitter.new() emitter:setSystem(system) emitter:setMagnitude(0)\n"
		                 "emitter:setLoc(-4, 0) emitter:surge(1)\n"
		                 "system:start()"),
		          0);
	}
	void TearDown() override {
		mClock.reset();
		Device().SetDefaultTexture(nullptr);
		HeadlessGLTest::TearDown();
	}
	/// Runs the script, one simulation step, the scheduled node updates and a render.
	void Frame(const char* script) {
		ASSERT_EQ(RunLua(script), 0) << script;
		KOVASim* sim = KOVASim::GetPtr();
		mClock->Advance(sim->GetStep());
		sim->RunFrame();
		KOVANodeMgr::Get().RunQueue();
		AKURender();
	}
	/// The lit pixels of the centre row (row 4: world y from -1 to 0).
	static std::vector<uint32_t> LitColumns() {
		std::vector<uint32_t> lit;
		for (uint32_t x = 0; x < WIDTH; ++x) {
			uint32_t pixel = ReadPixel(x, 4);
			if (pixel == WHITE) {
				lit.push_back(x);
			} else {
				EXPECT_EQ(pixel, BLACK) << "column " << x;
			}
		}
		return lit;
	}
};

} // namespace

TEST_F(ParticleReadback, AStartedSystemDrawsItsSpritesAndFollowsItsTransform) {
	struct Step {
		const char* mScript;
		std::vector<uint32_t> mLit;  ///< lit columns of the centre row
	};
	const Step steps[] = {
		{"", {3, 4}},                              // the quad spans world x -5..-3
		{"system:setLoc(4, 0)", {7, 8}},           // the sprite sits in the system's model space
		{"system:setScl(2, 1)", {2, 3, 4, 5}},     // (-4, 0) scaled to (-8, 0), 4 wide, then moved
		{"system:setScl(1, 1) system:setVisible(false)", {}},
		{"system:setVisible(true) system:stop() system:clearSprites()", {}},  // no step, no sprites
	};
	Frame("");  // the emitter's node update emits; the step after it pushes the first sprite
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		Frame(step.mScript);
		EXPECT_EQ(LitColumns(), step.mLit);
	}
}

TEST_F(ParticleReadback, ALayerQueryFindsTheSystemByItsSpriteBounds) {
	// Global bounds: every query of the partition finds the system.
	Frame("");
	Frame("partition = layer:getPartition()\n"
	      "globalFar = partition:propListForPoint(6, 0) == system");
	EXPECT_EQ(RunLuaCapture("print(globalFar)"), "true\n");

	// Computed bounds: the 2 x 2 sprite at (-4, 0) padded to a box of reach 1.4, moved with
	// the system's transform.
	struct Query {
		const char* mScript;
		const char* mExpected;
	};
	const Query queries[] = {
		{"print(partition:propListForPoint(-4, 0) == system)", "true\n"},
		{"print(partition:propListForPoint(-2.7, 1.3) == system)", "true\n"},
		{"print(partition:propListForPoint(6, 0))", "\n"},
		{"print(partition:propListForRect(-8, -4, -6, 4))", "\n"},
		{"print(partition:propListForRect(-6, -1, -5, 1) == system)", "true\n"},
	};
	Frame("system:setComputeBounds(true)");
	for (const Query& query : queries) EXPECT_EQ(RunLuaCapture(query.mScript), query.mExpected) << query.mScript;

	Frame("system:setLoc(10, 0)");
	EXPECT_EQ(RunLuaCapture("print(partition:propListForPoint(-4, 0))"), "\n");
	EXPECT_EQ(RunLuaCapture("print(partition:propListForPoint(6, 0) == system)"), "true\n");
	EXPECT_EQ(LitColumns(), std::vector<uint32_t>({13, 14}));
}
