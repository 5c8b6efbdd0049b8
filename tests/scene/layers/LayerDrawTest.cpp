// LayerDrawTest.cpp: scenes drawn by layers into a headless GL frame buffer and read back:
// priority order, parallax, scissored props, tile maps, layer colour, layers inside layers.
#include <gfx/support/GfxFixtures.h>
#include <gfx/draw/KOVADebugLines.h>
#include <gfx/draw/KOVADraw.h>
#include <scene/layers/KOVALayer.h>
#include <scene/layers/KOVALayerDebugDrawable.h>
#include <scene/decks/KOVAGfxQuad2D.h>
#include <scene/partitions/KOVAPartition.h>
#include <scene/props/KOVAProp.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <support/TestTempDir.h>
#include <cstdlib>

namespace {

/// A 16 x 8 window showing 16 x 8 world units (one unit a pixel, origin at the centre, y up),
/// and a white default texture so untextured quads show their prop's colour.
struct LayerReadback : HeadlessGLTest {
	Owned<TestTexture> mWhite;

	void SetUp() override {
		HeadlessGLTest::SetUp();
		mWhite->Load();
		Device().SetDefaultTexture(mWhite.Get());
		ASSERT_EQ(RunLua("viewport = KOVAViewport.new() viewport:setSize(16, 8) viewport:setScale(16, 8)\n"
		                 "layer = KOVALayer.new() layer:setViewport(viewport)\n"
		                 "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
		                 "function sprite(size, r, g, b, x, y)\n"
		                 "  local deck = KOVAGfxQuad2D.new() deck:setRect(-size / 2, -size / 2, size / 2, size / 2)\n"
		                 "  local prop = KOVAProp.new() prop:setDeck(deck) prop:setColor(r, g, b, 1)\n"
		                 "  prop:setLoc(x or 0, y or 0) return prop\n"
		                 "end"),
		          0);
	}
	void TearDown() override {
		Device().SetDefaultTexture(nullptr);
		HeadlessGLTest::TearDown();
	}
	/// Runs the script, updates the scheduled nodes and renders a frame.
	static void Frame(const char* script) {
		ASSERT_EQ(RunLua(script), 0) << script;
		KOVANodeMgr::Get().RunQueue();
		AKURender();
	}
};


/// The colours of row y, one per pixel.
std::vector<uint32_t> Row(uint32_t y) {
	std::vector<uint32_t> row;
	for (uint32_t x = 0; x < HeadlessGLTest::WIDTH; ++x) row.push_back(HeadlessGLTest::ReadPixel(x, y));
	return row;
}

} // namespace

TEST_F(LayerReadback, LaterPropsDrawOnTopAndPrioritiesOrderTheDraw) {
	struct Step {
		const char* mScript;
		uint32_t mCentre;
	};
	const Step steps[] = {
		{"red = sprite(4, 1, 0, 0) green = sprite(4, 0, 1, 0) layer:insertProp(red) layer:insertProp(green)", GREEN},
		{"red:setPriority(100)", RED},
		{"layer:setSortMode(KOVALayer.SORT_PRIORITY_DESCENDING)", GREEN},
		{"layer:setSortMode() green:setVisible(false)", RED},
		{"layer:removeProp(red)", BLACK},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		Frame(step.mScript);
		EXPECT_TRUE(NearColor(step.mCentre, ReadPixel(8, 4)));
	}
	// The 4 x 4 quad covers pixels 6..9 of 16 across.
	Frame("layer:insertProp(red)");
	std::vector<uint32_t> row = Row(4);
	for (uint32_t x = 0; x < WIDTH; ++x) {
		SCOPED_TRACE(x);
		EXPECT_TRUE(NearColor(x >= 6 && x <= 9 ? RED : BLACK, row[x]));
	}
}

