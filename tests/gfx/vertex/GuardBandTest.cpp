// GuardBandTest.cpp: the guard band against the GL driver's own clipping at the window sizes
// players use: sprites reaching far past the window's corners and edges, huge and rotated,
// under cameras from 100 times zoomed in to 40 times zoomed out, drawn both ways into a
// headless GL frame of each size and read back.
#include <support/GfxFixtures.h>
#include <gfx/device/KOVAGuardBand.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct WindowSize {
	uint32_t mW, mH;
};

// The common sizes, then odd ones: an odd width (widened in y only), a height just past a
// tile, a small window.
const WindowSize kSizes[] = {{800, 600},  {1024, 768}, {1366, 768}, {1920, 1080}, {2040, 1080},
                             {2560, 1440}, {1023, 768}, {1600, 902}, {250, 180}};

/// Where two frames differ: every pixel, and those no move of an edge by less than a pixel
/// explains: a pixel of a 2 x 2 block that differs whole (a band of pixel centres narrower
/// than a pixel holds none), or one inside the frame whose colour in neither frame lies in
/// the other's 3 x 3 neighbourhood (a triangle lost or drawn apart; on the frame's border
/// what an edge moved in from may lie beyond it).
struct Difference {
	uint64_t mDiffer = 0;
	uint64_t mUnexplained = 0;
	int64_t mFirstX = -1, mFirstY = -1;  ///< the first unexplained pixel, window y up
};

bool InNeighbourhood(const std::vector<uint32_t>& frame, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t color) {
	for (uint32_t j = y ? y - 1 : 0; j <= y + 1 && j < h; ++j) {
		for (uint32_t i = x ? x - 1 : 0; i <= x + 1 && i < w; ++i) {
			if (frame[j * w + i] == color) return true;
		}
	}
	return false;
}

Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t w, uint32_t h) {
	Difference d;
	auto differs = [&](uint32_t x, uint32_t y) { return x < w && y < h && a[y * w + x] != b[y * w + x]; };
	for (uint32_t y = 0; y < h; ++y) {
		if (!memcmp(&a[y * w], &b[y * w], w * sizeof(uint32_t))) continue;
		for (uint32_t x = 0; x < w; ++x) {
			if (!differs(x, y)) continue;
			++d.mDiffer;
			const uint32_t pa = a[y * w + x], pb = b[y * w + x];
			const bool block = differs(x + 1, y) && differs(x, y + 1) && differs(x + 1, y + 1);
			const bool border = x == 0 || y == 0 || x + 1 == w || y + 1 == h;
			if (!block && (border || InNeighbourhood(b, w, h, x, y, pa) || InNeighbourhood(a, w, h, x, y, pb))) continue;
			if (!d.mUnexplained++) {
				d.mFirstX = x;
				d.mFirstY = y;
			}
		}
	}
	return d;
}

uint32_t CountColor(const std::vector<uint32_t>& frame, uint32_t color) {
	return (uint32_t)std::count(frame.begin(), frame.end(), color);
}

// One layer over the whole window, one world unit a pixel before the camera (y up, the
// origin at the window's centre); an 8 x 8 texture of random opaque colours sampled at the
// nearest texel, so that a texel's edge moved by the last bits of a vertex shows.
const char* kSetUp = R"(
local w, h = ...
viewport = KOVAViewport.new() viewport:setSize(w, h) viewport:setScale(w, h)
camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1)
layer = KOVALayer.new() layer:setViewport(viewport) layer:setCamera(camera)
layer:setSortMode(KOVALayer.SORT_NONE)
KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})
KOVAGfxDevice.getFrameBuffer():setClearColor(0, 0, 0, 1)
local image = KOVAImage.new() image:init(8, 8) math.randomseed(5)
for y = 0, 7 do for x = 0, 7 do image:setRGBA(x, y, math.random(), math.random(), math.random(), 1) end end
noise = KOVATexture.new() noise:load(image) noise:setFilter(KOVATexture.GL_NEAREST)
image = KOVAImage.new() image:init(2, 2) image:fillRect(0, 0, 2, 2, 1, 1, 1, 1)
white = KOVATexture.new() white:load(image) white:setFilter(KOVATexture.GL_NEAREST)
-- A sprite of the texture covering x0..x1, y0..y1 in window pixels about the centre (y up).
function sprite(texture, x0, y0, x1, y1)
	local deck = KOVAGfxQuad2D.new()
	deck:setTexture(texture)
	deck:setRect((x0 - x1) / 2, (y0 - y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2)
	local prop = KOVAProp.new()
	prop:setDeck(deck)
	prop:setLoc((x0 + x1) / 2, (y0 + y1) / 2)
	layer:insertProp(prop)
	return prop
end
)";

