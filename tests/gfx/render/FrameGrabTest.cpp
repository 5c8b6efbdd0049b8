// FrameGrabTest.cpp: reading a frame back with its top row first, on a 2 x 2 headless
// context whose pixels are cleared one by one through the scissor box; scripts' one-shot
// grabs into images, and grabs refused while the image loads in the background.
#include <support/GfxFixtures.h>
#include <support/TestTempDir.h>
#include <support/TestWait.h>
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/textures/KOVAImageTexture.h>
#include <core/streams/USFileHandleStream.h>

TEST(FrameGrab, RowsComeTopFirst) {
	KOVAEGLHeadlessContext context;
	ASSERT_TRUE(context.Create(2, 2)) << context.GetError();
	AKUNewContext();
	AKUResizeView(2, 2);
	AKUSetFrameBuffer(context.GetFrameBuffer());
	AKUProbeGfxContext();
	{
		KOVAGfxDevice& device = *KOVAGlobals::GetGlobal<KOVAGfxDevice>();
		device.SetFrameBuffer(nullptr);
		// Window pixels (y down): C D on top, A B at the bottom (GL's first row).
		struct Pixel {
			float mX, mY;
			uint32_t mColor;
		};
		const Pixel pixels[] = {
			{0, 1, 0xff0000ffu},  // A: red
			{1, 1, 0xff00ff00u},  // B: green
			{0, 0, 0xffff0000u},  // C: blue
			{1, 0, 0xffffffffu},  // D: white
		};
		for (const Pixel& p : pixels) {
			device.SetScissorRect(p.mX, p.mX + 1.0f, p.mY, p.mY + 1.0f);
			glClearColor((p.mColor & 0xff) / 255.0f, ((p.mColor >> 8) & 0xff) / 255.0f, ((p.mColor >> 16) & 0xff) / 255.0f,
			             1.0f);
			glClear(GL_COLOR_BUFFER_BIT);
		}
		USLeanArray<uint8_t> grabbed;
		ASSERT_TRUE(device.GetDefaultFrameBuffer()->GrabPixels(grabbed));
		ASSERT_EQ(grabbed.Size(), 16u);
		const uint32_t* rgba = (const uint32_t*)grabbed.Data();
		EXPECT_EQ(rgba[0], 0xffff0000u) << "C";
		EXPECT_EQ(rgba[1], 0xffffffffu) << "D";
		EXPECT_EQ(rgba[2], 0xff0000ffu) << "A";
		EXPECT_EQ(rgba[3], 0xff00ff00u) << "B";
	}
	AKUShutdown();
	context.Destroy();
}

namespace {

using FrameGrabs = HeadlessGLTest;

} // namespace

TEST_F(FrameGrabs, TheNextRenderFillsTheImageOnceAndCallsBack) {
	ASSERT_EQ(RunLua("fb = KOVAGfxDevice.getFrameBuffer() fb:setClearColor(0, 1, 0, 1)\n"
	                 "shot = KOVAImageTexture.new() calls = 0\n"
	                 "fb:grabNextFrame(shot, function() calls = calls + 1 end)\n"),
	          0);
	KOVAFrameBuffer* frameBuffer = Device().GetDefaultFrameBuffer();
	KOVAImageTexture* shot = LuaGlobalObject<KOVAImageTexture>("shot");
	ASSERT_TRUE(frameBuffer->IsGrabPending());
	frameBuffer->Render();
	EXPECT_FALSE(frameBuffer->IsGrabPending());
	EXPECT_EQ(shot->KOVAImage::GetWidth(), WIDTH);
	EXPECT_EQ(shot->KOVAImage::GetHeight(), HEIGHT);
	EXPECT_EQ(shot->GetColorFormat(), (uint32_t)USPixelFormat::COLOR_RGBA_8888);
	EXPECT_EQ(shot->GetColor(3, 5), 0xff00ff00u);
	EXPECT_TRUE(shot->IsPending()) << "an image texture follows the grabbed pixels";

	// One shot: the next render grabs nothing.
	ASSERT_EQ(RunLua("fb:setClearColor(1, 0, 0, 1)"), 0);
	frameBuffer->Render();
	EXPECT_EQ(shot->GetColor(3, 5), 0xff00ff00u);
	ASSERT_EQ(RunLua("assert(calls == 1)"), 0);
}

TEST_F(FrameGrabs, AnImageLoadingInTheBackgroundIsRefused) {
	TestTempDir dir;
	KOVAImage picture;
	picture.Init(2, 2, USPixelFormat::COLOR_RGBA_8888);
	{
		USFileHandleStream file;
		ASSERT_TRUE(file.OpenWrite((dir / "p.png").c_str()) && picture.WritePNG(file));
	}
	ASSERT_EQ(RunLua("fb = KOVAGfxDevice.getFrameBuffer() img = KOVAImage.new() calls = 0\n"
	                 "img:loadAsync('" + dir / "p.png" + "')\n"),
	          0);
	KOVAImage* image = LuaGlobalObject<KOVAImage>("img");
	ASSERT_TRUE(image->IsLoading());
	std::string log = RunLuaCapture("fb:grabNextFrame(img, function() calls = calls + 1 end)");
	EXPECT_NE(log.find("loading in the background"), std::string::npos) << log;
	KOVAFrameBuffer* frameBuffer = Device().GetDefaultFrameBuffer();
	EXPECT_FALSE(frameBuffer->IsGrabPending());
	frameBuffer->Render();
	ASSERT_EQ(RunLua("assert(calls == 0)"), 0);

	// Armed before the load began: the grab leaves the image to the loader.
	Owned<KOVAImage> target;
	ASSERT_TRUE(frameBuffer->GrabNextFrame(target.Get()));
	ASSERT_TRUE(KOVAImage::StartAsyncLoad(target.Get(), (dir / "p.png").c_str(), nullptr, 0));
	frameBuffer->Render();
	EXPECT_FALSE(frameBuffer->IsGrabPending());
	ASSERT_TRUE(WaitUntil([&] {
		KOVAImage::FinishAsyncLoads();
		return !target->IsLoading();
	}));
	EXPECT_EQ(target->GetWidth(), 2u) << "the loaded picture, not the frame";
}