TEST_F(LayerReadback, ParallaxScalesTheCameraMove) {
	// A 2 x 2 prop at the origin; the camera moves 4 units right.
	struct Case {
		const char* mParallax;
		uint32_t mFirstLit;  ///< first lit pixel of the centre row
	};
	const Case cases[] = {
		{"layer:setParallax(1, 1, 1)", 3},    // the prop moves 4 left: pixels 3..4
		{"layer:setParallax(0.5, 0.5, 1)", 5},// half as far: pixels 5..6
		{"layer:setParallax(0, 0, 1)", 7},    // fixed to the screen: pixels 7..8
	};
	Frame("camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1) camera:setFarPlane(1)\n"
	      "camera:setLoc(4, 0) layer:setCamera(camera) layer:insertProp(sprite(2, 0, 0, 1))");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mParallax);
		Frame(c.mParallax);
		std::vector<uint32_t> row = Row(4);
		for (uint32_t x = 0; x < WIDTH; ++x) {
			SCOPED_TRACE(x);
			EXPECT_TRUE(NearColor(x == c.mFirstLit || x == c.mFirstLit + 1 ? BLUE : BLACK, row[x]));
		}
	}
}

TEST_F(LayerReadback, AScissoredPropShowsOnlyInsideItsRectangle) {
	// An 8 x 8 prop over the centre, cut to the world's right half (x from 0 to 8).
	Frame("scissor = KOVAScissorRect.new() scissor:setRect(0, -4, 8, 4)\n"
	      "prop = sprite(8, 0, 1, 0) prop:setScissorRect(scissor) layer:insertProp(prop)\n"
	      "layer:insertProp(sprite(2, 1, 0, 0, -6, 0))");
	std::vector<uint32_t> row = Row(4);
	for (uint32_t x = 0; x < WIDTH; ++x) {
		SCOPED_TRACE(x);
		uint32_t expected = (x >= 8 && x <= 11) ? GREEN : (x == 1 || x == 2) ? RED : BLACK;
		EXPECT_TRUE(NearColor(expected, row[x]));
	}
}

TEST_F(LayerReadback, ATileMapDrawsItsCellsAndRepeatsWhenAskedTo) {
	// Two 4 x 4 cells from x = 0: tile 1 (drawn) then 0 (empty); the deck's item fills a cell.
	Frame("deck = KOVAGfxQuad2D.new() deck:setRect(-0.5, -0.5, 0.5, 0.5)\n"
	      "grid = KOVAGrid.new() grid:setSize(2, 1, 4, 4) grid:setRow(1, 1, 0)\n"
	      "map = KOVAProp.new() map:setDeck(deck) map:setGrid(grid) map:setColor(1, 0, 0, 1) map:setLoc(0, -2)\n"
	      "layer:insertProp(map)");
	std::vector<uint32_t> row = Row(4);
	for (uint32_t x = 0; x < WIDTH; ++x) {
		SCOPED_TRACE(x);
		EXPECT_TRUE(NearColor(x >= 8 && x <= 11 ? RED : BLACK, row[x]));
	}
	// Repeating: every other cell across the whole view.
	Frame("grid:setRepeat(true)");
	row = Row(4);
	for (uint32_t x = 0; x < WIDTH; ++x) {
		SCOPED_TRACE(x);
		EXPECT_TRUE(NearColor(((x / 4) % 2 == 0) ? RED : BLACK, row[x]));
	}
	// Cells a thousandth of a unit wide: the range is capped (the right of the view stays
	// empty) instead of naming 16,000 columns.
	Frame("grid:setSize(2, 1, 0.001, 0.001) grid:setRow(1, 1, 1)");
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(WIDTH - 1, 4)));
	// A grid of no columns draws nothing, repeating or not.
	for (const char* script : {"grid:setSize(0, 1, 4, 4)", "grid:setRepeat(false)"}) {
		SCOPED_TRACE(script);
		Frame(script);
		row = Row(4);
		for (uint32_t x = 0; x < WIDTH; ++x) EXPECT_TRUE(NearColor(BLACK, row[x])) << x;
	}
}

