// FrameGrabTest.cpp: reading a frame back with its top row first, on a 2 x 2 headless
// context whose pixels are cleared one by one through the scissor box.
#include <support/GfxFixtures.h>
#include <gfx/render/KOVAFrameBuffer.h>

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
