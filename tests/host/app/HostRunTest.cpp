// HostRunTest.cpp: whole headless runs of the host in this process.
#include <host/app/KovaHost.h>
#include <gfx/device/KOVAGLRecorder.h>
#include <support/TestTempDir.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(HostRunTest, AHeadlessScreenshotReadsBackOnlyTheFrameItWrites) {
	TestTempDir folder;
	WriteFile(folder / "main.lua", "KOVAGfxDevice.getFrameBuffer():setClearColor(0, 0.5, 1, 1)\n");
	KovaHostOptions options;
	options.mHeadless = true;
	// Several frames, so that reading back each one would count 12 calls instead of 1.
	options.mFrames = 12;
	options.mScreenshot = folder / "shot.png";
	options.mGame = folder.Path();
	// Made before the run, because it has to be in place when the host issues its GL calls.
	KOVAGLRecorder gl;
	ASSERT_EQ(RunHost(options), 0);
	EXPECT_EQ(gl.Count("glReadPixels"), 1u) << "one frame written, one read back";
	struct stat info = {};
	ASSERT_EQ(stat(options.mScreenshot.c_str(), &info), 0);
	EXPECT_GT(info.st_size, 0);
}
