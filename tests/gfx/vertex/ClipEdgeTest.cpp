// ClipEdgeTest.cpp: quads at the window's edge drawn into a headless GL frame and read back,
// against the very same clip-space vertices handed to GL untouched. A 640-texel black and
// white stripe texture (nearest filtering) on a 320-pixel sprite puts every pixel's sample
// point on a texel edge, so moving a corner by the smallest step shows in the frame.
#include <support/GfxFixtures.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <gfx/shaders/KOVAShader.h>
#include <core/registry/KOVAShortCuts.h>
#include <gfx/device/KOVAGuardBand.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr uint32_t WIDTH = 320;
constexpr uint32_t HEIGHT = 4;
constexpr uint32_t STRIPES = 640;

/// STRIPES x 1 texels, black and white in turn (texel 0 black), filtered to the nearest texel.
class StripeTexture : public TestTexture {
public:
	StripeTexture() { SetFilterBoth(GL_NEAREST); }
	void CreateGpuObject() override {
		std::vector<uint32_t> texels(STRIPES);
		for (uint32_t i = 0; i < STRIPES; ++i) texels[i] = (i & 1) ? 0xffffffffu : 0xff000000u;
		Upload(texels.data(), STRIPES, 1);
	}
};

struct ClipEdge : ::testing::Test {
	HeadlessEngine mEngine;
	Owned<StripeTexture> mStripes;

	void SetUp() override {
		ASSERT_TRUE(mEngine.Open(WIDTH, HEIGHT));
		mStripes->Reload();
	}
	void TearDown() override { mEngine.Close(); }
	static KOVAGfxDevice& Device() { return *KOVAGlobals::GetGlobal<KOVAGfxDevice>(); }

	/// The device ready for a textured quad, the frame cleared; world, view and projection
	/// as given (model to clip space on the processor).
	void Begin(const USMetaMatrix4x4<float>& world, const USMetaMatrix4x4<float>& proj) {
		KOVAGfxDevice& device = Device();
		device.SetFrameBuffer(nullptr);
		device.SetViewport(0.0f, (float)WIDTH, 0.0f, (float)HEIGHT);
		glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		device.SetBlendMode(GL_ONE, GL_ZERO);
		device.SetShaderPreset(KOVAShaderMgr::DECK2D_SHADER);
		device.SetTexture(mStripes.Get());
		device.SetPenColor(1.0f, 1.0f, 1.0f, 1.0f);
		device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
		device.SetPrimitiveType(GL_TRIANGLES);
		device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_PROJ);
		device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, world);
		device.SetVertexTransformIdentity(KOVAGfxDevice::VTX_VIEW_TRANSFORM);
		device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, proj);
	}
	static std::vector<uint32_t> Frame() {
		Device().Flush();
		return HeadlessEngine::ReadFrame(WIDTH, HEIGHT);
	}
	static uint32_t WhiteInRow(const std::vector<uint32_t>& frame, uint32_t row) {
		uint32_t white = 0;
		for (uint32_t x = 0; x < WIDTH; ++x) white += frame[row * WIDTH + x] == 0xffffffffu;
		return white;
	}
};

USMetaMatrix4x4<float> Scaling(float x, float y) {
	USMetaMatrix4x4<float> mtx;
	mtx.Ident();
	mtx.m[0] = x;
	mtx.m[5] = y;
	return mtx;
}

} // namespace