TEST_F(LayerReadback, TheLayersColourTintsAndLayersDrawInsideLayers) {
	Frame("layer:insertProp(sprite(4, 1, 1, 1)) layer:setColor(0, 1, 0, 1)");
	EXPECT_TRUE(NearColor(GREEN, ReadPixel(8, 4)));

	// An inner layer filed in the outer one's partition draws in its priority turn; the outer
	// props after it still draw with the outer view (the inner's camera moved everything).
	Frame("layer:setColor(1, 1, 1, 1) layer:clear()\n"
	      "innerView = KOVAViewport.new() innerView:setSize(16, 8) innerView:setScale(16, 8)\n"
	      "inner = KOVALayer.new() inner:setViewport(innerView)\n"
	      "innerCamera = KOVACamera.new() innerCamera:setOrtho(true) innerCamera:setNearPlane(-1)\n"
	      "innerCamera:setFarPlane(1) innerCamera:setLoc(4, 0) inner:setCamera(innerCamera)\n"
	      "inner:insertProp(sprite(2, 0, 0, 1))\n"
	      "layer:insertProp(inner) layer:insertProp(sprite(2, 1, 0, 0, -6, 0))");
	std::vector<uint32_t> row = Row(4);
	for (uint32_t x = 0; x < WIDTH; ++x) {
		SCOPED_TRACE(x);
		uint32_t expected = (x == 3 || x == 4) ? BLUE : (x == 1 || x == 2) ? RED : BLACK;
		EXPECT_TRUE(NearColor(expected, row[x]));
	}

	// Layers that hold each other draw once each, not forever; a layer refuses itself.
	Frame("inner:insertProp(layer) layer:insertProp(layer)");
	EXPECT_TRUE(NearColor(BLUE, ReadPixel(3, 4)));
	EXPECT_TRUE(NearColor(RED, ReadPixel(1, 4)));
}

TEST_F(LayerReadback, NothingDrawsWithoutAViewportOrWhenHidden) {
	const char* scripts[] = {
		"layer:insertProp(sprite(4, 1, 0, 0)) layer:setViewport(nil)",
		"layer:setViewport(viewport) layer:setVisible(false)",
		// A prop without a deck draws nothing.
		"layer:setVisible(true) layer:clear() layer:insertProp(KOVAProp.new())",
	};
	for (const char* script : scripts) {
		SCOPED_TRACE(script);
		Frame(script);
		EXPECT_TRUE(NearColor(BLACK, ReadPixel(8, 4)));
	}
}

namespace {

/// A debug view that draws a filled rect in world space and counts its draws.
class FillDebugView : public KOVALayerDebugDrawable {
public:
	uint32_t mDraws = 0;
	FillDebugView() {
		RTTI_BEGIN(FillDebugView)
			RTTI_EXTEND(KOVALayerDebugDrawable)
		RTTI_END
	}
	const char* GetClassName() const override { return "FillDebugView"; }
	void DrawDebug() override {
		++mDraws;
		KOVADraw::BindVectorPresets();
		KOVAGfxDevice& device = *KOVAGlobals::GetGlobal<KOVAGfxDevice>();
		device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_WORLD, KOVAGfxDevice::VTX_STAGE_PROJ);
		device.SetPenColor(0.0f, 0.0f, 1.0f, 1.0f);
		KOVADraw::FillRect(2.0f, -4.0f, 8.0f, 4.0f, true);
	}
};

} // namespace

TEST_F(LayerReadback, PhysicsDebugViewsDrawInWorldSpaceOnlyWithDebugLines) {
	Owned<FillDebugView> view;
	KOVALayer* layer = LuaGlobalObject<KOVALayer>("layer");
	ASSERT_NE(layer, nullptr);
	layer->SetBox2DWorld(view.Get());
	Frame("layer:insertProp(sprite(2, 1, 0, 0))");
	EXPECT_EQ(view->mDraws, 0u);
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(13, 4)));

	Frame("layer:showDebugLines(true)");
	EXPECT_EQ(view->mDraws, 1u);
	// World x 2..8 is window 10..15; the props still draw over the same frame.
	EXPECT_TRUE(NearColor(BLUE, ReadPixel(13, 4)));
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(9, 4)));
	EXPECT_TRUE(NearColor(RED, ReadPixel(8, 4)));
	layer->SetBox2DWorld(nullptr);
}

