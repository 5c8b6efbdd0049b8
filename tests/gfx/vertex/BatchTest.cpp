// BatchTest.cpp: the device's vertex batch and transform pipeline on the recorded null
// backend: quad vertex order, when the batch draws, sprites sharing draw calls, cached
// matrix products, window matrices, primitives the batch cannot hold, and quads in either
// layout sharing draws.
#include <support/GfxFixtures.h>
#include <core/registry/KOVAShortCuts.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

namespace {

using Batch = RecordedDeviceTest;

const USMetaVec2D<float> kCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const USMetaVec2D<float> kUVs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

/// Copies what each draw took from the batch: a glDrawArrays' vertices, a quad batch's
/// glDrawElements' vertices in index order in the 28-byte layout.
struct DrawCapture {
	std::vector<std::vector<uint8_t>> mDraws;
	void Attach(KOVAGLRecorder& gl, KOVAGfxDevice& device) {
		gl.mOnCall = [this, &device](const KOVAGLCall& call) {
			if (strcmp(call.mName, "glDrawElements") == 0) {
				std::vector<QuadVertex> drawn = DrawnQuadVertices(call, device);
				const uint8_t* bytes = (const uint8_t*)drawn.data();
				mDraws.emplace_back(bytes, bytes + drawn.size() * sizeof(QuadVertex));
				return;
			}
			if (strcmp(call.mName, "glDrawArrays") != 0) return;
			uint32_t stride = device.GetVertexFormat()->GetVertexSize();
			const uint8_t* data = (const uint8_t*)device.GetVertexData();
			mDraws.emplace_back(data, data + (size_t)call.Arg(2) * stride);
		};
	}
	std::vector<QuadVertex> Quads(size_t draw) const {
		std::vector<QuadVertex> vertices(mDraws[draw].size() / sizeof(QuadVertex));
		memcpy(vertices.data(), mDraws[draw].data(), vertices.size() * sizeof(QuadVertex));
		return vertices;
	}
};

USMetaMatrix4x4<float> Translation(float x, float y, float z) {
	USMetaMatrix4x4<float> mtx;
	mtx.Ident();
	mtx.m[12] = x;
	mtx.m[13] = y;
	mtx.m[14] = z;
	return mtx;
}

USMetaMatrix4x4<float> Scaling(float x, float y, float z) {
	USMetaMatrix4x4<float> mtx;
	mtx.Ident();
	mtx.m[0] = x;
	mtx.m[5] = y;
	mtx.m[10] = z;
	return mtx;
}

} // namespace

TEST_F(Batch, AQuadIsTheTrianglesZeroThreeTwoAndZeroTwoOne) {
	KOVAGfxDevice& device = Device();
	DrawCapture capture;
	capture.Attach(*mGL, device);
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	device.SetPrimitiveType(GL_TRIANGLES);
	device.SetPenColor(1.0f, 0.0f, 0.0f, 1.0f);
	device.EmitQuad2D(kCorners, kUVs);
	device.Flush();
	ASSERT_EQ(capture.mDraws.size(), 1u);
	std::vector<QuadVertex> v = capture.Quads(0);
	ASSERT_EQ(v.size(), 6u);
	const int order[6] = {0, 3, 2, 0, 2, 1};
	for (int i = 0; i < 6; ++i) {
		EXPECT_EQ(v[i].mX, kCorners[order[i]].mX) << i;
		EXPECT_EQ(v[i].mY, kCorners[order[i]].mY) << i;
		EXPECT_EQ(v[i].mZ, 0.0f);
		EXPECT_EQ(v[i].mW, 1.0f);
		EXPECT_EQ(v[i].mU, kUVs[order[i]].mX) << i;
		EXPECT_EQ(v[i].mColor, 0xff0000ffu);
	}

	// The offset-and-scale variant: corner (1, 1) with UV (1, 1).
	capture.mDraws.clear();
	device.EmitQuadOffsetScale(kCorners, kUVs, 10.0f, 20.0f, 0.0f, 2.0f, 3.0f, 0.5f, 0.25f, 0.5f, 0.5f);
	device.Flush();
	v = capture.Quads(0);
	EXPECT_EQ(v[2].mX, 12.0f);
	EXPECT_EQ(v[2].mY, 23.0f);
	EXPECT_EQ(v[2].mU, 1.0f);
	EXPECT_EQ(v[2].mV, 0.75f);
}

TEST_F(Batch, AFullBatchDrawsAtTheLastPrimitiveThatFits) {
	KOVAGfxDevice& device = Device();
	struct Case {
		uint32_t mPreset;
		uint32_t mType;
		uint32_t mVertices;
		uint32_t mMax;
	};
	const Case cases[] = {
		{KOVAVertexFormatMgr::XYZW_UV_COLOR, GL_TRIANGLES, 3, 390},  // 32768 / 84
		{KOVAVertexFormatMgr::XYZW_COLOR, GL_LINES, 2, 819},         // 32768 / 40
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mMax);
		device.ResetState();
		device.SetVertexPreset(c.mPreset);
		device.SetPrimitiveType(c.mType);
		mGL->Clear();
		for (uint32_t i = 1; i <= c.mMax; ++i) {
			device.ReservePrimitive();
			for (uint32_t v = 0; v < c.mVertices; ++v) {
				device.WriteVertex((float)i, (float)v);
				if (c.mPreset == KOVAVertexFormatMgr::XYZW_UV_COLOR) device.WriteUV(0.0f, 0.0f);
				device.WritePenColor();
			}
			device.EndPrimitive();
			if (i == c.mMax - 1) {
				EXPECT_EQ(mGL->Count("glDrawArrays"), 0u);
			}
		}
		std::vector<KOVAGLCall> draws = mGL->Find("glDrawArrays");
		ASSERT_EQ(draws.size(), 1u);
		EXPECT_EQ(draws[0].Arg(0), (double)c.mType);
		EXPECT_EQ(draws[0].Arg(2), (double)(c.mMax * c.mVertices));
		EXPECT_EQ(device.GetWriteCursor(), 0u);
	}
}

