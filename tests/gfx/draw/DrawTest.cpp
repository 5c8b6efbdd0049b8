// DrawTest.cpp: immediate drawing as the vertices it puts in the batch (recorded on the
// null backend), runs longer than the batch split across draws, debug-line styles, and
// rectangles and textures read back from a headless GL context.
#include <support/GfxFixtures.h>
#include <gfx/draw/KOVADebugLines.h>
#include <gfx/draw/KOVADraw.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <cmath>
#include <cstring>

namespace {

using Drawing = RecordedDeviceTest;
using DrawReadback = HeadlessGLTest;

struct LineVertex {
	float mX, mY, mZ, mW;
	uint32_t mColor;
};
static_assert(sizeof(LineVertex) == 20, "preset 0 layout");

struct Draw {
	uint32_t mMode;
	std::vector<LineVertex> mVertices;
};

/// What each glDrawArrays drew, in the line layout.
struct DrawCapture {
	std::vector<Draw> mDraws;
	void Attach(KOVAGLRecorder& gl, KOVAGfxDevice& device) {
		gl.mOnCall = [this, &device](const KOVAGLCall& call) {
			if (strcmp(call.mName, "glDrawArrays") != 0) return;
			Draw draw;
			draw.mMode = (uint32_t)call.Arg(0);
			draw.mVertices.resize((size_t)call.Arg(2));
			memcpy(draw.mVertices.data(), device.GetVertexData(), draw.mVertices.size() * sizeof(LineVertex));
			mDraws.push_back(draw);
		};
	}
};

struct Point {
	float mX, mY, mZ;
};

} // namespace

