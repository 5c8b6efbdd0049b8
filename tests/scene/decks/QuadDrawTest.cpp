// QuadDrawTest.cpp: the quad brush's draw operations and the single-quad deck's items as
// the vertices they put in the graphics device's batch (recorded on the null backend), and
// the camera's projection for a viewport; the shader and texture a deck holds and picks.
#include <gfx/support/GfxFixtures.h>
#include <support/TestTempDir.h>
#include <core/streams/USFileHandleStream.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/textures/KOVAMultiTexture.h>
#include <gfx/textures/KOVATexture.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <gfx/viewport/KOVAViewport.h>
#include <scene/camera/KOVACamera.h>
#include <scene/decks/KOVAGfxQuad2D.h>
#include <scene/decks/KOVAQuadBrush.h>
#include <cstring>
#include <functional>

namespace {

using QuadDrawing = RecordedDeviceTest;
using Mtx = USMetaMatrix4x4<float>;

/// The vertices of every glDrawArrays, in the quad layout.
struct QuadCapture {
	std::vector<QuadVertex> mVertices;
	uint32_t mDraws = 0;
	void Attach(KOVAGLRecorder& gl, KOVAGfxDevice& device) {
		gl.mOnCall = [this, &device](const KOVAGLCall& call) {
			std::vector<QuadVertex> drawn = DrawnVertices<QuadVertex>(call, device);
			if (drawn.empty()) return;
			ASSERT_EQ(call.Arg(0), (double)GL_TRIANGLES);
			mVertices.insert(mVertices.end(), drawn.begin(), drawn.end());
			++mDraws;
		};
	}
};

/// Corner i of a quad as the batch holds it: triangles (0, 3, 2) and (0, 2, 1).
const QuadVertex& Corner(const std::vector<QuadVertex>& v, size_t quad, int corner) {
	static const int kSlot[4] = {0, 5, 2, 1};  // where each corner first appears
	return v[quad * 6 + kSlot[corner]];
}

Mtx Translation(float x, float y) {
	Mtx mtx;
	mtx.Ident();
	mtx.m[Mtx::C3_R0] = x;
	mtx.m[Mtx::C3_R1] = y;
	return mtx;
}

} // namespace