TEST_F(Batch, PrimitiveKindsDrawWhenTheKindChangesOrTheRunCloses) {
	KOVAGfxDevice& device = Device();
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_COLOR);
	device.BeginPrimitive(GL_TRIANGLES);
	for (int v = 0; v < 3; ++v) {
		device.WriteVertex(0, 0);
		device.WritePenColor();
	}
	device.EndPrimitive();
	device.SetPrimitiveType(GL_TRIANGLES);  // the same kind: nothing drawn
	EXPECT_EQ(mGL->Count("glDrawArrays"), 0u);
	device.SetPrimitiveType(GL_LINES);  // a new kind draws the pending triangle first
	ASSERT_EQ(mGL->Count("glDrawArrays"), 1u);
	EXPECT_EQ(mGL->Calls().back().Arg(0), (double)GL_TRIANGLES);

	mGL->Clear();
	device.BeginPrimitive(GL_LINE_STRIP);
	for (int v = 0; v < 5; ++v) {
		device.WriteVertex((float)v, 0);
		device.WritePenColor();
	}
	EXPECT_EQ(mGL->Count("glDrawArrays"), 0u);
	device.EndPrimitive();  // a strip is drawn as soon as it is closed
	std::vector<KOVAGLCall> draws = mGL->Find("glDrawArrays");
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(draws[0].mArgs, (std::vector<double>{GL_LINE_STRIP, 0, 5}));

	// A flush without a vertex format draws nothing and counts no draw call.
	device.ClearVertexFormat();
	uint32_t draws0 = device.GetDrawCount();
	mGL->Clear();
	device.Flush();
	EXPECT_EQ(mGL->Count("glDrawArrays"), 0u);
	EXPECT_EQ(device.GetDrawCount(), draws0);
}

TEST_F(Batch, PrimitivesTheBatchCannotHoldNeverWritePastIt) {
	KOVAGfxDevice& device = Device();
	struct Case {
		const char* mName;
		uint32_t mType;
		uint32_t mPoints;
	};
	const Case cases[] = {
		{"a 2,000-point line", GL_LINE_STRIP, 2000},
		{"a circle of 100,000 steps", GL_TRIANGLE_FAN, 100002},
		{"a loop", GL_LINE_LOOP, 5000},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_COLOR);
		mGL->Clear();
		testing::internal::CaptureStdout();
		device.BeginPrimitive(c.mType);
		for (uint32_t i = 0; i < c.mPoints; ++i) {
			device.WriteVertex((float)i, 0.0f);
			device.WritePenColor();
		}
		device.EndPrimitive();
		std::string out = testing::internal::GetCapturedStdout();
		std::vector<KOVAGLCall> draws = mGL->Find("glDrawArrays");
		ASSERT_EQ(draws.size(), 1u);
		EXPECT_EQ(draws[0].Arg(2), 1638.0);  // the whole 20-byte vertices of 32,768 bytes
		EXPECT_EQ(device.GetWriteCursor(), 0u);
		if (&c == &cases[0]) {
			EXPECT_NE(out.find("cut at the end of the vertex batch"), std::string::npos) << out;
		} else {
			EXPECT_EQ(out.find("cut at the end"), std::string::npos) << "logged once";
		}
	}
}

TEST_F(Batch, APrimitiveWithoutAVertexLayoutIsRefused) {
	KOVAGfxDevice& device = Device();
	KOVAVertexFormat empty;  // stride 0
	const struct {
		const char* mName;
		KOVAVertexFormat* mFormat;
	} cases[] = {{"no format", nullptr}, {"stride 0", &empty}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.mName);
		device.SetVertexFormat(c.mFormat, (void*)device.GetBatchBuffer());
		mGL->Clear();
		for (int t = 0; t < 3; ++t) {
			device.BeginPrimitive(GL_TRIANGLES);
			for (int v = 0; v < 3; ++v) {
				device.WriteVertex(0, 0);
				device.WritePenColor();
			}
			device.EndPrimitive();
		}
		device.Flush();
		EXPECT_EQ(mGL->Count("glDrawArrays"), 0u);
		EXPECT_EQ(device.GetPrimitiveCount(), 0u);
	}
}

TEST_F(Batch, SpritesInManyColoursAndPlacesShareDrawCalls) {
	KOVAGfxDevice& device = Device();
	device.SetVertexTransform(KOVAGfxDevice::VTX_VIEW_TRANSFORM, Translation(-160, -240, 0));
	device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, Scaling(1.0f / 160, 1.0f / 240, 1));
	device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_PROJ);
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	device.SetPrimitiveType(GL_TRIANGLES);
	mGL->Clear();
	const float colours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
	for (int i = 0; i < 1000; ++i) {
		device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, Translation((float)(i % 320), (float)(i / 320), 0));
		const float* c = colours[i % 6];
		device.SetPenColor(c[0], c[1], c[2], 1.0f);
		device.EmitQuad2D(kCorners, kUVs);
	}
	device.Flush();
	// 1,000 quads in the plane z = 0, 409 to a draw (four corners of 20 bytes each).
	EXPECT_EQ(mGL->Count("glDrawElements"), 3u);
	EXPECT_EQ(mGL->Count("glDrawArrays"), 0u);
}