TEST_F(Drawing, EachFunctionWritesItsPrimitive) {
	KOVAGfxDevice& device = Device();
	KOVADraw::BindVectorPresets();
	ASSERT_EQ(RunLua("curve = KOVAAnimCurve.new() curve:reserveKeys(2)\n"
	                 "curve:setKey(1, 0, 0, KOVAEaseType.LINEAR) curve:setKey(2, 1, 10, KOVAEaseType.LINEAR)"),
	          0);

	struct Case {
		const char* mScript;
		std::vector<uint32_t> mModes;  ///< one per draw
		std::vector<Point> mVertices;  ///< all draws' vertices in order (empty: check the count only)
		size_t mCount;
	};
	const float r = 10.0f;
	const Case cases[] = {
		{"KOVADraw.drawCircle(0, 0, 10, 4)", {GL_LINE_LOOP}, {{0, -r, 0}, {-r, 0, 0}, {0, r, 0}, {r, 0, 0}}, 4},
		{"KOVADraw.drawCircle(0, 0, 10)", {GL_LINE_LOOP}, {{0, -r, 0}}, 64},
		{"KOVADraw.fillCircle(1, 1, 10, 4)", {GL_TRIANGLE_FAN}, {{1, -9, 0}, {-9, 1, 0}, {1, 11, 0}, {11, 1, 0}}, 4},
		{"KOVADraw.drawEllipse(0, 0, 20, 10, 4)", {GL_LINE_LOOP}, {{0, -10, 0}, {-20, 0, 0}, {0, 10, 0}, {20, 0, 0}}, 4},
		{"KOVADraw.fillEllipse(0, 0, 20, 10, 3)", {GL_TRIANGLE_FAN}, {{0, -10, 0}}, 3},
		{"KOVADraw.drawLine({0, 0, 10, 0, 10, 10})", {GL_LINE_STRIP}, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 3},
		{"KOVADraw.drawLine(0, 0, 10)", {GL_LINE_STRIP}, {{0, 0, 0}}, 1},
		// Only a table at position 1 is walked: a table further on reads as a number.
		{"KOVADraw.drawLine(1, 2, {3, 4})", {GL_LINE_STRIP}, {{1, 2, 0}}, 1},
		{"KOVADraw.drawLine('a', {})", {GL_LINE_STRIP}, {{0, 0, 0}}, 1},
		{"KOVADraw.drawLine()", {}, {}, 0},
		{"KOVADraw.drawPoints(1, 2, 3, 4)", {GL_POINTS}, {{1, 2, 0}, {3, 4, 0}}, 2},
		{"KOVADraw.fillFan({0, 0, 1, 0, 1, 1, 0, 1})", {GL_TRIANGLE_FAN}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 4},
		{"KOVADraw.drawRect(0, 0, 2, 1)", {GL_LINE_LOOP}, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 4},
		{"KOVADraw.fillRect(0, 0, 2, 1)", {GL_TRIANGLE_STRIP}, {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}}, 4},
		{"KOVADraw.drawBoxOutline(1, 2, 3, 4, 5, 6)",
		 {GL_LINES},
		 {{1, 2, 3}, {4, 2, 3}, {1, 2, 3}, {1, 5, 3}, {1, 2, 3}, {1, 2, 6}, {4, 5, 6}, {1, 5, 6}, {4, 5, 6}, {4, 2, 6},
		  {4, 5, 6}, {4, 5, 3}, {4, 2, 3}, {4, 5, 3}, {4, 2, 3}, {4, 2, 6}, {1, 5, 3}, {4, 5, 3}, {1, 5, 3}, {1, 5, 6},
		  {1, 2, 6}, {4, 2, 6}, {1, 2, 6}, {1, 5, 6}},
		 24},
		{"KOVADraw.drawBoxOutline(0, 0, 0)", {GL_LINES}, {}, 24},
		// With identity matrices the visible area is -1 ... 1.
		{"KOVADraw.drawRay(0, 0.5, 2, 0)", {GL_LINES}, {{-1, 0.5f, 0}, {1, 0.5f, 0}}, 2},
		{"KOVADraw.drawRay(0, 0, 1, 1)", {GL_LINES}, {{-1, -1, 0}, {1, 1, 0}}, 2},
		{"KOVADraw.drawRay(0, 0, 0, 0)", {}, {}, 0},
		{"KOVADraw.drawRay(5, 5, 1, 0)", {}, {}, 0},
		{"KOVADraw.drawAnimCurve(curve, 2)", {GL_LINE_STRIP}, {{0, 0, 0}, {0.5f, 5, 0}, {1, 10, 0}}, 3},
		{"KOVADraw.drawAnimCurve(curve, 0)", {GL_LINE_STRIP}, {{1, 10, 0}}, 1},
		{"KOVADraw.drawAnimCurve(KOVAViewport.new(), 2)", {}, {}, 0},
		{"KOVADraw.drawText('hello', 0, 0)", {}, {}, 0},
		{"KOVADraw.drawTexture(0, 0, 1, 1, {})", {}, {}, 0},
	};
	device.SetPenColor(1.0f, 0.0f, 0.0f, 1.0f);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mScript);
		DrawCapture capture;
		capture.Attach(*mGL, device);
		ASSERT_EQ(RunLua(c.mScript), 0);
		device.Flush();
		mGL->mOnCall = nullptr;

		std::vector<uint32_t> modes;
		std::vector<LineVertex> vertices;
		for (const Draw& draw : capture.mDraws) {
			modes.push_back(draw.mMode);
			vertices.insert(vertices.end(), draw.mVertices.begin(), draw.mVertices.end());
		}
		EXPECT_EQ(modes, c.mModes);
		ASSERT_EQ(vertices.size(), c.mCount);
		for (size_t i = 0; i < c.mVertices.size(); ++i) {
			SCOPED_TRACE(i);
			EXPECT_NEAR(vertices[i].mX, c.mVertices[i].mX, 1e-4f);
			EXPECT_NEAR(vertices[i].mY, c.mVertices[i].mY, 1e-4f);
			EXPECT_NEAR(vertices[i].mZ, c.mVertices[i].mZ, 1e-4f);
		}
		for (const LineVertex& v : vertices) {
			EXPECT_EQ(v.mW, 1.0f);
			EXPECT_EQ(v.mColor, 0xff0000ffu);  // the pen colour
		}
	}
}