// A random scene (seed, width, height, camera kind 1-4): see the tests below.
const char* kRandomScene = R"(
local seed, w, h, cameraKind = ...
math.randomseed(seed)
local random = math.random
local function between(a, b) return a + (b - a) * random() end
local function logBetween(a, b) return math.exp(between(math.log(a), math.log(b))) end
-- World units a pixel, the camera's turn and place.
local grid = cameraKind == 4
local zoom = ({between(0.5, 2), 40, between(0.7, 1.4), 0.01})[cameraKind]
local turn = cameraKind == 3 and between(-180, 180) or 0
local cx, cy = between(-50, 50) * zoom, between(-50, 50) * zoom
-- On the grid: at whole world units, or half a pixel off them.
if grid then cx, cy = random(-5, 5) + math.floor(seed / 4) % 2 * 0.005, random(-5, 5) + math.floor(seed / 4) % 2 * 0.005 end
camera:setScl(zoom, zoom) camera:setRot(0, 0, turn) camera:setLoc(cx, cy)
local c, s = math.cos(math.rad(turn)), math.sin(math.rad(turn))
layer:clear()
local hw, hh = w / 2, h / 2
for i = 1, 38 do
	-- The sprite's rectangle in window pixels about the centre (y up), and a turn of its own
	-- about its middle.
	local x0, y0, x1, y1, rot = 0, 0, 0, 0, 0
	-- Huge ones first, as a game draws its backgrounds, then small ones, those reaching far last.
	local kind = i <= 6 and 2 or i <= 22 and 3 or 0
	if kind < 2 then
		local ox, oy = 0, 0
		while ox == 0 and oy == 0 do ox, oy = random(-1, 1), random(-1, 1) end
		local reach = logBetween(64, 1e6)
		local function span(o, half)
			if o == 0 then
				local length, middle = logBetween(4, 1e6), between(-half, half)
				return middle - length / 2, middle + length / 2
			end
			local inside = between(1, 64)
			return o * (half - inside), o * (half + reach)
		end
		x0, x1 = span(ox, hw)
		y0, y1 = span(oy, hh)
		if random() < 0.3 and not grid then rot = between(-3, 3) end
	elseif kind == 2 then
		local sw, sh = logBetween(100, 1e6), logBetween(100, 1e6)
		local mx, my = between(-w, w), between(-h, h)
		x0, x1, y0, y1 = mx - sw / 2, mx + sw / 2, my - sh / 2, my + sh / 2
		rot = between(0, 360)
	else
		local sw, sh = between(8, 300), between(8, 300)
		local mx = random() < 0.5 and between(-hw, hw) or (random() < 0.5 and -hw or hw)
		local my = random() < 0.5 and between(-hh, hh) or (random() < 0.5 and -hh or hh)
		x0, x1, y0, y1 = mx - sw / 2, mx + sw / 2, my - sh / 2, my + sh / 2
		if random() < 0.5 and not grid then rot = between(0, 360) end
	end
	if x1 < x0 then x0, x1 = x1, x0 end
	if y1 < y0 then y0, y1 = y1, y0 end
	local deck = KOVAGfxQuad2D.new()
	deck:setTexture(noise)
	local prop = KOVAProp.new()
	prop:setDeck(deck)
	if grid and rot == 0 then
		-- From a whole world unit, 8 units or more across: a texel a unit or more.
		local wx, wy = math.floor(cx + zoom * x0 + 0.5), math.floor(cy + zoom * y0 + 0.5)
		local ww, wh = 8 * math.max(1, math.floor(zoom * (x1 - x0) / 8)), 8 * math.max(1, math.floor(zoom * (y1 - y0) / 8))
		deck:setRect(-ww / 2, -wh / 2, ww / 2, wh / 2)
		prop:setLoc(wx + ww / 2, wy + wh / 2)
	else
		-- Into the world through the camera.
		local vx, vy = (x0 + x1) / 2, (y0 + y1) / 2
		deck:setRect(zoom * (x0 - x1) / 2, zoom * (y0 - y1) / 2, zoom * (x1 - x0) / 2, zoom * (y1 - y0) / 2)
		prop:setLoc(cx + zoom * (c * vx - s * vy), cy + zoom * (s * vx + c * vy))
		prop:setRot(0, 0, turn + rot)
	end
	layer:insertProp(prop)