// Quads of the preset go to the batch as four corners each, 20 bytes a corner while every
// corner has z 0 and w 1, else 28: a batch of flat quads is widened in place when a quad that
// is not flat comes (drawn first only when the widened batch would not fit), and a triangle
// written between quads draws them first. Each draw's vertices are the quads' six each, in
// the order written, to the bit.
TEST_F(Batch, QuadsOfBothLayoutsShareDrawsAndKeepTheirOrder) {
	KOVAGfxDevice& device = Device();
	struct Case {
		const char* mName;
		std::function<int(int)> mKind;  ///< quad i: 0 flat, 1 z 0.5, 2 z -0, 3 a triangle before it
		uint32_t mDraws;
	};
	const Case cases[] = {
		{"flat: 409 to a draw", [](int) { return 0; }, 3},
		{"z 0.5: 292 to a draw", [](int) { return 1; }, 4},
		{"widened after the first", [](int i) { return i == 1 ? 2 : i % 2; }, 4},
		{"widened past its room: 300 flat first", [](int i) { return i < 300 ? 0 : 1; }, 4},
		{"a triangle before every 250th", [](int i) { return i % 250 == 249 ? 3 : 0; }, 9},
	};
	DrawCapture capture;
	capture.Attach(*mGL, device);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		device.ResetState();
		device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
		device.SetPrimitiveType(GL_TRIANGLES);
		capture.mDraws.clear();
		std::vector<QuadVertex> expected;
		for (int i = 0; i < 1000; ++i) {
			const int kind = c.mKind(i);
			const float z = kind == 1 ? 0.5f : kind == 2 ? -0.0f : 0.0f;
			device.SetPenColorPacked(0xff000000u | (uint32_t)i);
			if (kind == 3) {
				device.ReservePrimitive();
				for (int v = 0; v < 3; ++v) {
					device.WriteVertex((float)i, (float)v);
					device.WriteUV(0.5f, 0.5f);
					device.WritePenColor();
					expected.push_back({(float)i, (float)v, 0.0f, 1.0f, 0.5f, 0.5f, 0xff000000u | (uint32_t)i});
				}
				device.EndPrimitive();
			}
			USMetaVec4D<float> corners[4];
			USMetaVec2D<float> uvs[4];
			for (int k = 0; k < 4; ++k) {
				corners[k].Init((float)i + kCorners[k].mX, kCorners[k].mY, z, 1.0f);
				uvs[k] = kUVs[k];
			}
			device.EmitQuad(corners, uvs);
			for (int v : {0, 3, 2, 0, 2, 1}) {
				expected.push_back({(float)i + kCorners[v].mX, kCorners[v].mY, z, 1.0f, kUVs[v].mX, kUVs[v].mY,
				                    0xff000000u | (uint32_t)i});
			}
		}
		device.Flush();
		EXPECT_EQ(capture.mDraws.size(), c.mDraws);
		std::vector<QuadVertex> drawn;
		for (size_t d = 0; d < capture.mDraws.size(); ++d) {
			std::vector<QuadVertex> v = capture.Quads(d);
			drawn.insert(drawn.end(), v.begin(), v.end());
		}
		ASSERT_EQ(drawn.size(), expected.size());
		EXPECT_EQ(memcmp(drawn.data(), expected.data(), drawn.size() * sizeof(QuadVertex)), 0);
	}
}

// From model space the world matrix is a step of its own: a new one forms no product.
TEST_F(Batch, AStageChangeRecomputesOnlyTheProductsThatHoldIt) {
	KOVAGfxDevice& device = Device();
	device.SetVertexTransform(KOVAGfxDevice::VTX_VIEW_TRANSFORM, Translation(-10, -20, 0));
	device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, Scaling(0.5f, 0.25f, 1));
	device.SetVertexTransformMode(0, 3);
	uint32_t products = device.GetProductsComputed();

	struct Step {
		const char* mName;
		std::function<void()> mApply;
		uint32_t mProducts;
	};
	const Step steps[] = {
		{"new world", [&] { device.SetVertexTransform(0, Translation(1, 2, 0)); }, 0},
		{"another world", [&] { device.SetVertexTransform(0, Translation(3, 4, 0)); }, 0},
		{"the same world", [&] { device.SetVertexTransform(0, Translation(3, 4, 0)); }, 0},
		{"new view", [&] { device.SetVertexTransform(1, Translation(0, 0, 0)); }, 1},
		{"new projection", [&] { device.SetVertexTransform(2, Scaling(1, 1, 1)); }, 2},
		{"world-space mode", [&] { device.SetVertexTransformMode(1, 3); }, 2},
		{"world while it is not applied", [&] { device.SetVertexTransform(0, Translation(5, 5, 0)); }, 0},
		{"untransformed mode", [&] { device.SetVertexTransformMode(0, 0); }, 0},
	};
	for (const Step& step : steps) {
		step.mApply();
		EXPECT_EQ(device.GetProductsComputed() - products, step.mProducts) << step.mName;
		products = device.GetProductsComputed();
	}
	EXPECT_FALSE(device.IsCpuVertexTransformNeeded());  // (0, 0): identity whatever the cache holds

	// In (0, 3) the processor matrix is world then view then projection.
	device.SetVertexTransform(0, Translation(2, 4, 0));
	device.SetVertexTransform(1, Translation(-1, -1, 0));
	device.SetVertexTransform(2, Scaling(0.5f, 0.5f, 1));
	device.SetVertexTransformMode(0, 3);
	ASSERT_TRUE(device.IsCpuVertexTransformNeeded());
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_COLOR);
	device.BeginPrimitive(GL_LINES);
	device.WriteVertex(1.0f, 1.0f);
	device.WritePenColor();
	const float* written = (const float*)device.GetBatchBuffer();
	EXPECT_FLOAT_EQ(written[0], 1.0f);  // ((1 + 2) - 1) * 0.5
	EXPECT_FLOAT_EQ(written[1], 2.0f);  // ((1 + 4) - 1) * 0.5
	EXPECT_FLOAT_EQ(written[3], 1.0f);
}