TEST_F(Drawing, RunsLongerThanTheBatchAreSplitOrCapped) {
	// A run that overflowed the batch used to be cut at its end: the rest of the line,
	// fan or point list was lost, and huge resolutions looped for as long.
	KOVAGfxDevice& device = Device();
	KOVADraw::BindVectorPresets();
	const uint32_t room = KOVAGfxDevice::BATCH_SIZE / sizeof(LineVertex);  // 1638
	const uint32_t total = 4000;
	std::string list;
	for (uint32_t i = 0; i < total; ++i) list += std::to_string(i) + ", " + std::to_string(i % 7) + ", ";

	struct Case {
		const char* mName;
		std::string mScript;
		uint32_t mMode;
		uint32_t mCarried;  ///< vertices each later draw repeats
	};
	const Case cases[] = {
		{"line strip", "KOVADraw.drawLine({" + list + "})", GL_LINE_STRIP, 1},
		{"points", "KOVADraw.drawPoints({" + list + "})", GL_POINTS, 0},
		{"fan", "KOVADraw.fillFan({" + list + "})", GL_TRIANGLE_FAN, 2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		DrawCapture capture;
		capture.Attach(*mGL, device);
		ASSERT_EQ(RunLua(c.mScript), 0);
		mGL->mOnCall = nullptr;
		ASSERT_EQ(capture.mDraws.size(), 3u);
		// Every point arrives once, in order, after the carried vertices of each draw.
		uint32_t next = 0;
		for (size_t d = 0; d < capture.mDraws.size(); ++d) {
			const Draw& draw = capture.mDraws[d];
			EXPECT_EQ(draw.mMode, c.mMode);
			EXPECT_LE(draw.mVertices.size(), room);
			size_t first = 0;
			if (d > 0 && c.mMode == GL_TRIANGLE_FAN) {
				EXPECT_EQ(draw.mVertices[0].mX, 0.0f);  // the centre again
				EXPECT_EQ(draw.mVertices[1].mX, (float)(next - 1));
				first = 2;
			} else if (d > 0 && c.mCarried) {
				EXPECT_EQ(draw.mVertices[0].mX, (float)(next - 1));
				first = 1;
			}
			for (size_t i = first; i < draw.mVertices.size(); ++i, ++next) {
				ASSERT_EQ(draw.mVertices[i].mX, (float)next) << "draw " << d << " vertex " << i;
				ASSERT_EQ(draw.mVertices[i].mY, (float)(next % 7));
			}
		}
		EXPECT_EQ(next, total);
	}

	// A loop too long for one draw becomes a strip that comes back to its first point.
	std::vector<float> points;
	for (uint32_t i = 0; i < 2000; ++i) {
		points.push_back((float)i);
		points.push_back(0.0f);
	}
	DrawCapture loop;
	loop.Attach(*mGL, device);
	KOVADraw::DrawVertices(points.data(), 2000, 0xffffffffu, GL_LINE_LOOP);
	mGL->mOnCall = nullptr;
	ASSERT_EQ(loop.mDraws.size(), 2u);
	EXPECT_EQ(loop.mDraws[0].mMode, (uint32_t)GL_LINE_STRIP);
	EXPECT_EQ(loop.mDraws[0].mVertices.size() + loop.mDraws[1].mVertices.size(), 2000u + 1u + 1u);
	EXPECT_EQ(loop.mDraws[1].mVertices.back().mX, 0.0f);

	// Resolutions are capped to one draw.
	DrawCapture circle;
	circle.Attach(*mGL, device);
	ASSERT_EQ(RunLua("KOVADraw.drawCircle(0, 0, 10, 1000000) KOVADraw.drawCircle(0, 0, 10, -1)"), 0);
	mGL->mOnCall = nullptr;
	ASSERT_EQ(circle.mDraws.size(), 2u);
	EXPECT_EQ(circle.mDraws[0].mVertices.size(), (size_t)KOVADraw::MAX_RESOLUTION);
	EXPECT_EQ(circle.mDraws[0].mMode, (uint32_t)GL_LINE_LOOP);
	EXPECT_LE(KOVADraw::MAX_RESOLUTION + 1, room);  // a curve's samples and its end point fit
}

TEST_F(Drawing, VerticesAndTrianglesTakeTheirColourAndDropUnfinishedTriangles) {
	KOVAGfxDevice& device = Device();
	KOVADraw::BindVectorPresets();
	DrawCapture capture;
	capture.Attach(*mGL, device);
	const float points[] = {0, 0, 1, 0, 1, 1, 5, 5};  // one triangle and a lone point
	KOVADraw::DrawVertices(points, 4, 0x80402010u, GL_TRIANGLES);
	KOVADraw::FillRect(0, 0, 2, 1, false);
	device.Flush();
	ASSERT_EQ(capture.mDraws.size(), 1u);
	const std::vector<LineVertex>& v = capture.mDraws[0].mVertices;
	ASSERT_EQ(v.size(), 9u);
	EXPECT_EQ(v[2].mX, 1.0f);
	// The colour becomes the pen colour and stays so.
	EXPECT_NEAR(device.GetPenColor().mG, 0x20 / 255.0f, 1e-6f);
	EXPECT_NEAR(device.GetPenColor().mA, 0x80 / 255.0f, 1e-6f);
	EXPECT_EQ(v[0].mColor, device.GetFinalColor32());
	const float rect[6][2] = {{0, 0}, {2, 0}, {2, 1}, {2, 1}, {0, 1}, {0, 0}};
	for (int i = 0; i < 6; ++i) {
		EXPECT_EQ(v[3 + i].mX, rect[i][0]) << i;
		EXPECT_EQ(v[3 + i].mY, rect[i][1]) << i;
	}
}

TEST_F(Drawing, DebugLineStyles) {
	KOVAGfxDevice& device = Device();
	KOVADebugLines& lines = *KOVAGlobals::GetGlobal<KOVADebugLines>();
	for (uint32_t id = 0; id < KOVADebugLines::TOTAL_STYLES; ++id) {
		EXPECT_FALSE(lines.IsVisible(id));
		EXPECT_EQ(lines.GetStyle(id)->mColor, 0xffffffffu);
		EXPECT_EQ(lines.GetStyle(id)->mWidth, 1.0f);
	}

	ASSERT_EQ(RunLua("KOVADebugLines.setStyle(KOVADebugLines.TEXT_BOX, 2)"), 0);
	EXPECT_TRUE(lines.IsVisible(KOVADebugLines::TEXT_BOX));
	EXPECT_EQ(lines.GetStyle(KOVADebugLines::TEXT_BOX)->mColor, 0xffffffffu);
	EXPECT_EQ(lines.GetStyle(KOVADebugLines::TEXT_BOX)->mWidth, 2.0f);
	ASSERT_EQ(RunLua("KOVADebugLines.showStyle(KOVADebugLines.TEXT_BOX, false)"), 0);
	EXPECT_FALSE(lines.IsVisible(KOVADebugLines::TEXT_BOX));

	// Applying: a hidden style changes nothing; a visible one sets pen colour and width.
	device.SetPenColor(0.0f, 0.0f, 0.0f, 1.0f);
	EXPECT_FALSE(lines.ApplyStyle(KOVADebugLines::TEXT_BOX));
	EXPECT_EQ(device.GetFinalColor32(), 0xff000000u);
	ASSERT_EQ(RunLua("KOVADebugLines.setStyle(KOVADebugLines.PROP_WORLD_BOUNDS, 3, 1, 0.5, 0, 2)"), 0);
	EXPECT_TRUE(lines.ApplyStyle(KOVADebugLines::PROP_WORLD_BOUNDS));
	// Channels are clamped before packing: an alpha of 2 stays in its own byte.
	EXPECT_EQ(lines.GetStyle(KOVADebugLines::PROP_WORLD_BOUNDS)->mColor, 0xff007fffu);
	EXPECT_EQ(device.GetPenColor().mR, 1.0f);
	EXPECT_NEAR(device.GetPenColor().mG, 0x7f / 255.0f, 1e-6f);
	EXPECT_EQ(device.GetPenColor().mA, 1.0f);
	EXPECT_EQ(device.GetPenWidth(), 3.0f);

	// Ids outside the seven styles are ignored.
	std::string before;
	for (uint32_t id = 0; id < KOVADebugLines::TOTAL_STYLES; ++id) before += lines.IsVisible(id) ? '1' : '0';
	ASSERT_EQ(RunLua("KOVADebugLines.setStyle(7, 5) KOVADebugLines.setStyle(-1, 5) KOVADebugLines.showStyle(100)\n"
	                 "KOVADebugLines.setStyle('x')"),
	          0);
	std::string after;
	for (uint32_t id = 0; id < KOVADebugLines::TOTAL_STYLES; ++id) after += lines.IsVisible(id) ? '1' : '0';
	EXPECT_EQ(after, before);
	EXPECT_FALSE(lines.ApplyStyle(7));
	EXPECT_FALSE(lines.IsVisible(0xffffffffu));
	EXPECT_EQ(lines.GetStyle(7), nullptr);
}

//----------------------------------------------------------------//
// Read back

namespace {

/// A 2 x 2 texture whose texels differ: rows A B (first uploaded) and C D.
class QuadrantTexture : public TestTexture {
public:
	static constexpr uint32_t A = 0xff0000ffu, B = 0xff00ff00u, C = 0xffff0000u, D = 0x80ffffffu;
	void CreateGpuObject() override {
		const uint32_t texels[4] = {A, B, C, D};
		Upload(texels, 2, 2);
	}
};

void StartFrame(KOVAGfxDevice& device, uint32_t width, uint32_t height) {
	device.ResetState();
	device.SetFrameBuffer(nullptr);
	device.SetViewport(0.0f, (float)width, 0.0f, (float)height);
	glClearColor(0, 0, 0, 0);
	glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

TEST_F(DrawReadback, FillRectCoversItsRectangle) {
	KOVAGfxDevice& device = Device();
	StartFrame(device, WIDTH, HEIGHT);
	KOVADraw::BindVectorPresets();
	device.SetPenColor(0.0f, 1.0f, 0.0f, 1.0f);
	// Identity matrices: the left half of clip space, then the top right quarter as triangles.
	KOVADraw::FillRect(-1.0f, -1.0f, 0.0f, 1.0f, true);
	device.SetPenColor(0.0f, 0.0f, 1.0f, 1.0f);
	KOVADraw::FillRect(0.0f, 0.0f, 1.0f, 1.0f, false);
	device.Flush();
	EXPECT_TRUE(SameColor(0xff00ff00u, ReadPixel(1, 1)));
	EXPECT_TRUE(SameColor(0xff00ff00u, ReadPixel(WIDTH / 2 - 1, HEIGHT - 1)));
	EXPECT_TRUE(SameColor(0xffff0000u, ReadPixel(WIDTH - 1, 0)));
	EXPECT_TRUE(SameColor(0x00000000u, ReadPixel(WIDTH - 1, HEIGHT - 1)));
	EXPECT_TRUE(SameColor(0x00000000u, ReadPixel(WIDTH / 2, HEIGHT / 2)));
}

TEST_F(DrawReadback, DrawTextureShowsTheTexelsUnblendedAndRestoresTheState) {
	KOVAGfxDevice& device = Device();
	StartFrame(device, WIDTH, HEIGHT);
	QuadrantTexture texture;
	texture.SetFilterBoth(GL_NEAREST);
	texture.Load();

	// A pen colour and blend mode of the caller's: the texture ignores both.
	device.SetPenColor(0.25f, 0.5f, 0.75f, 1.0f);
	device.SetBlendMode(GL_SRC_ALPHA, GL_ONE);
	KOVADraw::DrawTexture(-1.0f, -1.0f, 1.0f, 1.0f, &texture);

	// The first uploaded row is at the bottom (y0), its first texel on the left (x0).
	EXPECT_TRUE(SameColor(QuadrantTexture::A, ReadPixel(0, HEIGHT - 1)));
	EXPECT_TRUE(SameColor(QuadrantTexture::B, ReadPixel(WIDTH - 1, HEIGHT - 1)));
	EXPECT_TRUE(SameColor(QuadrantTexture::C, ReadPixel(0, 0)));
	EXPECT_TRUE(SameColor(QuadrantTexture::D, ReadPixel(WIDTH - 1, 0)));  // alpha 0x80 written as it is

	const USColorVec& pen = device.GetPenColor();
	EXPECT_EQ(pen.mR, 0.25f);
	EXPECT_EQ(pen.mB, 0.75f);
	GLboolean blend = GL_TRUE;
	glGetBooleanv(GL_BLEND, &blend);
	EXPECT_EQ(blend, GL_FALSE);
	KOVAShaderMgr* shaders = KOVAGlobals::GetGlobal<KOVAShaderMgr>();
	EXPECT_EQ(device.GetShader(), shaders->AffirmShader(KOVAShaderMgr::LINE_SHADER));
	EXPECT_EQ(device.GetVertexFormat(),
	          KOVAGlobals::GetGlobal<KOVAVertexFormatMgr>()->GetFormat(KOVAVertexFormatMgr::XYZW_COLOR));
	EXPECT_EQ(device.GetTextureUnit(0), nullptr);
	device.Flush();
}
