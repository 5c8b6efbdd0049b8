// ResourceTest.cpp: the GPU resource state machine, its age and soft release against the
// render counter, renewal after a context loss, the deletion queue, and the device's GL
// error and texture memory reports.
#include <support/GfxFixtures.h>
#include <gfx/render/KOVARenderMgr.h>
#include <core/log/KOVALogMgr.h>

namespace {

using Resources = RecordedDeviceTest;

void Renders(uint32_t count) {
	for (uint32_t i = 0; i < count; ++i) AKURender();
}

uint32_t RenderCounter() { return KOVAGlobals::GetGlobal<KOVARenderMgr>()->GetRenderCounter(); }

/// Answers glGetError from a list, then GL_NO_ERROR.
class ErrorBackend : public KOVAGLNullBackend {
public:
	std::vector<GLenum> mErrors;
	GLenum GetError() override {
		if (mErrors.empty()) return GL_NO_ERROR;
		GLenum error = mErrors.front();
		mErrors.erase(mErrors.begin());
		return error;
	}
};

} // namespace

TEST_F(Resources, ATextureIsMadeOnItsFirstBindAndStampedWithTheRenderCounter) {
	TestTexture texture;
	EXPECT_EQ(texture.GetState(), (uint32_t)KOVAGfxResource::STATE_EMPTY);
	EXPECT_FALSE(texture.Bind());  // no data: nothing to make
	texture.Load();
	EXPECT_EQ(texture.GetState(), (uint32_t)KOVAGfxResource::STATE_PENDING);
	EXPECT_EQ(mGL->Count("glGenTextures"), 0u);  // lazily: not before the bind

	Renders(100);
	ASSERT_EQ(RenderCounter(), 100u);
	EXPECT_TRUE(texture.Bind());
	EXPECT_TRUE(texture.IsReady());
	EXPECT_EQ(mGL->Count("glGenTextures"), 1u);
	EXPECT_EQ(texture.GetLastRenderCount(), 100u);
	EXPECT_EQ(texture.GetAge(), 0u);
	Renders(3);
	EXPECT_EQ(texture.GetAge(), 3u);

	// New data on a ready texture: the old name is queued, the new object is made at the next bind.
	GLuint oldName = texture.GetGLTexID();
	mGL->Clear();
	texture.Load();
	EXPECT_EQ(texture.GetState(), (uint32_t)KOVAGfxResource::STATE_PENDING);
	EXPECT_EQ(mGL->Count("glDeleteTextures"), 0u);
	AKURender();
	EXPECT_EQ(mGL->Count("glDeleteTextures", oldName), 1u);
}