TEST_F(Batch, UVsAreTransformedOnlyIntoTheTextureStage) {
	KOVAGfxDevice& device = Device();
	device.SetUVTransform(Translation(0.5f, 0.25f, 0));
	EXPECT_FALSE(device.IsCpuUVTransformNeeded());
	device.SetUVTransformMode(0, 1);
	EXPECT_TRUE(device.IsCpuUVTransformNeeded());
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	device.BeginPrimitive(GL_TRIANGLES);
	device.WriteVertex(0, 0);
	device.WriteUV(0.25f, 0.25f);
	const float* written = (const float*)device.GetBatchBuffer();
	EXPECT_FLOAT_EQ(written[4], 0.75f);
	EXPECT_FLOAT_EQ(written[5], 0.5f);
	device.SetUVTransformIdentity();
	EXPECT_FALSE(device.IsCpuUVTransformNeeded());
}

TEST_F(Batch, WindowMatricesFollowTheViewport) {
	KOVAGfxDevice& device = Device();
	device.SetViewport(0.0f, 320.0f, 0.0f, 480.0f);
	USMetaMatrix4x4<float> normToWnd = device.GetNormToWndMatrix();
	struct Case {
		float mX, mY, mWndX, mWndY;
	};
	const Case cases[] = {{0, 0, 160, 240}, {1, 1, 320, 0}, {-1, -1, 0, 480}};
	for (const Case& c : cases) {
		USMetaVec3D<float> p(c.mX, c.mY, 0.0f);
		normToWnd.Transform(p);
		EXPECT_FLOAT_EQ(p.mX, c.mWndX);
		EXPECT_FLOAT_EQ(p.mY, c.mWndY);
	}

	// The view volume of a singular view-projection is built from the product itself.
	device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, Scaling(2, 2, 0));
	device.UpdateViewVolume();
	const USViewVolume& volume = device.GetViewVolume();
	EXPECT_FLOAT_EQ(volume.mBounds.mMax.mX, 2.0f);
	EXPECT_FLOAT_EQ(volume.mBounds.mMax.mY, 2.0f);
}

// The sprite path writes scaled and moved quads straight into the batch: the numbers must be
// those of the general homogeneous path, under any processor and UV matrix.
TEST_F(Batch, ScaledQuadsWriteTheNumbersOfTheHomogeneousPath) {
	KOVAGfxDevice& device = Device();
	DrawCapture capture;
	capture.Attach(*mGL, device);
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	device.SetPrimitiveType(GL_TRIANGLES);
	USMetaMatrix4x4<float> skew = Translation(3.25f, -7.5f, 0.5f);
	skew.m[1] = 0.3f;
	skew.m[4] = -0.7f;
	skew.m[8] = 0.2f;   // z feeds x: the z offset matters
	skew.m[3] = 0.01f;  // a projective w
	USMetaMatrix4x4<float> uvSkew = Translation(0.125f, 0.5f, 0.0f);
	uvSkew.m[1] = 0.25f;
	struct Case {
		const char* mName;
		USMetaMatrix4x4<float> mWorld;
		USMetaMatrix4x4<float> mUV;
		uint32_t mUVOutput;
	};
	USMetaMatrix4x4<float> ident;
	ident.Ident();
	const Case cases[] = {
		{"no processor transform", ident, ident, 0},
		{"skewed projective world", skew, ident, 0},
		{"world and UV transforms", skew, uvSkew, 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, c.mWorld);
		device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_WORLD);
		device.SetUVTransform(c.mUV);
		device.SetUVTransformMode(0, c.mUVOutput);
		capture.mDraws.clear();
		device.EmitQuadScaled(kCorners, kUVs, 10.5f, -4.25f, 1.5f, 2.0f, -3.0f);
		USMetaVec4D<float> positions[4];
		USMetaVec2D<float> uvs[4];
		for (int i = 0; i < 4; ++i) {
			positions[i].Init(10.5f + 2.0f * kCorners[i].mX, -4.25f + -3.0f * kCorners[i].mY, 1.5f, 1.0f);
			uvs[i] = kUVs[i];
		}
		device.EmitQuad(positions, uvs);
		device.Flush();
		ASSERT_EQ(capture.mDraws.size(), 1u);
		ASSERT_EQ(capture.mDraws[0].size(), 12 * sizeof(QuadVertex));
		EXPECT_EQ(memcmp(capture.mDraws[0].data(), capture.mDraws[0].data() + 6 * sizeof(QuadVertex),
		                 6 * sizeof(QuadVertex)),
		          0);
	}
}