TEST_F(LayerReadback, TimingPrintsFiveLinesPerDrawnLayer) {
	Frame("layer:insertProp(sprite(2, 1, 0, 0)) KOVASim.enableMeature(true)");
	testing::internal::CaptureStdout();
	AKURender();
	std::string out = testing::internal::GetCapturedStdout();
	ASSERT_EQ(RunLua("KOVASim.enableMeature(false)"), 0);
	for (int step = 0; step < 5; ++step) {
		EXPECT_NE(out.find("KOVALayer::Draw " + std::to_string(step) + " "), std::string::npos) << out;
	}
	EXPECT_EQ(out.find("KOVALayer::Draw 5 "), std::string::npos) << out;
}

TEST_F(LayerReadback, DebugLinesOutlineTheDrawnPropsInTheShownStyles) {
	// A transparent 5 x 5 prop: its bounds' edges run through pixel centres (columns 5 and
	// 10, rows 1 and 6).
	const char* setUp = "prop = sprite(5, 0, 0, 0) prop:setColor(0, 0, 0, 0) layer:insertProp(prop)";
	struct Step {
		const char* mScript;
		uint32_t mEdge;  ///< pixel (5, 4) on the left edge
	};
	const Step steps[] = {
		{setUp, BLACK},
		{"layer:showDebugLines(true)", BLACK},  // every style hidden at first
		{"KOVADebugLines.setStyle(KOVADebugLines.PROP_WORLD_BOUNDS, 1, 0, 1, 0, 1)", GREEN},
		{"layer:showDebugLines(false)", BLACK},
		{"layer:showDebugLines(true) KOVADebugLines.showStyle(KOVADebugLines.PROP_WORLD_BOUNDS, false)\n"
		 "KOVADebugLines.setStyle(KOVADebugLines.PROP_MODEL_BOUNDS, 1, 1, 0, 0, 1)",
		 RED},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		Frame(step.mScript);
		EXPECT_TRUE(NearColor(step.mEdge, ReadPixel(5, 4)));
		EXPECT_TRUE(NearColor(BLACK, ReadPixel(8, 4)));
	}
	KOVADebugLines::Get().ShowStyle(KOVADebugLines::PROP_MODEL_BOUNDS, false);
}

TEST_F(LayerReadback, WhatAPropDrawsFollowsItsStateAndItsParent) {
	ASSERT_EQ(RunLua("parent = KOVAProp.new() prop = sprite(4, 1, 0, 0) prop:setParent(parent) layer:insertProp(prop)"), 0);
	struct Step {
		const char* mScript;
		uint32_t mCentre;
	};
	const Step steps[] = {
		{"", RED},
		// Shader values without a shader of its own: ignored.
		{"prop:reserveShaderAttr(2) prop:setShaderAttr(1, 0.5)", RED},
		{"parent:setVisible(false)", BLACK},  // visible itself, but its parent is hidden
		{"parent:setVisible(true) parent:setColor(0, 1, 0, 1) prop:setColor(1, 1, 1, 1)", GREEN},
		{"prop:setIndex(0)", BLACK},          // no item
		{"prop:setIndex(1) parent:setLoc(4, 0)", BLACK},  // moved with its parent
		{"prop:setBillboard(true)", BLACK},   // no camera: the billboard is the plain matrix
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		Frame(step.mScript);
		EXPECT_TRUE(NearColor(step.mCentre, ReadPixel(7, 4)));
	}
	EXPECT_TRUE(NearColor(GREEN, ReadPixel(12, 4)));
}

namespace {

/// A quad deck that, the first time it draws, takes another prop out of its partition and
/// collects Lua's garbage, as a script run from a draw may: with no script holding that prop,
/// the partition's reference was its last.
class DroppingDeck : public KOVAGfxQuad2D {
public:
	KOVAPartition* mPartition = nullptr;
	KOVAProp* mVictim = nullptr;
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override {
		KOVAGfxQuad2D::RenderItem(device, item, xOff, yOff, zOff, xScale, yScale, zScale);
		if (!mVictim) return;
		mPartition->DropProp(*mVictim);
		mVictim = nullptr;
		lua_gc(AKUGetMainLuaState(), LUA_GCCOLLECT, 0);
	}
};


} // namespace