end
)";

struct GuardBandScenes : ::testing::Test {
	HeadlessEngine mEngine;
	uint32_t mW = 0, mH = 0;

	void Open(const WindowSize& size) {
		mEngine.Close();
		mW = size.mW;
		mH = size.mH;
		ASSERT_TRUE(mEngine.Open(mW, mH));
		Run(kSetUp, std::to_string(mW) + ", " + std::to_string(mH));
	}
	void TearDown() override {
		KOVAGuardBand::SetOn(true);
		mEngine.Close();
	}
	static void Run(const char* chunk, const std::string& args) {
		ASSERT_EQ(RunLua(std::string("local f = loadstring([==[") + chunk + "]==]) f(" + args + ")"), 0);
		KOVANodeMgr::Get().RunQueue();
	}
	static KOVAGfxDevice& Device() { return *KOVAGlobals::GetGlobal<KOVAGfxDevice>(); }
	/// The frame with the guard band on or off.
	std::vector<uint32_t> Render(bool guard) {
		KOVAGuardBand::SetOn(guard);
		AKURender();
		return HeadlessEngine::ReadFrame(mW, mH);
	}
	/// The same, only the side x side pixels at a corner (0 bottom left, 1 bottom right, 2 top
	/// left, 3 top right).
	std::vector<uint32_t> RenderCorner(bool guard, int corner, uint32_t side) {
		KOVAGuardBand::SetOn(guard);
		AKURender();
		std::vector<uint32_t> pixels(side * side);
		glReadPixels(corner & 1 ? (GLint)(mW - side) : 0, corner & 2 ? (GLint)(mH - side) : 0, (GLsizei)side, (GLsizei)side,
		             GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		return pixels;
	}
	/// The random scenes (kRandomScene) at kSizes[first] up to kSizes[end], eight at each.
	void RandomScenes(uint32_t first, uint32_t end) {
		const char* kCameras[] = {"as it comes", "40 times zoomed out", "turned", "100 times zoomed in on a grid"};
		uint64_t differ[4] = {}, pixels[4] = {};
		double most[4] = {};  // the largest share of a frame
		for (uint32_t i = first; i < end; ++i) {
			Open(kSizes[i]);
			uint64_t sizeDiffer[4] = {}, sizePixels[4] = {};
			for (int seed = 1; seed <= 8; ++seed) {
				const int cameraKind = 1 + (seed - 1) % 4;
				SCOPED_TRACE(Name() + ", scene " + std::to_string(seed) + ", camera " + kCameras[cameraKind - 1]);
				Run(kRandomScene, std::to_string(seed) + ", " + std::to_string(mW) + ", " + std::to_string(mH) + ", " +
				                std::to_string(cameraKind));
				const std::vector<uint32_t> clipped = Render(false);
				const std::vector<uint32_t> guarded = Render(true);
				EXPECT_GT(Device().GetGuardFactor(0) * Device().GetGuardFactor(1), 1u);
				EXPECT_LT(CountColor(clipped, 0xff000000u), mW * mH / 2) << "the sprites cover the window";
				const Difference d = Compare(guarded, clipped, mW, mH);
				EXPECT_EQ(d.mUnexplained, 0u) << "first at (" << d.mFirstX << ", " << d.mFirstY << "), window y up";
				differ[cameraKind - 1] += d.mDiffer;
				pixels[cameraKind - 1] += mW * mH;
				sizeDiffer[cameraKind - 1] += d.mDiffer;
				sizePixels[cameraKind - 1] += mW * mH;
				const double share = (double)d.mDiffer / (mW * mH);
				if (share > most[cameraKind - 1]) most[cameraKind - 1] = share;
			}
			for (int k = 0; k < 4; ++k) {
				printf("guard band against the driver's clipping at %s, camera %s: %llu of %llu pixels differ (%.2g %%)\n",
				       Name().c_str(), kCameras[k], (unsigned long long)sizeDiffer[k], (unsigned long long)sizePixels[k],
				       100.0 * sizeDiffer[k] / sizePixels[k]);
			}
		}
		for (int k = 0; k < 4; ++k) {
			printf("guard band against the driver's clipping, camera %s: %llu of %llu pixels differ (%.2g %%), at most %.2g %% of a frame\n",
			       kCameras[k], (unsigned long long)differ[k], (unsigned long long)pixels[k], 100.0 * differ[k] / pixels[k],
			       100.0 * most[k]);
			RecordProperty(std::string("differing_pixels_") + std::to_string(k), (int)differ[k]);
		}
	}
	std::string Name() const { return std::to_string(mW) + " x " + std::to_string(mH); }
};

/// One window size (kSizes[GetParam()]) a test, so that each stays short on a busy machine.
struct GuardBandAtSize : GuardBandScenes, ::testing::WithParamInterface<uint32_t> {};

std::string SizeName(const ::testing::TestParamInfo<uint32_t>& info) {
	return std::to_string(kSizes[info.param].mW) + "x" + std::to_string(kSizes[info.param].mH);
}

} // namespace