// Matrices and colours the device keeps between props: each follows every change that
// reaches it, whatever the order.
TEST_F(Batch, KeptMatricesAndColoursFollowEveryChange) {
	KOVAGfxDevice& device = Device();
	auto expected = [&device] {
		USMetaMatrix4x4<float> mtx;
		mtx.Multiply(device.GetViewProjMatrix(), device.GetNormToWndMatrix());
		return mtx;
	};
	const std::function<void()> changes[] = {
		[&] { device.SetViewport(0.0f, 320.0f, 0.0f, 480.0f); },
		[&] { device.SetVertexTransform(KOVAGfxDevice::VTX_VIEW_TRANSFORM, Translation(5, 6, 0)); },
		[&] { device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, Scaling(0.5f, 0.25f, 1)); },
		[&] { device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, Translation(1, 1, 0)); },
		[&] { device.SetViewport(10.0f, 110.0f, 20.0f, 70.0f); },
		[&] { device.ResetState(); },
		[&] { device.SetVertexTransform(KOVAGfxDevice::VTX_VIEW_TRANSFORM, Scaling(2, 2, 1)); },
	};
	for (size_t i = 0; i < sizeof(changes) / sizeof(changes[0]); ++i) {
		SCOPED_TRACE(i);
		device.GetWorldToWndMatrix();  // made and kept
		changes[i]();
		USMetaMatrix4x4<float> kept = device.GetWorldToWndMatrix();
		USMetaMatrix4x4<float> made = expected();
		EXPECT_EQ(memcmp(kept.m, made.m, sizeof(kept.m)), 0);
	}

	// The identity UV matrix after another one, and after a reset.
	device.SetUVTransformMode(0, 1);
	device.SetUVTransformIdentity();
	device.SetUVTransform(Translation(0.5f, 0, 0));
	EXPECT_TRUE(device.IsCpuUVTransformNeeded());
	device.SetUVTransformIdentity();
	EXPECT_FALSE(device.IsCpuUVTransformNeeded());
	EXPECT_TRUE(device.GetUVTransform().IsIdent());
	device.SetUVTransform(Translation(0.5f, 0, 0));
	device.ResetState();
	device.SetUVTransformIdentity();
	EXPECT_TRUE(device.GetUVTransform().IsIdent());

	// Repeated colours: the final colour follows the pen and the ambient colour separately.
	USColorVec red, half;
	red.Set(1, 0, 0, 1);
	half.Set(0.5f, 0.5f, 0.5f, 1);
	device.SetAmbientColor(1, 1, 1, 1);
	device.SetPenColorVec(red);
	device.SetPenColorVec(red);
	EXPECT_EQ(device.GetFinalColor32(), 0xff0000ffu);
	device.SetAmbientColorVec(half);
	device.SetPenColorVec(red);
	EXPECT_EQ(device.GetFinalColor32(), 0xff00007fu);
	device.SetPenColor(0, 1, 0, 1);
	device.SetPenColorVec(red);
	EXPECT_EQ(device.GetFinalColor32(), 0xff00007fu);
	device.SetAmbientColorVec(half);
	EXPECT_EQ(device.GetFinalColor32(), 0xff00007fu);
}

// The processor matrix is the plain product of the stages it spans after the world step, bit
// for bit.
TEST_F(Batch, TheProcessorMatrixIsTheProductOfItsStagesBitForBit) {
	KOVAGfxDevice& device = Device();
	USMetaMatrix4x4<float> world = Translation(3.3f, -1.7f, 0.25f);
	world.m[0] = 0.8f;
	world.m[1] = -0.6f;
	world.m[4] = 0.6f;
	world.m[5] = 0.8f;
	USMetaMatrix4x4<float> view = Translation(-160.1f, -119.9f, 0.0f);
	USMetaMatrix4x4<float> proj = Scaling(1.0f / 160.0f, -1.0f / 120.0f, 0.001f);
	proj.m[11] = 0.003f;
	device.SetVertexTransform(KOVAGfxDevice::VTX_VIEW_TRANSFORM, view);
	device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, proj);
	device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_PROJ);
	for (int step = 0; step < 3; ++step) {
		SCOPED_TRACE(step);
		world.m[12] += 17.125f * (float)step;
		device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, world);
		USMetaMatrix4x4<float> expected;
		expected.Multiply(view, proj);
		EXPECT_TRUE(device.IsCpuWorldStepNeeded());
		EXPECT_EQ(memcmp(device.GetCpuVertexTransform().m, expected.m, sizeof(expected.m)), 0);
	}
	device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_WORLD, KOVAGfxDevice::VTX_STAGE_PROJ);
	USMetaMatrix4x4<float> viewProj;
	viewProj.Multiply(view, proj);
	EXPECT_FALSE(device.IsCpuWorldStepNeeded());
	EXPECT_EQ(memcmp(device.GetCpuVertexTransform().m, viewProj.m, sizeof(viewProj.m)), 0);
}