// A sprite the width of the window, its right edge flush with the window's edge or a hair
// past it (2^-21 and 2^-20 of its half-width): the draw's corners land a few rounding steps
// outside the clip volume. Regression: such corners were moved onto the edge with their
// texture coordinates kept, stretching the texture; with nearest filtering, 309 pixels of a
// row came out white where the unmoved vertices give none. Every quad path must give the
// frame of the product's own vertices, whatever the driver does with corners outside.
TEST_F(ClipEdge, StripesAtTheWindowEdgeAreTheFrameOfTheUnmovedVertices) {
	const USMetaVec2D<float> corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	const USMetaVec2D<float> uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	// Window pixels, y down, to clip space.
	USMetaMatrix4x4<float> proj = Scaling(2.0f / WIDTH, -2.0f / HEIGHT);
	proj.m[12] = -1.0f;
	proj.m[13] = 1.0f;
	const float sizeX = (float)WIDTH, sizeY = (float)HEIGHT;

	const std::pair<const char*, std::function<void(KOVAGfxDevice&)>> paths[] = {
		{"sprite path", [&](KOVAGfxDevice& d) { d.EmitQuadScaled(corners, uvs, 0.0f, 0.0f, 0.0f, sizeX, sizeY); }},
		{"2D quad",
		 [&](KOVAGfxDevice& d) {
			 const USMetaVec2D<float> sized[4] = {{0, 0}, {sizeX, 0}, {sizeX, sizeY}, {0, sizeY}};
			 d.EmitQuad2D(sized, uvs);
		 }},
		{"homogeneous quad",
		 [&](KOVAGfxDevice& d) { d.EmitQuadOffsetScale(corners, uvs, 0.0f, 0.0f, 0.0f, sizeX, sizeY, 0, 0, 1, 1); }},
	};
	// How far past the edge, as a share of the window's width (half the sprite's half-width).
	const float pastEdge[] = {0.0f, std::ldexp(1.0f, -22), std::ldexp(1.0f, -21)};
	for (float past : pastEdge) {
		const USMetaMatrix4x4<float> world = Scaling(1.0f + past, 1.0f);

		// The processor's own steps on each corner (the general paths: no guard band).
		USMetaVec4D<float> clip[4];
		USMetaVec2D<float> clipUVs[4];
		{
			KOVAShortCuts::Scope general(false);
			KOVAGuardBand::SetOn(false);
			Begin(world, proj);
			for (int i = 0; i < 4; ++i) {
				clip[i].Init(corners[i].mX * sizeX, corners[i].mY * sizeY, 0.0f, 1.0f);
				Device().TransformVertex(clip[i]);
				clipUVs[i] = uvs[i];
			}
		}
		USMetaMatrix4x4<float> identity;
		identity.Ident();
		// The guard band off, then on: the reference is those vertices drawn with every
		// transform the identity, so nothing touches them on their way to GL (the guard band
		// only divides them by a power of two, exactly); every path draws its frame.
		std::vector<uint32_t> references[2];
		for (bool on : {false, true}) {
			KOVAGuardBand::SetOn(on);
			Begin(identity, identity);
			ASSERT_FALSE(Device().IsCpuWorldStepNeeded());
			ASSERT_EQ(Device().IsCpuVertexTransformNeeded(), Device().GetGuardFactor(0) > 1);
			Device().EmitQuad(clip, clipUVs);
			const std::vector<uint32_t> expected = Frame();
			references[on] = expected;
			// The sprite covers the frame: every pixel is a texel, black or white (sample
			// points on texel edges all fall the same way in a row, so which colour depends
			// on the last bits of the vertices).
			uint32_t texels = 0;
			for (uint32_t pixel : expected) texels += pixel == 0xffffffffu || pixel == 0xff000000u;
			EXPECT_EQ(texels, WIDTH * HEIGHT);
			const uint32_t white = WhiteInRow(expected, 1);
			for (const auto& path : paths) {
				SCOPED_TRACE(std::string(path.first) + (on ? ", guard band" : ", the driver's clipping") + ", past the edge by " +
				             std::to_string(past * WIDTH) + " pixels");
				Begin(world, proj);
				path.second(Device());
				const std::vector<uint32_t> frame = Frame();
				EXPECT_EQ(WhiteInRow(frame, 1), white);
				EXPECT_TRUE(frame == expected);
			}
		}
		KOVAGuardBand::SetOn(true);
		// Corners past the edge: the guard band off, the frame is what the driver's clipping makes
		// of them (new corners on the edge, their texture coordinates interpolated and
		// rounded), the guard band's the unclipped triangles' own. With every sample point on
		// a texel edge that rounding may pick the neighbouring texel in a few pixels (a
		// stripe's width is one pixel: black for white), never another colour, never
		// another count in a row; flush with the edge, nothing is clipped and they agree.
		uint32_t differ = 0;
		for (size_t i = 0; i < references[0].size(); ++i) differ += references[0][i] != references[1][i];
		if (past == 0.0f) {
			EXPECT_EQ(differ, 0u);
		}
		EXPECT_EQ(WhiteInRow(references[0], 1), WhiteInRow(references[1], 1));
		RecordProperty("differing_pixels_" + std::to_string(past), (int)differ);
		printf("stripes past the edge by %g of the width: %u of %u pixels differ between the driver's clip and the guard band\n",
		       past, differ, WIDTH * HEIGHT);
	}
}