TEST_F(LayerReadback, APropDroppedWhileTheLayerDrawsIsDrawnThenFreed) {
	Frame("first = sprite(2, 1, 0, 0, -6, 0) layer:insertProp(first) quad = KOVAGfxQuad2D.new()\n"
	      "quad:setRect(-1, -1, 1, 1)");
	KOVALayer* layer = LuaGlobalObject<KOVALayer>("layer");
	KOVAProp* first = LuaGlobalObject<KOVAProp>("first");
	ASSERT_NE(layer, nullptr);
	ASSERT_NE(first, nullptr);
	Owned<DroppingDeck> deck;
	USMetaRect<float> rect;
	rect.Init(-1.0f, -1.0f, 1.0f, 1.0f);
	KOVAQuadBrush brush;
	brush.SetVertexRect(rect);
	brush.SetUVRect(rect);
	deck->SetQuad(brush);
	first->SetDeck(deck.Get());

	ASSERT_EQ(RunLua("victim = KOVAProp.new() victim:setDeck(quad) layer:insertProp(victim)"), 0);
	KOVAProp* victim = LuaGlobalObject<KOVAProp>("victim");
	ASSERT_NE(victim, nullptr);
	KOVAWeakPtr<KOVAProp> watch(victim);
	deck->mPartition = layer->GetDrawnPartition();
	deck->mVictim = victim;

	Frame("victim = nil");
	EXPECT_EQ(watch.Get(), nullptr);  // freed once the walk was over
	EXPECT_TRUE(NearColor(RED, ReadPixel(2, 4)));
	EXPECT_TRUE(NearColor(WHITE, ReadPixel(8, 4)));  // drawn in the frame it was dropped in
	Frame("");
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(8, 4)));
}

TEST_F(LayerReadback, ASharedScissorFollowsItsRectItsMovesTheCameraAndItsParent) {
	// Two 4 x 4 props at x = -4 and 4 (window pixels 2..5 and 10..13) cut by one rectangle.
	Frame("scissor = KOVAScissorRect.new() scissor:setRect(-8, -4, 0, 4)\n"
	      "left = sprite(4, 0, 1, 0, -4, 0) right = sprite(4, 0, 1, 0, 4, 0)\n"
	      "left:setScissorRect(scissor) right:setScissorRect(scissor)\n"
	      "layer:insertProp(left) layer:insertProp(right)");
	struct Step {
		const char* mScript;
		int mFirst, mLast;  ///< lit pixels of the centre row (none when first > last)
	};
	const Step steps[] = {
		{"", 2, 5},
		{"scissor:setRect(0, -4, 8, 4)", 10, 13},
		{"scissor:setLoc(-8, 0)", 2, 5},
		{"camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1) camera:setFarPlane(1)\n"
		 "camera:setLoc(-2, 0) layer:setCamera(camera)", 4, 7},  // everything moves 2 right
		{"layer:setCamera(nil) parent = KOVAScissorRect.new() parent:setRect(-8, -4, -5, 4)\n"
		 "scissor:setScissorRect(parent)", 2, 2},
		{"parent:setRect(-8, -4, -3, 4)", 2, 4},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		Frame(step.mScript);
		std::vector<uint32_t> row = Row(4);
		for (int x = 0; x < (int)WIDTH; ++x) {
			SCOPED_TRACE(x);
			EXPECT_TRUE(NearColor(x >= step.mFirst && x <= step.mLast ? GREEN : BLACK, row[x]));
		}
	}
}

