// PropEdgeTest.cpp: sprites flush with the window's edges, or a hair past them, under camera
// zoom, offsets and rotation, drawn into a headless GL frame and read back: the frame is
// the one the general paths draw (short cuts off), pixel for pixel.
#include <gfx/support/GfxFixtures.h>
#include <core/registry/KOVAShortCuts.h>
#include <gfx/device/KOVAGuardBand.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr uint32_t EDGE_WIDTH = 320;
constexpr uint32_t EDGE_HEIGHT = 240;

struct PropEdges : ::testing::Test {
	HeadlessEngine mEngine;

	void SetUp() override {
		ASSERT_TRUE(mEngine.Open(EDGE_WIDTH, EDGE_HEIGHT));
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
		return HeadlessEngine::ReadFrame(EDGE_WIDTH, EDGE_HEIGHT);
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

// Sprites crossing the view's edges and corners (half of them placed through a parent),
// under scales and rotations, seen through cameras in four viewports: the whole window, a
// part of it (the driver clips), one reaching past the window, and one covering it with an
// odd width (widened in y only). A 16 x 16 texture of random colours and alphas, sampled at
// the nearest texel and blended, shows any texel or coverage a vertex's last bit moves.
// With the guard band, crossing triangles stay inside the widened clip volume and the frame
// buffer's edge cuts them; without it the driver clips them, rounding the corners it makes
// on the edge and the texture coordinates it gives them. The tolerance: at most 1 pixel in
// 10,000 differs (a sample point within that rounding of a texel's or a triangle's edge fell
// the other way: a neighbouring texel, or a sprite's edge pixel covered or not). The general
// paths (short cuts off) with the guard band draw the short cuts' frame to the bit.
TEST_F(PropEdges, CrossingSpritesInEveryViewportDrawAsTheDriversClippingDoes) {
	ASSERT_EQ(RunLua("KOVAGfxDevice.getFrameBuffer():setRenderTable({})\n"
	                 "local image = KOVAImage.new() image:init(16, 16) math.randomseed(7)\n"
	                 "for y = 0, 15 do for x = 0, 15 do\n"
	                 "  image:setRGBA(x, y, math.random(), math.random(), math.random(), 0.25 + 0.75 * math.random())\n"
	                 "end end\n"
	                 "noise = KOVATexture.new() noise:load(image) noise:setFilter(KOVATexture.GL_NEAREST)\n"),
	          0);
	const char* kScene = R"(
local seed = ...
math.randomseed(seed)
local random = math.random
local function between(a, b) return a + (b - a) * random() end
-- x0, y0, x1, y1 in window pixels
local rects = { {-16, -8, 336, 248}, {40, 30, 200, 170}, {-1, 0, 320, 240}, {0, 0, 320, 240} }
local layers = {}
for _, r in ipairs(rects) do
	local w, h = r[3] - r[1], r[4] - r[2]
	local viewport = KOVAViewport.new()
	viewport:setSize(r[1], r[2], r[3], r[4])
	viewport:setScale(w, h)
	local camera = KOVACamera.new()
	camera:setOrtho(true)
	camera:setNearPlane(-1)
	local zoom, turn = between(0.7, 1.4), random() < 0.5 and between(-40, 40) or 0
	local cx, cy = between(-30, 30), between(-30, 30)
	camera:setScl(zoom, zoom)
	camera:setRot(0, 0, turn)
	camera:setLoc(cx, cy)
	local layer = KOVALayer.new()
	layer:setViewport(viewport)
	layer:setCamera(camera)
	layer:setSortMode(KOVALayer.SORT_NONE)
	local c, s = math.cos(math.rad(turn)), math.sin(math.rad(turn))
	-- The view's edges and corners (in the view's own units), into the world through the camera.
	local places = { {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1} }
	for i = 1, 64 do
		local place = places[(i - 1) % #places + 1]
		local vx = place[1] * w / 2 + (place[1] == 0 and between(-w / 2, w / 2) or between(-12, 12))
		local vy = place[2] * h / 2 + (place[2] == 0 and between(-h / 2, h / 2) or between(-12, 12))
		local x = cx + zoom * (c * vx - s * vy)
		local y = cy + zoom * (s * vx + c * vy)
		local deck = KOVAGfxQuad2D.new()
		deck:setTexture(noise)
		local hw, hh = between(4, 36), between(4, 36)
		deck:setRect(-hw, -hh, hw, hh)
		local prop = KOVAProp.new()
		prop:setDeck(deck)
		prop:setScl(between(0.5, 1.8), between(0.5, 1.8))
		if random() < 0.5 then prop:setRot(0, 0, between(0, 360)) end
		if random() < 0.5 then
			local parent = KOVATransform.new()
			parent:setLoc(x, y)
			parent:setRot(0, 0, between(0, 360))
			local k = between(0.6, 1.5)
			parent:setScl(k, k)
			prop:setParent(parent)
			prop:setLoc(between(-6, 6), between(-6, 6))
			kept[#kept + 1] = parent
		else
			prop:setLoc(x, y)
		end
		layer:insertProp(prop)
	end
	layers[#layers + 1] = layer
end
KOVAGfxDevice.getFrameBuffer():setRenderTable(layers)
KOVAGfxDevice.getFrameBuffer():setClearColor(0, 0, 0, 1)
)";
	KOVAGfxDevice& device = *KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	uint32_t total = 0;
	for (int seed = 1; seed <= 8; ++seed) {
		SCOPED_TRACE("scene " + std::to_string(seed));
		ASSERT_EQ(RunLua(std::string("kept = {} local f = loadstring([==[") + kScene + "]==]) f(" + std::to_string(seed) + ")"), 0);
		KOVANodeMgr::Get().RunQueue();
		KOVAGuardBand::SetOn(false);
		const std::vector<uint32_t> clipped = Render(true);
		EXPECT_EQ(device.GetGuardFactor(0), 1u);
		KOVAGuardBand::SetOn(true);
		const std::vector<uint32_t> general = Render(false);
		const std::vector<uint32_t> fast = Render(true);
		// The last layer drawn covers the window: its sprites went through the guard band.
		EXPECT_GT(device.GetGuardFactor(0), 1u);
		EXPECT_GT(device.GetGuardFactor(1), 1u);
		// Sprites reach every edge of the window (black where none is).
		uint32_t edges[4] = {};
		for (uint32_t i = 0; i < EDGE_WIDTH; ++i) {
			edges[0] += clipped[i] != 0xff000000u;
			edges[1] += clipped[(EDGE_HEIGHT - 1) * EDGE_WIDTH + i] != 0xff000000u;
		}
		for (uint32_t j = 0; j < EDGE_HEIGHT; ++j) {
			edges[2] += clipped[j * EDGE_WIDTH] != 0xff000000u;
			edges[3] += clipped[j * EDGE_WIDTH + EDGE_WIDTH - 1] != 0xff000000u;
		}
		for (uint32_t edge : edges) EXPECT_GT(edge, 20u);
		EXPECT_TRUE(fast == general);
		uint32_t differ = 0;
		for (size_t i = 0; i < fast.size(); ++i) differ += fast[i] != clipped[i];
		EXPECT_LE(differ, EDGE_WIDTH * EDGE_HEIGHT / 10000);
		total += differ;
	}
	printf("crossing sprites, 8 scenes of 256: %u of %u pixels differ between the driver's clipping and the guard band\n",
	       total, 8 * EDGE_WIDTH * EDGE_HEIGHT);
}