TEST_F(Resources, SoftReleaseGivesBackResourcesNotBoundWithinTheAge) {
	struct Case {
		const char* mName;
		uint32_t mBindAt;      ///< render counter at the bind
		uint32_t mRendersAfter;
		uint32_t mAge;
		bool mReloadable;
		bool mReleased;
	};
	const Case cases[] = {
		{"bound this render, age 0", 100, 0, 0, true, true},
		{"age 3 of 10", 100, 3, 10, true, false},
		{"age 10 of 10", 100, 10, 10, true, true},
		{"not reloadable", 100, 10, 10, false, false},
		// Fault: counter - age wrapped for an age above the counter and released a
		// resource bound a moment ago.
		{"age above the counter", 0, 5, 100, true, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		AKUShutdown();
		mContext = AKUNewContext();
		AKUProbeGfxContext();
		TestTexture texture;
		texture.mReloadable = c.mReloadable;
		texture.Load();
		Renders(c.mBindAt);
		ASSERT_TRUE(texture.Bind());
		Renders(c.mRendersAfter);
		uint32_t loads = texture.mLoads;
		EXPECT_EQ(texture.SoftRelease(c.mAge), c.mReleased);
		EXPECT_EQ(texture.IsPending(), c.mReleased);
		EXPECT_EQ(texture.mLoads, loads + (c.mReleased ? 1 : 0));
		if (c.mReleased) {
			EXPECT_EQ(Device().GetDeleterCount(), 1u);
			EXPECT_TRUE(texture.Bind());  // made again
		}
	}
	TestTexture idle;
	EXPECT_FALSE(idle.SoftRelease(0));  // not ready
}

TEST_F(Resources, AContextLossDropsOldNamesWithoutDeletingThem) {
	KOVAGfxDevice& device = Device();
	TestTexture ready, pending, empty, failed;
	ready.Load();
	ASSERT_TRUE(ready.Bind());
	pending.Load();
	failed.mFailCreate = true;
	failed.Load();
	EXPECT_FALSE(failed.Bind());
	device.PushDeleter(KOVAGfxDeleter::DELETE_TEXTURE, 77);  // queued for the old context

	mGL->Clear();
	device.DetectContext();  // the host made a new context current
	AKURender();
	for (const KOVAGLCall& call : mGL->Calls()) {
		EXPECT_NE(std::string(call.mName).find("glDelete"), 0u) << call.mName << " " << call.Arg(1);
	}
	EXPECT_EQ(device.GetDeleterCount(), 0u);
	EXPECT_EQ(ready.GetGLTexID(), 0u);
	EXPECT_EQ(ready.GetState(), (uint32_t)KOVAGfxResource::STATE_PENDING);
	EXPECT_EQ(pending.GetState(), (uint32_t)KOVAGfxResource::STATE_PENDING);
	// Fault: an empty resource was reloaded into a pending one without data, which its
	// next bind turned FAILED for good.
	EXPECT_EQ(empty.GetState(), (uint32_t)KOVAGfxResource::STATE_EMPTY);
	EXPECT_EQ(failed.GetState(), (uint32_t)KOVAGfxResource::STATE_FAILED);

	mGL->Clear();
	EXPECT_TRUE(ready.Bind());
	EXPECT_EQ(mGL->Count("glGenTextures"), 1u);
	empty.Load();
	EXPECT_TRUE(empty.Bind());
}

TEST_F(Resources, QueuedNamesAreDeletedByKindInPushOrder) {
	KOVAGfxDevice& device = Device();
	struct Case {
		uint32_t mKind;
		const char* mCall;
	};
	const Case cases[] = {
		{KOVAGfxDeleter::DELETE_BUFFER, "glDeleteBuffers"},
		{KOVAGfxDeleter::DELETE_FRAMEBUFFER, "glDeleteFramebuffers"},
		{KOVAGfxDeleter::DELETE_PROGRAM, "glDeleteProgram"},
		{KOVAGfxDeleter::DELETE_SHADER, "glDeleteShader"},
		{KOVAGfxDeleter::DELETE_TEXTURE, "glDeleteTextures"},
		{KOVAGfxDeleter::DELETE_RENDERBUFFER, "glDeleteRenderbuffers"},
		{99, nullptr},  // unknown kinds are ignored
	};
	uint32_t name = 10;
	for (const Case& c : cases) device.PushDeleter(c.mKind, name++);
	device.ProcessDeleters();
	std::vector<std::string> expected;
	for (const Case& c : cases) {
		if (c.mCall) expected.push_back(c.mCall);
	}
	EXPECT_EQ(CallNames(), expected);
	for (size_t i = 0; i + 1 < sizeof(cases) / sizeof(cases[0]); ++i) {
		const KOVAGLCall& call = mGL->Calls()[i];
		EXPECT_EQ(call.mArgs.size() == 1 ? call.Arg(0) : call.Arg(1), 10.0 + i) << call.mName;
	}
	EXPECT_EQ(device.GetDeleterCount(), 0u);

	for (uint32_t i = 0; i < 40; ++i) device.PushDeleter(KOVAGfxDeleter::DELETE_TEXTURE, 100 + i);
	EXPECT_EQ(device.GetDeleterCapacity(), 64u);
	mGL->Clear();
	device.ProcessDeleters();
	EXPECT_EQ(mGL->Count("glDeleteTextures"), 40u);
	EXPECT_EQ(device.GetDeleterCapacity(), 64u);  // kept for the next frame
}

TEST(DeviceReports, GLErrorsAndTextureMemoryAreLogged) {
	ErrorBackend errors;
	KOVAGLRecorder gl(&errors);
	AKUNewContext();
	KOVAGfxDevice& device = *KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	errors.mErrors = {GL_INVALID_ENUM};
	EXPECT_EQ(device.LogErrors(), 0u);  // no context yet: nothing read
	AKUProbeGfxContext();

	errors.mErrors = {GL_INVALID_ENUM, 0x503, GL_OUT_OF_MEMORY};
	testing::internal::CaptureStdout();
	EXPECT_EQ(device.LogErrors(), 3u);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("OPENGL ERROR: GL_INVALID_ENUM\n"), std::string::npos) << out;
	EXPECT_NE(out.find("OPENGL ERROR: \n"), std::string::npos) << out;
	EXPECT_NE(out.find("OPENGL ERROR: GL_OUT_OF_MEMORY\n"), std::string::npos) << out;
	errors.mErrors = {GL_INVALID_VALUE};
	device.ClearErrors();
	EXPECT_TRUE(errors.mErrors.empty());

	testing::internal::CaptureStdout();
	device.ReportTextureAlloc("sprites", 1048576);
	device.ReportTextureFree("sprites", 1048576);
	out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("TEXTURE: '+'    1048576 =   1.00MB < sprites"), std::string::npos) << out;
	EXPECT_NE(out.find("TEXTURE: '-'    1048576 =   0.00MB < sprites"), std::string::npos) << out;
	EXPECT_EQ(device.GetTextureMemoryUsage(), 0u);
	AKUShutdown();
}