// A new world matrix on the kept product of the later stages (the sprite path) leaves the
// processor the steps a whole refresh gives, bit for bit, with no product formed: for signed
// zeros, mirrors, shear, infinities, the identity, and outputs short of clip space.
TEST_F(Batch, AWorldOnTheKeptProductIsWhatAWholeRefreshGivesBitForBit) {
	KOVAGfxDevice& device = Device();
	auto world = [](float a, float b, float c, float d, float tx, float ty) {
		USMetaMatrix4x4<float> mtx = Translation(tx, ty, 0.0f);
		mtx.m[0] = a;
		mtx.m[1] = b;
		mtx.m[4] = c;
		mtx.m[5] = d;
		return mtx;
	};
	const float inf = INFINITY;
	const USMetaMatrix4x4<float> worlds[] = {
		world(1, 0, 0, 1, 0, 0),
		world(-1, -0.0f, 0.0f, -1, -0.0f, 3.5f),  // half a turn: signed zeros
		world(-1.5f, 0, 0, 2, 10.25f, -7.75f),    // mirrored
		world(0.8f, 0.3f, -0.45f, 1.2f, 3.3f, -1.7f),
		world(1e30f, 0, 0, 1e-30f, inf, -0.0f),
		world(0.0f, -0.0f, -0.0f, 0.0f, 0.0f, 0.0f),
	};
	USMetaMatrix4x4<float> ident;
	ident.Ident();
	USMetaMatrix4x4<float> proj = Scaling(1.0f / 160.0f, -1.0f / 120.0f, 0.001f);
	proj.m[11] = 0.003f;
	struct Setting {
		const char* mName;
		USMetaMatrix4x4<float> mView, mProj;
		uint32_t mOutput;
	};
	const Setting settings[] = {
		{"camera, model to clip", Translation(-160.1f, -119.9f, -0.0f), proj, 3},
		{"camera, model to view", Translation(-160.1f, -119.9f, -0.0f), proj, 2},
		{"identity view and projection", ident, ident, 3},
	};
	for (const Setting& s : settings) {
		SCOPED_TRACE(s.mName);
		device.SetVertexTransform(KOVAGfxDevice::VTX_VIEW_TRANSFORM, s.mView);
		device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, s.mProj);
		device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, s.mOutput);
		device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, Translation(0.5f, 0.5f, 0));  // keeps the rest
		for (size_t i = 0; i < sizeof(worlds) / sizeof(worlds[0]); ++i) {
			SCOPED_TRACE(i);
			uint32_t products = device.GetProductsComputed();
			device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, worlds[i]);
			EXPECT_EQ(device.GetProductsComputed() - products, 0u);
			USMetaMatrix4x4<float> kept = device.GetCpuVertexTransform();
			bool needed = device.IsCpuVertexTransformNeeded();
			bool worldStep = device.IsCpuWorldStepNeeded();
			// Every product again from the stages themselves.
			device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_MODEL);
			device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, s.mOutput);
			EXPECT_EQ(memcmp(kept.m, device.GetCpuVertexTransform().m, sizeof(kept.m)), 0);
			EXPECT_EQ(needed, device.IsCpuVertexTransformNeeded());
			EXPECT_EQ(worldStep, device.IsCpuWorldStepNeeded());
			EXPECT_EQ(worldStep, i != 0);
		}
	}
	// The identity everywhere needs no processor transform.
	device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, ident);
	EXPECT_FALSE(device.IsCpuVertexTransformNeeded());
}