// A sprite whose corner lies on the window's edge in pixels lands exactly on the clip volume's
// edge, so no draw crosses it: the projection a viewport of window pixels makes (y down, origin
// at the top left, as a game sets it), sprites moved by their world matrix to touch each edge,
// for window sizes whose scale 2 / size is not exact in a float. Regression: the world matrix
// and the projection were multiplied first, which rounded twice and put a corner at
// 1.0000001 (320 x 240, a 32-pixel sprite at x = 288). For a few sizes (97 is one) the
// rounded scale times the size is just below 2: the corner lands one step inside, never past.
TEST_F(ClipEdge, ACornerOnTheWindowsEdgeInPixelsLandsOnTheClipVolumesEdge) {
	const USMetaVec2D<float> corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	const USMetaVec2D<float> uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	struct Size {
		float mW, mH;
		bool mExact;
	};
	const Size sizes[] = {{320, 240, true},  {640, 480, true},  {300, 200, true}, {1024, 768, true},
	                      {333, 257, true}, {1366, 767, true}, {97, 97, false}};
	const float sprites[] = {32.0f, 17.0f, 1.0f, 64.5f};
	const float stepInside = 1.0f - std::ldexp(1.0f, -23);
	for (const Size& size : sizes) {
		const float w = size.mW, h = size.mH;
		USMetaMatrix4x4<float> proj = Scaling(2.0f / w, -2.0f / h);
		proj.m[12] = -1.0f;
		proj.m[13] = 1.0f;
		for (float side : sprites) {
			SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", sprite " + std::to_string(side));
			// At the top left, then at the bottom right.
			const float places[2][2] = {{0.0f, 0.0f}, {w - side, h - side}};
			for (const auto& place : places) {
				USMetaMatrix4x4<float> world = Scaling(1.0f, 1.0f);
				world.m[12] = place[0];
				world.m[13] = place[1];
				Begin(world, proj);
				KOVAGfxDevice& device = Device();
				device.EmitQuadScaled(corners, uvs, 0.0f, 0.0f, 0.0f, side, side);
				// In clip coordinates before the guard band's exact division.
				const float guard[2] = {(float)device.GetGuardFactor(0), (float)device.GetGuardFactor(1)};
				float xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
				for (const QuadVertex& vertex : BatchQuadVertices(device, 6)) {
					xMin = std::fmin(xMin, vertex.mX * guard[0]);
					xMax = std::fmax(xMax, vertex.mX * guard[0]);
					yMin = std::fmin(yMin, vertex.mY * guard[1]);
					yMax = std::fmax(yMax, vertex.mY * guard[1]);
				}
				// The corners on the window's edges, as far out as they reach.
				const float reach[2] = {place[0] == 0.0f ? -xMin : xMax, place[0] == 0.0f ? yMax : -yMin};
				for (float edge : reach) {
					if (size.mExact) {
						EXPECT_EQ(edge, 1.0f);
					} else {
						EXPECT_LE(edge, 1.0f);
						EXPECT_GE(edge, stepInside);
					}
				}
				device.Flush();
			}
		}
	}
}

