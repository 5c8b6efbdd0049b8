// HeadlessContextTest.cpp: the device on a real headless OpenGL ES 2 context: detection,
// scissored clears read back, and a context loss (a new context made current and probed).
#include <support/GfxFixtures.h>
#include <gfx/render/KOVAFrameBuffer.h>

namespace {

using HeadlessContext = HeadlessGLTest;

constexpr uint32_t kRed = 0xff0000ffu;
constexpr uint32_t kBlack = 0xff000000u;

void ClearTo(float r, float g, float b) {
	glClearColor(r, g, b, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

TEST_F(HeadlessContext, DetectsAProgrammableESContext) {
	KOVAGfxDevice& device = Device();
	EXPECT_TRUE(device.HasContext());
	EXPECT_TRUE(device.IsOpenGLES());
	EXPECT_TRUE(device.IsProgrammable());
	EXPECT_GE(device.GetTextureUnitCount(), 8u);
	EXPECT_GT(device.GetMaxTextureSize(), 0);
	EXPECT_EQ(device.GetWidth(), WIDTH);
	EXPECT_EQ(device.GetHeight(), HEIGHT);
}

TEST_F(HeadlessContext, ScissorClipsAClearToAWindowRectangle) {
	KOVAGfxDevice& device = Device();
	device.SetFrameBuffer(nullptr);
	device.DisableScissor();
	ClearTo(0, 0, 0);
	device.SetScissorRect(2.0f, 6.0f, 1.0f, 3.0f);  // window pixels, y down
	ClearTo(1, 0, 0);
	EXPECT_EQ(ReadPixel(2, 1), kRed);
	EXPECT_EQ(ReadPixel(5, 2), kRed);
	EXPECT_EQ(ReadPixel(6, 2), kBlack);
	EXPECT_EQ(ReadPixel(2, 3), kBlack);
	EXPECT_EQ(ReadPixel(1, 1), kBlack);
	EXPECT_EQ(ReadPixel(2, 0), kBlack);

	device.DisableScissor();
	ClearTo(0, 0, 1);
	EXPECT_EQ(ReadPixel(15, 7), 0xffff0000u);
}

TEST_F(HeadlessContext, AContextLossRecreatesResourcesWithoutDeletingOldNames) {
	KOVAGfxDevice& device = Device();
	TestTexture texture;
	texture.mColor = kRed;
	texture.Load();
	ASSERT_TRUE(device.SetTexture(&texture));
	ASSERT_TRUE(texture.IsReady());
	device.SetScissorRect(0.0f, 4.0f, 0.0f, 4.0f);  // scissoring on in the old context

	// The host loses its context and makes a new one current.
	KOVAEGLHeadlessContext next;
	ASSERT_TRUE(next.Create(WIDTH, HEIGHT)) << next.GetError();
	KOVAGLRecorder gl;
	AKUSetFrameBuffer(next.GetFrameBuffer());
	AKUProbeGfxContext();
	AKURender();
	for (const KOVAGLCall& call : gl.Calls()) {
		EXPECT_NE(std::string(call.mName).find("glDelete"), 0u) << call.mName;
	}
	EXPECT_EQ(texture.GetState(), (uint32_t)KOVAGfxResource::STATE_PENDING);

	gl.Clear();
	EXPECT_TRUE(device.SetTexture(&texture));
	EXPECT_EQ(gl.Count("glGenTextures"), 1u);
	EXPECT_TRUE(texture.IsReady());

	// Scissoring works again in the new context: the flag was reset with the caches.
	device.SetFrameBuffer(nullptr);
	device.DisableScissor();
	ClearTo(0, 0, 0);
	device.SetScissorRect(0.0f, 4.0f, 0.0f, 4.0f);
	ClearTo(1, 0, 0);
	EXPECT_EQ(ReadPixel(0, 0), kRed);
	EXPECT_EQ(ReadPixel(8, 0), kBlack);

	// The engine is shut down while the new context is current; the old one goes after.
	AKUShutdown();
	mEngine.mContext = 0;
	next.Destroy();
}

TEST_F(HeadlessContext, AFrameBufferMadeMidFrameLeavesTheRenderedOneBound) {
	KOVAGfxDevice& device = Device();
	device.SetFrameBuffer(nullptr);
	// Making a GL frame buffer binds it; the maker puts the device's binding back.
	GLuint made = 0;
	glGenFramebuffers(1, &made);
	glBindFramebuffer(GL_FRAMEBUFFER, made);
	device.RestoreFrameBufferBinding();
	GLint bound = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
	EXPECT_EQ((GLuint)bound, mEngine.mGLContext.GetFrameBuffer());
	glDeleteFramebuffers(1, &made);
}

TEST_F(HeadlessContext, EndedFramesAreFencedAndEachIsDrawnInFull) {
	// Mesa's surfaceless display offers fence syncs: frames are not finished one by one.
	EXPECT_TRUE(KOVAEGLHeadlessContext::HasFrameFences());
	Device().SetFrameBuffer(nullptr);
	const struct {
		float r, g, b;
		uint32_t pixel;
	} frames[] = {{1, 0, 0, kRed}, {0, 0, 1, 0xffff0000u}, {0, 0, 0, kBlack}};
	for (const auto& frame : frames) {
		mEngine.mGLContext.WaitForFrame();
		ClearTo(frame.r, frame.g, frame.b);
		mEngine.mGLContext.EndFrame();
		EXPECT_EQ(ReadPixel(3, 3), frame.pixel);
	}

	// Frames ended without a wait between them, and a context destroyed with its last frame
	// still in flight: each waits for the frame before.
	KOVAEGLHeadlessContext other;
	ASSERT_TRUE(other.Create(WIDTH, HEIGHT)) << other.GetError();
	ClearTo(1, 0, 0);
	other.EndFrame();
	ClearTo(0, 0, 1);
	other.EndFrame();
	other.Destroy();
	ASSERT_TRUE(mEngine.mGLContext.MakeCurrent());
}