// Random sprites through the short cuts give the general paths' numbers to the bit: world
// matrices set as affine transforms (turned, scaled, mirrored, sheared, with z terms; the
// identity, the identity with signed zeros, infinities, a NaN, and after a projective 4x4 of
// the same twelve entries) on random cameras in every transform mode; corners of rectangles,
// of rectangles whose equal edges differ in the sign of a zero, and of any quad; offsets and
// scales with flips and signed zeros; UV transforms on and off; scissor rectangles in any
// edge order, repeated, with signed zeros and NaN, and the scissor test turned off. The
// draws' bytes, every GL call and the device's matrices and flags after each sprite are the
// same with the short cuts on and off.
TEST_F(Batch, RandomSpritesThroughTheShortCutsAreTheGeneralPathsToTheBit) {
	KOVAGfxDevice& device = Device();
	typedef KOVAGfxDevice D;
	struct Kept {
		float mWorld[16], mProcessor[16];
		bool mWorldStep, mTransform;
	};
	struct Run {
		std::vector<Kept> mKept;
		std::vector<std::vector<uint8_t>> mDraws;
		std::vector<std::string> mCalls;
	};
	const float inf = INFINITY, nan = NAN;
	auto run = [&](bool shortCuts) {
		KOVAShortCuts::Scope scope(shortCuts);
		std::mt19937 rng(20261216);
		auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
		auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
		auto signedZero = [&] { return pick(2) ? 0.0f : -0.0f; };
		auto random4x4 = [&] {
			USMetaMatrix4x4<float> mtx;
			mtx.Ident();
			for (int i = 0; i < 16; ++i) {
				if (pick(3) == 0) mtx.m[i] = uniform(-2, 2);
			}
			return mtx;
		};
		Run out;
		DrawCapture capture;
		capture.Attach(*mGL, device);
		device.ResetState();
		device.DisableScissor();  // the test's switch is process-wide: both runs start without it
		mGL->Clear();
		device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
		device.SetPrimitiveType(GL_TRIANGLES);
		const uint32_t modes[][2] = {{0, 3}, {0, 3}, {0, 2}, {0, 1}, {1, 3}, {0, 0}};
		// A few rectangles, repeated, so that the scissor is often the one in place.
		const USMetaRect<float> scissors[] = {{0, 64, 0, 32}, {64, 0, 32, 0}, {3, 20, 5, 9},
		                                      {20, 3, 9, 5}, {-0.0f, 64, 0, 32}, {5, 5, 7, 7},
		                                      {nan, 10, 0, 10}, {2.5f, 2.5f, -0.0f, 0.0f}};
		for (int i = 0; i < 3000; ++i) {
			if (i % 100 == 0) {
				device.SetVertexTransform(D::VTX_VIEW_TRANSFORM, random4x4());
				device.SetVertexTransform(D::VTX_PROJ_TRANSFORM, pick(4) ? random4x4() : Scaling(1, 1, 1));
				const uint32_t* mode = modes[pick(6)];
				device.SetVertexTransformMode(mode[0], mode[1]);
				if (pick(2)) {
					device.SetUVTransform(random4x4());
					device.SetUVTransformMode(0, 1);
				} else {
					device.SetUVTransformIdentity();
				}
			}
			// The world.
			USMetaAffine3D<float> world;
			world.Ident();
			switch (pick(8)) {
				case 0: break;  // the identity
				case 1:  // the identity with signed zeros
					for (int k : {1, 2, 3, 5, 6, 7, 9, 10, 11}) world.m[k] = signedZero();
					break;
				case 2: world.m[pick(12)] = pick(2) ? inf : nan; break;
				case 3:  // z terms
					for (float& v : world.m) v = uniform(-3, 3);
					break;
				default: {
					const float angle = pick(3) ? uniform(-3.2f, 3.2f) : 0.0f;
					const float sx = pick(2) ? 1.0f : uniform(-2, 2), sy = pick(2) ? 1.0f : uniform(-2, 2);
					world.m[0] = std::cos(angle) * sx;
					world.m[1] = std::sin(angle) * sx;
					world.m[3] = -std::sin(angle) * sy;
					world.m[4] = std::cos(angle) * sy;
					world.m[9] = uniform(-100, 100);
					world.m[10] = uniform(-100, 100);
					break;
				}
			}
			if (pick(20) == 0) {
				// The same twelve entries as a projective 4x4 first.
				USMetaMatrix4x4<float> projective;
				projective.Init(world);
				projective.m[3] = 0.01f;
				device.SetVertexTransform(D::VTX_WORLD_TRANSFORM, projective);
			}
			device.SetVertexTransformAffine(D::VTX_WORLD_TRANSFORM, world);
			Kept kept;
			memcpy(kept.mWorld, device.GetVertexTransform(D::VTX_WORLD_TRANSFORM).m, sizeof(kept.mWorld));
			memcpy(kept.mProcessor, device.GetCpuVertexTransform().m, sizeof(kept.mProcessor));
			kept.mWorldStep = device.IsCpuWorldStepNeeded();
			kept.mTransform = device.IsCpuVertexTransformNeeded();
			out.mKept.push_back(kept);

			switch (pick(4)) {
				case 0: device.SetScissorRect(scissors[pick(8)]); break;
				case 1: {
					const USMetaRect<float>& r = scissors[pick(8)];
					device.SetScissorRect(r.mXMin, r.mXMax, r.mYMin, r.mYMax);
					break;
				}
				case 2:
					if (pick(4) == 0) device.DisableScissor();
					break;
				default: break;
			}

			// The quad: a rectangle (0, 3 and 1, 2 share x; 0, 1 and 2, 3 share y), one whose
			// shared edges differ in the sign of a zero, or any four corners.
			USMetaVec2D<float> corners[4];
			USMetaVec2D<float> uvs[4];
			const float x0 = pick(4) ? uniform(-20, 0) : signedZero(), x1 = uniform(0, 20);
			const float y0 = pick(4) ? uniform(-20, 0) : signedZero(), y1 = uniform(0, 20);
			corners[0].Init(x0, y0);
			corners[1].Init(x1, y0);
			corners[2].Init(x1, y1);
			corners[3].Init(x0, y1);
			switch (pick(4)) {
				case 0:
					corners[3].mX = x0 == 0.0f ? -x0 : x0;
					corners[1].mY = y0 == 0.0f ? -y0 : y0;
					break;
				case 1:
					for (USMetaVec2D<float>& c : corners) c.Init(uniform(-20, 20), uniform(-20, 20));
					break;
				default: break;
			}
			for (USMetaVec2D<float>& uv : uvs) uv.Init(uniform(0, 1), uniform(0, 1));
			const float scales[] = {1.0f, -1.0f, uniform(-3, 3), -0.0f};
			const float xScale = scales[pick(4)], yScale = scales[pick(4)];
			const float xOff = pick(2) ? 0.0f : uniform(-5, 5), yOff = pick(2) ? signedZero() : uniform(-5, 5);
			const float zOff = pick(2) ? 0.0f : uniform(-1, 1);
			// A glyph's quad (its corners as they are, in the plane z = 0) or a sprite's.
			if (pick(3) == 0) {
				device.EmitQuad2D(corners, uvs);
			} else {
				device.EmitQuadScaled(corners, uvs, xOff, yOff, zOff, xScale, yScale);
			}
		}
		device.Flush();
		out.mDraws = capture.mDraws;
		for (const KOVAGLCall& call : mGL->Calls()) {
			std::ostringstream text;
			text << call.mName;
			for (double arg : call.mArgs) text << ' ' << arg;
			out.mCalls.push_back(text.str());
		}
		mGL->mOnCall = nullptr;
		return out;
	};
	const Run general = run(false);
	const Run fast = run(true);
	ASSERT_EQ(fast.mKept.size(), general.mKept.size());
	for (size_t i = 0; i < fast.mKept.size(); ++i) {
		const Kept& a = fast.mKept[i];
		const Kept& b = general.mKept[i];
		ASSERT_EQ(memcmp(a.mWorld, b.mWorld, sizeof(a.mWorld)), 0) << "sprite " << i;
		ASSERT_EQ(memcmp(a.mProcessor, b.mProcessor, sizeof(a.mProcessor)), 0) << "sprite " << i;
		ASSERT_EQ(a.mWorldStep, b.mWorldStep) << "sprite " << i;
		ASSERT_EQ(a.mTransform, b.mTransform) << "sprite " << i;
	}
	EXPECT_EQ(fast.mCalls, general.mCalls);
	ASSERT_EQ(fast.mDraws.size(), general.mDraws.size());
	ASSERT_GT(general.mDraws.size(), 10u);
	for (size_t d = 0; d < fast.mDraws.size(); ++d) {
		ASSERT_EQ(fast.mDraws[d].size(), general.mDraws[d].size()) << "draw " << d;
		for (size_t v = 0; v < fast.mDraws[d].size(); v += sizeof(QuadVertex)) {
			ASSERT_EQ(memcmp(&fast.mDraws[d][v], &general.mDraws[d][v], sizeof(QuadVertex)), 0)
			    << "draw " << d << ", vertex " << v / sizeof(QuadVertex);
		}
	}
}