// The guard band widens the viewport only where nothing but the frame's own pixels can change:
// triangles in clip space made on the processor, through a built-in program that passes
// positions through, in a viewport with an even extent (one in part of the frame buffer has its
// draws cut to it: GuardBandTest's split screens). Each case's factors after its state is set;
// the widened viewport is read back from GL.
TEST_F(ClipEdge, TheGuardBandWidensOnlyWhereItChangesNoPixel) {
	struct Case {
		const char* mName;
		std::function<void(KOVAGfxDevice&)> mSet;
		bool mX, mY;  // widened in x, in y
	};
	Owned<KOVAShader> custom;
	const Case cases[] = {
		{"sprites", [](KOVAGfxDevice&) {}, true, true},
		{"guard band off", [](KOVAGfxDevice& d) { KOVAGuardBand::SetOn(false); d.SetPrimitiveType(GL_LINES); d.SetPrimitiveType(GL_TRIANGLES); }, false, false},
		{"lines", [](KOVAGfxDevice& d) { d.SetPrimitiveType(GL_LINES); }, false, false},
		{"points", [](KOVAGfxDevice& d) { d.SetPrimitiveType(GL_POINTS); }, false, false},
		{"mesh program", [](KOVAGfxDevice& d) { d.SetShaderPreset(KOVAShaderMgr::MESH_SHADER); }, false, false},
		{"line program", [](KOVAGfxDevice& d) { d.SetShaderPreset(KOVAShaderMgr::LINE_SHADER); }, true, true},
		{"a script's program",
		 [&](KOVAGfxDevice& d) {
			 KOVAShader* deck = KOVAGlobals::GetGlobal<KOVAShaderMgr>()->AffirmShader(KOVAShaderMgr::DECK2D_SHADER);
			 custom->SetSources(deck->GetVertexSource().c_str(), "void main() { gl_FragColor = vec4(1.0); }");
			 d.SetShader(custom.Get());
		 },
		 false, false},
		{"vertices in clip space", [](KOVAGfxDevice& d) { d.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_PROJ, KOVAGfxDevice::VTX_STAGE_PROJ); }, false, false},
		{"vertices to view space", [](KOVAGfxDevice& d) { d.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_VIEW); }, false, false},
		{"part of the frame's width", [](KOVAGfxDevice& d) { d.SetViewport(0.0f, WIDTH / 2.0f, 0.0f, (float)HEIGHT); }, true, true},
		{"part of the frame", [](KOVAGfxDevice& d) { d.SetViewport(10.0f, WIDTH / 2.0f, 1.0f, 3.0f); }, true, true},
		{"part of the frame, an odd extent", [](KOVAGfxDevice& d) { d.SetViewport(10.0f, WIDTH / 2.0f + 1.0f, 1.0f, 2.0f); }, false, false},
		{"odd width", [](KOVAGfxDevice& d) { d.SetViewport(0.0f, WIDTH + 1.0f, 0.0f, (float)HEIGHT); }, false, true},
		{"beyond the frame", [](KOVAGfxDevice& d) { d.SetViewport(-10.0f, WIDTH + 10.0f, -2.0f, HEIGHT + 2.0f); }, true, true},
	};
	USMetaMatrix4x4<float> identity;
	identity.Ident();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		KOVAShortCuts::Scope scope(true);
		Begin(identity, identity);
		KOVAGfxDevice& device = Device();
		c.mSet(device);
		EXPECT_EQ(device.GetGuardFactor(0) > 1, c.mX);
		EXPECT_EQ(device.GetGuardFactor(1) > 1, c.mY);
		GLint viewport[4] = {};
		glGetIntegerv(GL_VIEWPORT, viewport);
		const USMetaRect<float>& rect = device.GetViewRect();
		const int64_t width = (int64_t)(rect.mXMax - rect.mXMin + 0.5f), height = (int64_t)(rect.mYMax - rect.mYMin + 0.5f);
		EXPECT_EQ(viewport[2], width * device.GetGuardFactor(0));
		EXPECT_EQ(viewport[3], height * device.GetGuardFactor(1));
		// The same centre, in whole pixels.
		EXPECT_EQ(2 * (int64_t)viewport[0] + viewport[2], 2 * (int64_t)rect.mXMin + width);
		device.SetShaderPreset(KOVAShaderMgr::DECK2D_SHADER);  // let go of the script's program
		KOVAGuardBand::SetOn(true);
	}
}