// Regression: a sprite reaching 4,000 units or more past the bottom-left corner with a 30 x 30
// corner inside the window drew nothing at 800 x 600 up to 2040 x 1080, and a 4,096-pixel
// background sliding in from the corner was missing for its first 64 steps: the viewport was
// widened up to the driver's largest (8 to 64 times the window), where Mesa's rasteriser
// loses a large triangle whose visible part lies within one of its tiles. Every corner, sprites
// reaching from 1,000 to 1,000,000 pixels past it; then the background one pixel a step.
TEST_P(GuardBandAtSize, SpritesReachingFarPastACornerAreDrawn) {
	const float reaches[] = {1000.0f, 2900.0f, 4000.0f, 8000.0f, 100000.0f, 1000000.0f};
	{
		Open(kSizes[GetParam()]);
		SCOPED_TRACE(Name());
		const float hw = mW / 2.0f, hh = mH / 2.0f;
		for (float reach : reaches) {
			for (int corner = 0; corner < 4; ++corner) {
				SCOPED_TRACE("reach " + std::to_string(reach) + ", corner " + std::to_string(corner));
				const float sx = corner & 1 ? 1.0f : -1.0f, sy = corner & 2 ? 1.0f : -1.0f;
				// 30 pixels inside on each axis, reach pixels outside.
				const float x0 = sx * (hw - 30.0f), x1 = sx * (hw + reach), y0 = sy * (hh - 30.0f), y1 = sy * (hh + reach);
				char text[256];
				snprintf(text, sizeof(text), "layer:clear() sprite(white, %.9g, %.9g, %.9g, %.9g)", x0 < x1 ? x0 : x1,
				         y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0);
				ASSERT_EQ(RunLua(text), 0);
				KOVANodeMgr::Get().RunQueue();
				const std::vector<uint32_t> clipped = RenderCorner(false, corner, 128);
				const std::vector<uint32_t> guarded = RenderCorner(true, corner, 128);
				EXPECT_EQ(CountColor(clipped, 0xffffffffu), 900u);
				EXPECT_EQ(CountColor(guarded, 0xffffffffu), 900u);
				EXPECT_TRUE(guarded == clipped);
			}
		}
		// The guard band was in use (an odd width is widened in y only).
		EXPECT_GT(Device().GetGuardFactor(0) * Device().GetGuardFactor(1), 1u);

		// A 4,096-pixel background sliding in from the bottom-left corner, diagonally one
		// pixel a step: k x k pixels of it inside at step k, as the driver's clipping draws it.
		ASSERT_EQ(RunLua("layer:clear() background = sprite(white, 0, 0, 4096, 4096)"), 0);
		for (int k = 1; k <= 100; k += k < 70 ? 1 : 10) {
			char text[128];
			snprintf(text, sizeof(text), "background:setLoc(%.9g, %.9g)", -hw - 2048.0f + k, -hh - 2048.0f + k);
			ASSERT_EQ(RunLua(text), 0);
			KOVANodeMgr::Get().RunQueue();
			EXPECT_EQ(CountColor(RenderCorner(true, 0, 128), 0xffffffffu), (uint32_t)(k * k)) << "step " << k;
		}
	}
}

