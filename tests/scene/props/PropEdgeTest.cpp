// PropEdgeTest.cpp: sprites flush with the window's edges, or a hair past them, under camera
// zoom, offsets and rotation, drawn into a headless GL frame and read back: the frame is
// the one the general paths draw (short cuts off), pixel for pixel.
#include <gfx/support/GfxFixtures.h>
#include <core/registry/KOVAShortCuts.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr uint32_t WIDTH = 320;
constexpr uint32_t HEIGHT = 240;

struct PropEdges : ::testing::Test {
	HeadlessEngine mEngine;

	void SetUp() override {
		ASSERT_TRUE(mEngine.Open(WIDTH, HEIGHT));
		// One world unit a pixel before the camera; a 640-texel stripe texture, black and
		// white in turn, sampled at the nearest texel: a sprite 320 pixels wide samples on
		// texel edges, where the last bit of a vertex decides the colour.
		ASSERT_EQ(RunLua("viewport = KOVAViewport.new() viewport:setSize(320, 240) viewport:setScale(320, 240)\n"
		                 "camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1)\n"
		                 "layer = KOVALayer.new() layer:setViewport(viewport) layer:setCamera(camera)\n"
		                 "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
		                 "local image = KOVAImage.new() image:init(640, 2) image:fillRect(0, 0, 640, 2, 0, 0, 0, 1)\n"
		                 "for x = 1, 639, 2 do image:fillRect(x, 0, x + 1, 2, 1, 1, 1, 1) end\n"
		                 "stripes = KOVATexture.new() stripes:load(image) stripes:setFilter(KOVATexture.GL_NEAREST)\n"
		                 "bands = {}\n"),
		          0);
	}
	void TearDown() override { mEngine.Close(); }
	static std::vector<uint32_t> Render(bool shortCuts) {
		KOVAShortCuts::Scope scope(shortCuts);
		AKURender();
		return HeadlessEngine::ReadFrame(WIDTH, HEIGHT);
	}
};

} // namespace

// Twenty bands, each a sprite of its own world scale whose left and right edges lie on the
// window's edges (or 2^-21, 2^-20 of its half-width past them) under the camera's zoom and
// offset. Regression: corners a rounding step outside the clip volume were moved onto the
// edge without their texture coordinates, which changed 20,000 and more pixels of each view.
TEST_F(PropEdges, EdgeSpritesUnderZoomAndRotationDrawAsTheGeneralPaths) {
	struct View {
		float mScale, mX, mY, mRot;
	};
	const View views[] = {
		{1.0f, 0.0f, 0.0f, 0.0f},
		{1.37f, 0.3f, -0.7f, 0.0f},
		{0.61f, -41.7f, 13.1f, 0.0f},
		{0.83f, 7.25f, 2.5f, 17.0f},
		{2.9f, -3.3f, 100.1f, 90.0f},
		{0.25f, 12.0f, -5.5f, 180.0f},
	};
	const double past[] = {0.0, std::ldexp(1.0, -21), std::ldexp(1.0, -20)};
	for (const View& view : views) {
		char text[512];
		snprintf(text, sizeof(text),
		         "for _, p in ipairs(bands) do layer:removeProp(p) end bands = {}\n"
		         "camera:setScl(%.9g, %.9g) camera:setLoc(%.9g, %.9g) camera:setRot(0, 0, %.9g)\n",
		         view.mScale, view.mScale, view.mX, view.mY, view.mRot);
		std::string script = text;
		for (int k = 0; k < 20; ++k) {
			// The band's world scale, and its deck sized so the scaled band spans the view.
			const double scale = 0.35 + 0.173 * k;
			const double halfWidth = 160.0 * view.mScale / scale * (1.0 + past[k % 3]);
			const double halfHeight = 6.0 * view.mScale / scale;
			const double y = view.mY + (-120.0 + 12.0 * k + 6.0) * view.mScale;
			snprintf(text, sizeof(text),
			         "do local deck = KOVAGfxQuad2D.new() deck:setTexture(stripes)\n"
			         "  deck:setRect(%.9g, %.9g, %.9g, %.9g)\n"
			         "  local p = KOVAProp.new() p:setDeck(deck) p:setScl(%.9g, %.9g) p:setLoc(%.9g, %.9g)\n"
			         "  layer:insertProp(p) bands[#bands + 1] = p end\n",
			         -halfWidth, -halfHeight, halfWidth, halfHeight, scale, scale, (double)view.mX, y);
			script += text;
		}
		SCOPED_TRACE(script.substr(0, script.find('\n', 80)));
		ASSERT_EQ(RunLua(script), 0);
		KOVANodeMgr::Get().RunQueue();

		const std::vector<uint32_t> general = Render(false);
		const std::vector<uint32_t> fast = Render(true);
		uint32_t white = 0, black = 0;
		for (uint32_t pixel : general) {
			white += pixel == 0xffffffffu;
			black += pixel == 0xff000000u;
		}
		EXPECT_GT(white, 0u);
		EXPECT_GT(black, 0u);
		uint32_t differ = 0;
		for (size_t i = 0; i < fast.size(); ++i) differ += fast[i] != general[i];
		EXPECT_EQ(differ, 0u);
	}
}