TEST_F(LayerReadback, EachPropsColourAndTheLayersTintFollowEveryFrame) {
	Frame("a = sprite(4, 1, 0, 0, -4, 0) b = sprite(4, 1, 0, 0, 4, 0) layer:insertProp(a) layer:insertProp(b)");
	struct Step {
		const char* mScript;
		uint32_t mLeft, mRight;
	};
	const Step steps[] = {
		{"", RED, RED},
		{"b:setColor(0, 1, 0, 1)", RED, GREEN},
		{"layer:setColor(0, 1, 1, 1)", 0xff000000u, GREEN},
		{"a:setColor(0, 0, 1, 1)", BLUE, GREEN},
		{"layer:setColor(1, 1, 1, 1) a:setColor(1, 0, 0, 1)", RED, GREEN},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		Frame(step.mScript);
		EXPECT_TRUE(NearColor(step.mLeft, ReadPixel(4, 4)));
		EXPECT_TRUE(NearColor(step.mRight, ReadPixel(12, 4)));
	}
}

// From a batch drawn with the uniform value of its last sprite: two props, red and blue, under
// one custom shader that reads the pen colour from a uniform both came out blue.
TEST_F(LayerReadback, EachSpriteKeepsItsPenColourUnderAShaderThatReadsItFromAUniform) {
	Frame("sh = KOVAShader.new() sh:reserveUniforms(1) sh:declareUniform(1, 'pen', KOVAShader.UNIFORM_PEN_COLOR)\n"
	      "sh:setVertexAttribute(1, 'position')\n"
	      "sh:load('attribute vec4 position; void main() { gl_Position = position; }',\n"
	      "  'precision mediump float; uniform vec4 pen; void main() { gl_FragColor = pen; }')\n"
	      "a = sprite(4, 1, 0, 0, -4, 0) b = sprite(4, 0, 0, 1, 4, 0) c = sprite(2, 0, 1, 0, 0, 0)\n"
	      "for _, p in ipairs({a, b, c}) do p:setShader(sh) layer:insertProp(p) end");
	EXPECT_TRUE(NearColor(RED, ReadPixel(4, 4)));
	EXPECT_TRUE(NearColor(BLUE, ReadPixel(12, 4)));
	EXPECT_TRUE(NearColor(GREEN, ReadPixel(8, 4)));
	Frame("b:setColor(1, 0, 0, 1) a:setColor(0, 0, 1, 1)");
	EXPECT_TRUE(NearColor(BLUE, ReadPixel(4, 4)));
	EXPECT_TRUE(NearColor(RED, ReadPixel(12, 4)));
}

// From a bridge whose matrices kept their first values: a marker parented to it never moved.
TEST_F(LayerReadback, AHudMarkerOnABridgeStaysOverAPropInAScrolledZoomedLayer) {
	// The world layer's camera looks at (cx, cy) zoomed in twice: a world unit is 2 pixels.
	// The HUD layer has no camera. The prop is 2 units (4 pixels) wide, the marker 1 HUD unit,
	// made 2 pixels by the zoom the bridge carries.
	Frame("camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1) camera:setFarPlane(1)\n"
	      "camera:setScl(0.5, 0.5) camera:setLoc(2, 1) layer:setCamera(camera)\n"
	      "hud = KOVALayer.new() hud:setViewport(viewport)\n"
	      "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer, hud})\n"
	      "prop = sprite(2, 1, 0, 0, 3, 1) layer:insertProp(prop)\n"
	      "bridge = KOVALayerBridge.new() bridge:init(prop, layer, hud)\n"
	      "marker = sprite(1, 0, 1, 0) marker:setParent(bridge) hud:insertProp(marker)");
	struct Step {
		const char* mScript;
		uint32_t mX, mY;  ///< the prop's top-left pixel on the window (y down)
	};
	const Step steps[] = {
		{"", 8, 2},                                         // prop at window (10, 4)
		{"prop:setLoc(-2, 1) camera:setLoc(-1, 0.5)", 4, 1},  // window (6, 3)
		{"camera:setLoc(-3, 0.5)", 8, 1},                     // the layer scrolls: window (10, 3)
		{"prop:setLoc(-1, 0)", 10, 3},                        // the prop moves: window (12, 5)
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		Frame(step.mScript);
		// The prop's 4 x 4 pixels: red around the marker's 2 x 2 in its middle.
		for (uint32_t dy = 0; dy < 4; ++dy) {
			for (uint32_t dx = 0; dx < 4; ++dx) {
				bool middle = dx >= 1 && dx < 3 && dy >= 1 && dy < 3;
				EXPECT_TRUE(NearColor(middle ? GREEN : RED, ReadPixel(step.mX + dx, step.mY + dy))) << dx << "," << dy;
			}
		}
	}
}