TEST_F(QuadDrawing, BrushOperationsWriteTheQuadMovedAndScaled) {
	KOVAGfxDevice& device = Device();
	KOVAQuadBrush brush;
	USMetaRect<float> rect;
	rect.Init(-1.0f, -2.0f, 1.0f, 2.0f);  // corners (-1, 2), (1, 2), (1, -2), (-1, -2)
	brush.SetVertexRect(rect);
	rect.Init(0.0f, 1.0f, 1.0f, 0.0f);  // UVs (0, 0), (1, 0), (1, 1), (0, 1)
	brush.SetUVRect(rect);

	struct Case {
		const char* mName;
		std::function<void()> mDraw;
		float mCorners[4][3];  ///< x, y, z of corners 0-3
		float mUVs[4][2];
	};
	const Case cases[] = {
		{"emit", [&] { brush.EmitQuad(device); }, {{-1, 2, 0}, {1, 2, 0}, {1, -2, 0}, {-1, -2, 0}},
		 {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
		{"offset", [&] { brush.DrawOffset(10, 20, 3); }, {{9, 22, 3}, {11, 22, 3}, {11, 18, 3}, {9, 18, 3}},
		 {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
		{"offset and scale", [&] { brush.DrawOffsetScale(device, 10, 20, 3, 2, -1); },
		 {{8, 18, 3}, {12, 18, 3}, {12, 22, 3}, {8, 22, 3}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
		{"offset and scale with UVs", [&] { brush.DrawOffsetScaleUV(device, 0, 0, 0, 1, 1, 0.5f, 0.25f, 0.5f, 0.5f); },
		 {{-1, 2, 0}, {1, 2, 0}, {1, -2, 0}, {-1, -2, 0}}, {{0.5f, 0.25f}, {1, 0.25f}, {1, 0.75f}, {0.5f, 0.75f}}},
	};
	device.SetPenColor(0.0f, 0.0f, 1.0f, 1.0f);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		QuadCapture capture;
		capture.Attach(*mGL, device);
		KOVAQuadBrush::BindVertexFormat(device);
		EXPECT_EQ(device.GetPrimitiveType(), (uint32_t)GL_TRIANGLES);
		c.mDraw();
		device.Flush();
		mGL->mOnCall = nullptr;
		ASSERT_EQ(capture.mVertices.size(), 6u);
		for (int i = 0; i < 4; ++i) {
			SCOPED_TRACE(i);
			const QuadVertex& v = Corner(capture.mVertices, 0, i);
			EXPECT_FLOAT_EQ(v.mX, c.mCorners[i][0]);
			EXPECT_FLOAT_EQ(v.mY, c.mCorners[i][1]);
			EXPECT_FLOAT_EQ(v.mZ, c.mCorners[i][2]);
			EXPECT_EQ(v.mW, 1.0f);
			EXPECT_FLOAT_EQ(v.mU, c.mUVs[i][0]);
			EXPECT_FLOAT_EQ(v.mV, c.mUVs[i][1]);
			EXPECT_EQ(v.mColor, 0xffff0000u);
		}
	}
}

TEST_F(QuadDrawing, SingleQuadDeckDrawsItsQuadForEveryItem) {
	KOVAGfxDevice& device = Device();
	Owned<KOVAGfxQuad2D> deck;
	// Model to clip space on the processor: the world matrix moves the quad by (10, 0).
	device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, Translation(10.0f, 0.0f));
	// UVs through the UV transform: moved by (0.5, 0).
	device.SetUVTransform(Translation(0.5f, 0.0f));

	struct Case {
		uint32_t mIndex;
		float mXScale;  ///< 0: nothing drawn
		float mYScale;
	};
	const Case cases[] = {
		{1, 1, 1}, {2, 1, 1}, {1000, 1, 1}, {0x20000001, -1, 1}, {0x40000002, 1, -1}, {0, 0, 0}, {0x80000001, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mIndex);
		QuadCapture capture;
		capture.Attach(*mGL, device);
		device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_MODEL);
		device.SetUVTransformMode(KOVAGfxDevice::UV_STAGE_MODEL, KOVAGfxDevice::UV_STAGE_MODEL);
		deck->RenderIndexAt(device, c.mIndex, nullptr, 1.0f, 2.0f, 3.0f, 2.0f, 4.0f, 100.0f);
		device.Flush();
		mGL->mOnCall = nullptr;
		if (c.mXScale == 0.0f) {
			EXPECT_EQ(capture.mDraws, 0u);
			continue;
		}
		EXPECT_EQ(device.GetVertexTransformInput(), (uint32_t)KOVAGfxDevice::VTX_STAGE_MODEL);
		EXPECT_EQ(device.GetVertexTransformOutput(), (uint32_t)KOVAGfxDevice::VTX_STAGE_PROJ);
		EXPECT_TRUE(device.IsCpuUVTransformNeeded());
		ASSERT_EQ(capture.mVertices.size(), 6u);
		// Default corners (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5), (-0.5, -0.5): offset (1, 2),
		// scale (2, 4) with the flips, depth 3 (z is not scaled), then the world's (10, 0).
		const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
		const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
		for (int i = 0; i < 4; ++i) {
			SCOPED_TRACE(i);
			const QuadVertex& v = Corner(capture.mVertices, 0, i);
			EXPECT_FLOAT_EQ(v.mX, 11.0f + 2.0f * c.mXScale * corners[i][0]);
			EXPECT_FLOAT_EQ(v.mY, 2.0f + 4.0f * c.mYScale * corners[i][1]);
			EXPECT_FLOAT_EQ(v.mZ, 3.0f);
			EXPECT_FLOAT_EQ(v.mU, uvs[i][0] + 0.5f);
			EXPECT_FLOAT_EQ(v.mV, uvs[i][1]);
		}
	}
}

TEST_F(QuadDrawing, CameraProjectionForAViewport) {
	ASSERT_EQ(RunLua("v = KOVAViewport.new() v:setSize(10, 20, 330, 500) v:setScale(160, 0)\n"
	                 "v:setRotation(30) v:setOffset(0.25, -0.5)\n"
	                 "camera = KOVACamera.new()"),
	          0);
	KOVAViewport* viewport = LuaGlobalObject<KOVAViewport>("v");
	KOVACamera* camera = LuaGlobalObject<KOVACamera>("camera");
	ASSERT_NE(viewport, nullptr);
	ASSERT_NE(camera, nullptr);
	EXPECT_FLOAT_EQ(viewport->GetAspect(), 320.0f / 480.0f);

	for (bool ortho : {false, true}) {
		SCOPED_TRACE(ortho ? "orthographic" : "perspective");
		camera->SetOrtho(ortho);
		USMetaVec2D<float> offset(0.25f, -0.5f), scale(2.0f, 2.0f);
		Mtx expected = camera->GetProjMatrix(viewport->GetRect(), 30.0f, offset, scale);
		Mtx actual = camera->GetProjMatrix(*viewport);
		for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(actual.m[i], expected.m[i]) << i;
	}
	// Perspective: y is scaled by the aspect (and the scale), x by the scale alone.
	camera->SetOrtho(false);
	viewport->SetRotation(0.0f);
	viewport->SetOffset(0.0f, 0.0f);
	Mtx proj = camera->GetProjMatrix(*viewport);
	EXPECT_FLOAT_EQ(proj.m[Mtx::C1_R1] / proj.m[Mtx::C0_R0], viewport->GetAspect());
}

TEST_F(QuadDrawing, DecksHoldTheirShaderAndTextureAndPickThem) {
	TestTempDir dir;
	{
		KOVAImage image;
		image.Init(2, 2, USPixelFormat::COLOR_RGBA_8888);
		USFileHandleStream file;
		ASSERT_TRUE(file.OpenWrite((dir / "d.png").c_str()) && image.WritePNG(file));
	}
	ASSERT_EQ(RunLua("deck = KOVAGfxQuad2D.new() sh = KOVAShader.new()\n"
	                 "loaded = deck:setTexture('" + dir / "d.png" + "')\n"
	                 "w, h = loaded:getSize() sameBack = deck:setTexture(loaded) == loaded\n"),
	          0);
	KOVAGfxQuad2D* deck = LuaGlobalObject<KOVAGfxQuad2D>("deck");
	KOVATexture* loaded = LuaGlobalObject<KOVATexture>("loaded");
	ASSERT_NE(loaded, nullptr) << "a file name becomes a texture the deck holds";
	EXPECT_EQ(loaded->GetWidth(), 2u);
	EXPECT_EQ(deck->GetTexture(), loaded);
	ASSERT_EQ(RunLua("assert(sameBack)"), 0);

	// Without a shader of its own the deck picks the built-in one for its default id.
	KOVADeck::ShaderAndTexture choice;
	deck->PickShaderAndTexture(choice);
	EXPECT_EQ(choice.mShader, KOVAGlobals::GetGlobal<KOVAShaderMgr>()->AffirmShader(KOVAShaderMgr::DECK2D_SHADER));
	EXPECT_EQ(choice.mTexture, loaded);

	ASSERT_EQ(RunLua("deck:setShader(sh) cleared = select('#', deck:setTexture({}))"), 0);
	KOVADeck::ShaderAndTexture picked;
	picked.SetTexture(loaded);  // an earlier choice stays where the deck has none
	deck->PickShaderAndTexture(picked);
	EXPECT_EQ(picked.mShader, LuaGlobalObject<KOVAShader>("sh"));
	EXPECT_EQ(picked.mTexture, loaded);
	EXPECT_EQ(deck->GetTexture(), nullptr);
	ASSERT_EQ(RunLua("assert(cleared == 0)"), 0);
	ASSERT_EQ(RunLua("deck:setShader(KOVAImage.new())"), 0);
	EXPECT_EQ(deck->GetShader(), nullptr) << "another class clears the shader";

	// A texture list set on a deck stays reachable on the device by index once applied.
	ASSERT_EQ(RunLua("list = KOVATextureList.new() list:reserve(2) list:setTexture(2, loaded)\n"
	                 "deck:setTexture(list)\n"),
	          0);
	KOVADeck::ShaderAndTexture withList;
	deck->PickShaderAndTexture(withList);
	KOVAGfxDevice& device = Device();
	ASSERT_TRUE(device.ApplyGfxState(withList.mTexture));
	EXPECT_EQ(device.GetTextureListEntry(0), nullptr) << "an empty slot";
	ASSERT_NE(device.GetTextureListEntry(1), nullptr);
	EXPECT_EQ(device.GetTextureListEntry(1)->GetTexture(0), loaded);
	EXPECT_EQ(device.GetTextureListEntry(2), nullptr) << "past the end";
	device.ClearTextures();
	EXPECT_EQ(device.GetTextureListEntry(1), nullptr) << "only while the list stays applied";
}