// The batch draws quads of the position-UV-colour preset by index, four corners each, and
// without z and w while every corner has z 0 and w 1; the same quads through that layout
// bound as any other format go as their two triangles' six vertices each. Quads in clip
// space, many crossing the window's edges, half of them mirrored, in random colours and
// overlapping under blending: flat runs long enough to fill a batch, then flat runs broken
// by quads with z 0.25, with w 2 (x and y doubled) or with z -0, which widen the batch's
// flat quads. The same frame to the bit, with back faces drawn and culled.
TEST_F(ClipEdge, QuadsDrawnByIndexAreTheFrameOfTheirTriangles) {
	struct Quad {
		USMetaVec4D<float> mCorners[4];
		USMetaVec2D<float> mUVs[4];
		uint32_t mColor;
	};
	std::mt19937 random(11);
	auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
	std::vector<Quad> quads(900);
	for (size_t n = 0; n < quads.size(); ++n) {
		Quad& q = quads[n];
		const float x = uniform(-1.3f, 1.1f), y = uniform(-1.6f, 1.2f), h = uniform(0.3f, 2.5f);
		const float w = uniform(0.002f, 0.5f) * (random() % 2 ? 1.0f : -1.0f);
		// Flat: the first 350 (more than a batch of 28-byte quads holds), then 20 of each 23.
		const uint32_t kind = n < 350 || (n % 23) < 20 ? 0 : 1 + random() % 3;
		const float z = kind == 1 ? 0.25f : kind == 3 ? -0.0f : 0.0f, scale = kind == 2 ? 2.0f : 1.0f;
		const float xy[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
		for (int i = 0; i < 4; ++i) {
			q.mCorners[i].Init(xy[i][0] * scale, xy[i][1] * scale, z, scale);
			q.mUVs[i].Init(uniform(0.0f, 1.0f), uniform(0.0f, 1.0f));
		}
		q.mColor = (uint32_t)random();
	}
	USMetaMatrix4x4<float> identity;
	identity.Ident();
	auto draw = [&](bool byIndex, uint32_t cull) {
		Begin(identity, identity);
		KOVAGfxDevice& device = Device();
		device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_PROJ, KOVAGfxDevice::VTX_STAGE_PROJ);
		if (!byIndex) {
			KOVAVertexFormat* format = KOVAGlobals::GetGlobal<KOVAVertexFormatMgr>()->GetFormat(KOVAVertexFormatMgr::XYZW_UV_COLOR);
			device.ClearVertexFormat();
			device.SetVertexFormat(format, (void*)device.GetBatchBuffer());
		}
		device.SetBlendMode(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
		device.SetCullFunc(cull);
		for (const Quad& q : quads) {
			Quad copy = q;
			device.SetPenColorPacked(q.mColor);
			device.EmitQuad(copy.mCorners, copy.mUVs);
		}
		EXPECT_EQ(device.HoldsQuads(), byIndex);
		std::vector<uint32_t> frame = Frame();
		device.SetCullFunc(0);
		return frame;
	};
	for (uint32_t cull : {0u, (uint32_t)GL_BACK}) {
		SCOPED_TRACE(cull);
		const std::vector<uint32_t> triangles = draw(false, cull);
		const std::vector<uint32_t> indexed = draw(true, cull);
		uint32_t background = 0, differ = 0;
		for (size_t i = 0; i < indexed.size(); ++i) {
			background += triangles[i] == 0xffff0000u;
			differ += indexed[i] != triangles[i];
		}
		EXPECT_LT(background, indexed.size() / 10) << "the quads cover the frame";
		EXPECT_EQ(differ, 0u);
	}
}