TEST_F(LayerReadback, APropDrawsWithItsDecksTextureUnlessItHasItsOwn) {
	// Without a texture anywhere the default (white) one shows the prop's colour.
	Frame("function solid(r, g, b) local image = KOVAImage.new() image:init(4, 4) image:fillRect(0, 0, 4, 4, r, g, b, 1)\n"
	      "  local texture = KOVATexture.new() texture:load(image) return texture end\n"
	      "deck = KOVAGfxQuad2D.new() deck:setRect(-2, -2, 2, 2)\n"
	      "prop = KOVAProp.new() prop:setDeck(deck) layer:insertProp(prop)");
	struct Step {
		const char* mScript;
		uint32_t mCentre;
	};
	const Step steps[] = {
		{"", WHITE},
		{"deck:setTexture(solid(0, 1, 0))", GREEN},
		{"prop:setTexture(solid(1, 0, 0))", RED},
		{"prop:setTexture(nil)", GREEN},
		{"deck:setTexture(nil)", WHITE},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		Frame(step.mScript);
		EXPECT_TRUE(NearColor(step.mCentre, ReadPixel(8, 4)));
	}
}

// From props that took only a ready texture: a file name cleared the prop's texture, an image
// logged a bad cast and cleared it, and a shader was bound as a texture.
TEST_F(LayerReadback, APropTakesEveryTextureSourceAndRefusesOtherKinds) {
	TestTempDir dir;
	ASSERT_EQ(RunLua("function image(r, g, b) local i = KOVAImage.new() i:init(4, 4) i:fillRect(0, 0, 4, 4, r, g, b, 1)\n"
	                 "  return i end\n"
	                 "image(0, 0, 1):writePNG('" + dir / "blue.png" + "')\n"
	                 "deck = KOVAGfxQuad2D.new() deck:setRect(-2, -2, 2, 2)\n"
	                 "prop = KOVAProp.new() prop:setDeck(deck) layer:insertProp(prop)"),
	          0);
	struct Step {
		std::string mScript;
		uint32_t mCentre;
		const char* mLog;  ///< what the log says, or null for nothing
	};
	const Step steps[] = {
		{"got = prop:setTexture('" + dir / "blue.png" + "') assert(got:getClassName() == 'KOVATexture')", BLUE, nullptr},
		{"prop:setTexture(image(1, 0, 0))", RED, nullptr},
		{"buffer = KOVADataBuffer.new() buffer:load('" + dir / "blue.png" + "') prop:setTexture(buffer)", BLUE, nullptr},
		{"assert(select('#', prop:setTexture(KOVAShader.new())) == 0)",
		 BLUE, "Param type mismatch at position 2: expected a 'texture, image, data buffer, stream or file name' but got a 'KOVAShader'"},
		{"prop:setTexture(42)", BLUE, "but got a 'number'"},
		{"prop:setShader(image(1, 1, 1))", BLUE, "expected a 'KOVAShader' but got a 'KOVAImage'"},
		{"prop:setTexture()", WHITE, nullptr},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		testing::internal::CaptureStdout();
		Frame(step.mScript.c_str());
		std::string log = testing::internal::GetCapturedStdout();
		EXPECT_TRUE(NearColor(step.mCentre, ReadPixel(8, 4)));
		if (step.mLog) EXPECT_NE(log.find(step.mLog), std::string::npos) << log;
		else EXPECT_EQ(log.find("mismatch"), std::string::npos) << log;
	}
	EXPECT_EQ(LuaGlobalObject<KOVAProp>("prop")->GetShader(), nullptr);
}