// Random scenes at each size: huge sprites about the window at any angle drawn first,
// small ones crossing the edges, then sprites reaching up to a million pixels past a corner or
// an edge with at most 64 x 64 pixels of them inside (some turned a little), under a camera
// as it comes, 40 times zoomed out, turned, or 100 times zoomed in on a grid: sprites at whole
// world units, a texel 100 pixels wide, the camera half a pixel off in every other scene, so
// that the edges of the sprites and their texels lie on the pixels' centres or between them.
// Against the driver's clipping every differing pixel is an edge moved by less than a pixel
// (Compare). How many pixels differ is measured and printed per camera (the README gives the
// figures). With the viewport widened as far as the driver allows, six of the sizes lose
// sprites reaching past the bottom-left corner here.
TEST_P(GuardBandAtSize, RandomScenesOfHugeSpritesDrawAsTheDriversClippingDoes) { RandomScenes(GetParam(), GetParam() + 1); }

INSTANTIATE_TEST_SUITE_P(WindowSizes, GuardBandAtSize, ::testing::Range(0u, (uint32_t)(sizeof(kSizes) / sizeof(kSizes[0]))),
                         SizeName);

// Split screens: the layer's viewport in a quarter of a 1280 x 720 window, in each quarter, and
// in a band inside it, where the guard band widens the viewport and cuts the draws to it with
// the scissor test. The random scenes above drawn there against the driver's clipping: every
// differing pixel an edge moved by less than a pixel (a sprite drawn past the viewport would
// differ in whole blocks), the viewport widened each time.
TEST_F(GuardBandScenes, SplitScreenViewportsDrawAsTheDriversClippingDoes) {
	Open({1280, 720});
	const char* kViews[] = {"0, 0, 640, 360", "640, 0, 1280, 360", "0, 360, 640, 720", "640, 360, 1280, 720", "100, 200, 1100, 520"};
	for (const char* view : kViews) {
		ASSERT_EQ(RunLua(std::string("viewport:setSize(") + view + ")"), 0);
		for (int seed = 1; seed <= 4; ++seed) {
			SCOPED_TRACE(std::string("viewport ") + view + ", scene " + std::to_string(seed));
			Run(kRandomScene, std::to_string(seed) + ", " + std::to_string(mW) + ", " + std::to_string(mH) + ", " + std::to_string(seed));
			const std::vector<uint32_t> clipped = Render(false);
			const std::vector<uint32_t> guarded = Render(true);
			EXPECT_GT(Device().GetGuardFactor(0) * Device().GetGuardFactor(1), 1u);
			EXPECT_LT(CountColor(clipped, 0xff000000u), mW * mH) << "the sprites show";
			const Difference d = Compare(guarded, clipped, mW, mH);
			EXPECT_EQ(d.mUnexplained, 0u) << "first at (" << d.mFirstX << ", " << d.mFirstY << "), window y up";
		}
	}
}