// Asking again for the preset that is bound over the batch calls nothing; after any other
// binding (another preset, another format over the batch, the preset's format over other
// memory, no format, a reset, a bound format destroyed) the preset is bound again.
TEST_F(Batch, APresetIsBoundAgainAfterAnyOtherBinding) {
	KOVAGfxDevice& device = Device();
	void* batch = const_cast<uint8_t*>(device.GetBatchBuffer());
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	KOVAVertexFormat* quad = device.GetVertexFormat();
	ASSERT_NE(quad, nullptr);
	float elsewhere[16] = {};
	KOVAVertexFormat own;
	const std::pair<const char*, std::function<void()>> others[] = {
		{"another preset", [&] { device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_COLOR); }},
		{"another format over the batch", [&] { device.SetVertexFormat(&own, batch); }},
		{"the preset's format elsewhere", [&] { device.SetVertexFormat(quad, elsewhere); }},
		{"no format", [&] { device.ClearVertexFormat(); }},
		{"a reset", [&] { device.ResetState(); }},
		{"a bound format destroyed",
		 [&] {
			 KOVAVertexFormat dying;
			 device.SetVertexFormat(&dying, batch);
		 }},
	};
	for (const auto& other : others) {
		SCOPED_TRACE(other.first);
		device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
		other.second();
		mGL->Clear();
		device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
		EXPECT_EQ(device.GetVertexFormat(), quad);
		EXPECT_EQ(device.GetVertexData(), batch);
		EXPECT_EQ(mGL->Count("glVertexAttribPointer"), 3u);
		mGL->Clear();
		device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
		EXPECT_EQ(mGL->Calls().size(), 0u);
	}
}

// Sprites flush with the window's edge: every corner is the processor's own steps (world, then
// view and projection), inside, on or past the edge; nothing moves a corner onto the edge
// afterwards (that, without its texture coordinate, stretched the texture: ClipEdgeTest shows
// it in the frame).
TEST_F(Batch, SpritesAtTheWindowEdgeKeepTheProductsNumbers) {
	KOVAGfxDevice& device = Device();
	DrawCapture capture;
	capture.Attach(*mGL, device);
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	device.SetPrimitiveType(GL_TRIANGLES);
	// Window pixels, y down, origin top left: a 320 x 240 view as the sprite benchmark sets it.
	USMetaMatrix4x4<float> pixels = Scaling(2.0f / 320.0f, -2.0f / 240.0f, 1.0f);
	pixels.m[12] = -1.0f;
	pixels.m[13] = 1.0f;
	device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, pixels);
	struct Case {
		const char* mName;
		float mX, mY;      // the 32 x 32 sprite's top left, in window pixels
		uint32_t mOutput;  // the stage the processor carries positions to
	};
	const Case cases[] = {
		{"bottom right corner", 288.0f, 208.0f, KOVAGfxDevice::VTX_STAGE_PROJ},
		{"top left corner", 0.0f, 0.0f, KOVAGfxDevice::VTX_STAGE_PROJ},
		{"right edge, halfway down", 288.0f, 104.0f, KOVAGfxDevice::VTX_STAGE_PROJ},
		{"a hair past the right edge", 288.0001f, 104.0f, KOVAGfxDevice::VTX_STAGE_PROJ},
		{"one pixel past the right edge", 289.0f, 104.0f, KOVAGfxDevice::VTX_STAGE_PROJ},
		{"world space only", 288.0f, 208.0f, KOVAGfxDevice::VTX_STAGE_WORLD},
	};
	const int order[6] = {0, 3, 2, 0, 2, 1};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, c.mOutput);
		device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, Translation(c.mX, c.mY, 0));
		capture.mDraws.clear();
		device.EmitQuadScaled(kCorners, kUVs, 0.0f, 0.0f, 0.0f, 32.0f, 32.0f);
		device.Flush();
		ASSERT_EQ(capture.mDraws.size(), 1u);
		std::vector<QuadVertex> v = capture.Quads(0);
		ASSERT_EQ(v.size(), 6u);
		for (int i = 0; i < 6; ++i) {
			USMetaVec4D<float> corner;
			corner.Init(32.0f * kCorners[order[i]].mX, 32.0f * kCorners[order[i]].mY, 0.0f, 1.0f);
			device.TransformVertex(corner);
			const float expected[4] = {corner.mX, corner.mY, corner.mZ, corner.mW};
			EXPECT_EQ(memcmp(&v[i].mX, expected, sizeof(expected)), 0)
			    << i << ": " << v[i].mX << ", " << v[i].mY << " against " << corner.mX << ", " << corner.mY;
		}
	}
}
